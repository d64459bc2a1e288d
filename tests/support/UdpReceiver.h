#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A datagram socket on 127.0.0.1 at a port the system picks.
class UdpReceiver {
  public:
    UdpReceiver();
    ~UdpReceiver();
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;

    std::uint16_t port() const { return port_; }
    // Datagrams in arrival order, until `count` arrived or the timeout passed.
    std::vector<std::string> receive(size_t count, std::chrono::milliseconds timeout);

  private:
    std::intptr_t handle_ = -1; // a descriptor, or a Winsock SOCKET
    std::uint16_t port_ = 0;
};

} // namespace testing_support
