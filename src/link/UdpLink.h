#pragma once

#include "link/SocketAddress.h"
#include "link/WakeSignal.h"

#include <chrono>
#include <cstdint>

// A non-blocking IPv4 datagram socket that sends one byte per datagram.
class UdpLink {
  public:
    enum class OpenResult { opened, noSocket, bindFailed };

    explicit UdpLink(std::chrono::milliseconds retryTimeout) : retryTimeout_(retryTimeout) {}
    ~UdpLink() { close(); }
    UdpLink(const UdpLink&) = delete;
    UdpLink& operator=(const UdpLink&) = delete;

    OpenResult open(const sockaddr_in& local);
    bool isOpen() const { return handle_ >= 0; }
    // A full socket buffer is waited out for at most the retry timeout; any other send error fails.
    bool writeByte(unsigned char byte, const sockaddr_in& destination);
    // Wakes a waiting write, and fails the ones after it, until the next open. Any thread.
    void cancelWrites() { cancelled_.raise(); }
    void close();

  private:
    std::intptr_t handle_ = -1; // the socket: a descriptor, or a Winsock SOCKET; -1 when closed
    WakeSignal cancelled_;
    std::chrono::milliseconds retryTimeout_;
};
