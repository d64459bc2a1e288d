#pragma once

#include <string>
#include <vector>

// How a serial port is attached to the computer.
enum class PortTransport {
    native,    // built into the machine (a motherboard port) or not known
    usb,       // a USB serial adapter or a board with USB serial on it
    bluetooth, // a Bluetooth serial link
};

// A serial port as the system lists it.
struct PortInfo {
    std::string portName;    // device path, e.g. "/dev/ttyUSB0"
    std::string description; // e.g. a USB device's product name; may be empty
    PortTransport transport = PortTransport::native;

    bool operator==(const PortInfo&) const = default;
};

// Where the board list finds its serial ports. Tests offer their own.
class PortSource {
  public:
    virtual ~PortSource() = default;
    // Appends the present ports to `out`. False when the listing failed; `out` then keeps the
    // ports found before the failure.
    virtual bool listPorts(std::vector<PortInfo>& out) = 0;
};
