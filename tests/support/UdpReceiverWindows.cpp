#include "link/SocketAddress.h"
#include "support/UdpReceiver.h"

#include <stdexcept>

namespace testing_support {

namespace {

// The shared header stores the socket as an intptr_t; this converts it back to the Winsock type
// for each call.
SOCKET socketOf(std::intptr_t handle) {
    return static_cast<SOCKET>(handle);
}

} // namespace

UdpReceiver::UdpReceiver() {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    // getsockname takes an int length here, where the POSIX version uses socklen_t.
    int length = sizeof address;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(s);
        throw std::runtime_error("bind failed");
    }
    handle_ = static_cast<std::intptr_t>(s);
    port_ = ntohs(address.sin_port);
}

UdpReceiver::~UdpReceiver() {
    closesocket(socketOf(handle_));
    WSACleanup();
}

std::vector<std::string> UdpReceiver::receive(size_t count, std::chrono::milliseconds timeout) {
    std::vector<std::string> datagrams;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (datagrams.size() < count) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        WSAPOLLFD waiter{socketOf(handle_), POLLRDNORM, 0};
        // A return of 0 (timed out) or SOCKET_ERROR both go back to the deadline check.
        if (WSAPoll(&waiter, 1, static_cast<INT>(left.count())) <= 0) continue;
        char buffer[2048];
        const int got = ::recv(socketOf(handle_), buffer, sizeof buffer, 0);
        if (got >= 0) datagrams.emplace_back(buffer, static_cast<size_t>(got));
    }
    return datagrams;
}

} // namespace testing_support
