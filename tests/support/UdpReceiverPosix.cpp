/*
 * Binds a UDP socket to the loopback address on a port the system picks and reads that port back
 * with getsockname. receive then polls against a steady-clock deadline, taking one datagram per
 * recv until enough have arrived.
 */
#include "support/UdpReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

UdpReceiver::UdpReceiver() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    handle_ = fd;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port, and getsockname then fills in the one it chose.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    port_ = ntohs(address.sin_port);
}

UdpReceiver::~UdpReceiver() {
    ::close(static_cast<int>(handle_));
}

std::vector<std::string> UdpReceiver::receive(size_t count, std::chrono::milliseconds timeout) {
    std::vector<std::string> datagrams;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (datagrams.size() < count) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd waiter{static_cast<int>(handle_), POLLIN, 0};
        // A timeout or a poll error loops back to the deadline check, which ends the loop once
        // time is up.
        if (::poll(&waiter, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[2048];
        const ssize_t got = ::recv(static_cast<int>(handle_), buffer, sizeof buffer, 0);
        // Each recv yields one datagram. An empty datagram is kept as an empty string.
        if (got >= 0) datagrams.emplace_back(buffer, static_cast<size_t>(got));
    }
    return datagrams;
}

} // namespace testing_support
