/*
 * Runs a non-blocking IPv4 datagram socket on POSIX. open binds it to the local address and clears
 * an earlier cancel; writeByte sends one byte per datagram, waiting for room until the retry
 * timeout unless cancelWrites raised the signal; close releases the descriptor.
 */
#include "link/UdpLink.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

int descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

} // namespace

UdpLink::OpenResult UdpLink::open(const sockaddr_in& local) {
    close();
    cancelled_.clear();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return OpenResult::noSocket;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return OpenResult::bindFailed;
    }
    handle_ = fd;
    return OpenResult::opened;
}

bool UdpLink::writeByte(unsigned char byte, const sockaddr_in& destination) {
    if (handle_ < 0) return false;
    // One deadline bounds all retries: with 500 ms, the whole write gives up after 500 ms, not
    // each wait.
    const auto deadline = std::chrono::steady_clock::now() + retryTimeout_;
    for (;;) {
        const ssize_t sent = ::sendto(descriptor(handle_), &byte, 1, MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
        if (sent == 1) return true;
        // A send that returns 0 without errno counts as EIO, so it fails below.
        const int error = sent < 0 ? errno : EIO;
        if (error == EINTR) continue;
        if (error != EAGAIN && error != EWOULDBLOCK && error != ENOBUFS) return false;

        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Checked here because the ENOBUFS sleep below does not watch the signal.
        if (cancelled_.isRaised()) return false;
        if (error == ENOBUFS) {
            // No readiness to wait for: the system is short of buffers. Try again shortly.
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(1)));
            continue;
        }
        const auto wait = cancelled_.waitForRoom(descriptor(handle_), POLLERR | POLLNVAL, left);
        if (wait == WakeSignal::RoomWait::interrupted) continue;
        if (wait == WakeSignal::RoomWait::stop) return false;
    }
}

void UdpLink::close() {
    if (handle_ < 0) return;
    ::shutdown(descriptor(handle_), SHUT_RDWR);
    ::close(descriptor(handle_));
    // -1 marks it closed, so a second close returns at once and writeByte fails.
    handle_ = -1;
}
