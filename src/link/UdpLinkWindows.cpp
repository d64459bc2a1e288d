#include "link/UdpLink.h"

#include <algorithm>
#include <mswsock.h>
#include <thread>

namespace {

// How long a cancel may wait for a waiting send to notice it.
constexpr std::chrono::milliseconds kCancelSlice{10};

SOCKET socketOf(std::intptr_t handle) {
    return static_cast<SOCKET>(handle);
}

// Winsock is started once and stays up until the process ends.
bool winsockReady() {
    static const bool ready = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

} // namespace

UdpLink::OpenResult UdpLink::open(const sockaddr_in& local) {
    close();
    cancelled_.clear();
    if (!winsockReady()) return OpenResult::noSocket;
    const SOCKET s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return OpenResult::noSocket;
    u_long nonBlocking = 1;
    BOOL exclusive = TRUE;
    BOOL reportReset = FALSE;
    DWORD returned = 0;
    // Another program on the port makes the bind fail, as it does elsewhere; and a board that is
    // not listening must not turn later sends into errors.
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0 ||
        setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                   sizeof exclusive) != 0) {
        closesocket(s);
        return OpenResult::noSocket;
    }
    WSAIoctl(s, SIO_UDP_CONNRESET, &reportReset, sizeof reportReset, nullptr, 0, &returned, nullptr, nullptr);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        closesocket(s);
        return OpenResult::bindFailed;
    }
    handle_ = static_cast<std::intptr_t>(s);
    return OpenResult::opened;
}

bool UdpLink::writeByte(unsigned char byte, const sockaddr_in& destination) {
    if (handle_ < 0) return false;
    const SOCKET s = socketOf(handle_);
    const auto deadline = std::chrono::steady_clock::now() + retryTimeout_;
    for (;;) {
        const char data = static_cast<char>(byte);
        const int sent =
            ::sendto(s, &data, 1, 0, reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
        if (sent == 1) return true;
        const int error = sent == SOCKET_ERROR ? WSAGetLastError() : WSAEFAULT;
        if (error == WSAEINTR) continue;
        if (error != WSAEWOULDBLOCK && error != WSAENOBUFS) return false;

        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (cancelled_.isRaised()) return false;
        if (error == WSAENOBUFS) {
            // No readiness to wait for: the system is short of buffers. Try again shortly.
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(1)));
            continue;
        }
        // In short slices, so that a cancel ends the wait soon: WSAPoll cannot watch the cancel's
        // event as well. A slice that passes tries the send again.
        WSAPOLLFD waiter{s, POLLWRNORM, 0};
        const int ready = WSAPoll(&waiter, 1, static_cast<INT>(std::min(left, kCancelSlice).count()));
        if (ready < 0) return false;
        if (waiter.revents & (POLLERR | POLLNVAL)) return false;
    }
}

void UdpLink::close() {
    if (handle_ < 0) return;
    const SOCKET s = socketOf(handle_);
    ::shutdown(s, SD_BOTH);
    closesocket(s);
    handle_ = -1;
}
