#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Addresses and waits of the board links. The defaults are the product's; tests point the UDP
// link at loopback and shorten the waits.
struct LinkSettings {
    std::string udpDestinationAddress = "192.168.20.1";
    std::uint16_t udpDestinationPort = 20001;
    std::string udpLocalAddress = "0.0.0.0";
    std::uint16_t udpLocalPort = 20002;
    // How long a serial write may wait for a device that takes no bytes.
    std::chrono::milliseconds serialWriteTimeout{3000};
    // How long a UDP send keeps retrying while the socket's buffer is full.
    std::chrono::milliseconds udpRetryTimeout{500};
};
