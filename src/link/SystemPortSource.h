#pragma once

#include "link/PortSource.h"

// The serial ports of this computer: libserialport's list, or on Windows the device installer's.
class SystemPortSource : public PortSource {
  public:
    bool listPorts(std::vector<PortInfo>& out) override;
};
