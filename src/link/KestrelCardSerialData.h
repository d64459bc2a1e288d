#pragma once

#include "engine/Ref.h"
#include "link/LinkKind.h"
#include "link/PortSource.h"

#include <string>

// One entry of the board list: a serial port, or the fixed Wi-Fi entry.
class KestrelCardSerialData : public engine::Ref {
  public:
    KestrelCardSerialData() = default;
    ~KestrelCardSerialData() override;
    virtual bool init();

    std::string portName;    // device path of a serial port; "Wi-Fi" for the Wi-Fi entry
    std::string description; // what the system calls the port; "UDP" for the Wi-Fi entry
    LinkKind linkKind{0};
    bool selected = false;
    PortTransport transport = PortTransport::native;
};
