#pragma once

#include "link/PortSource.h"

// The serial ports of this computer, as libserialport lists them.
class LibSerialPortSource : public PortSource {
  public:
    bool listPorts(std::vector<PortInfo>& out) override;
};
