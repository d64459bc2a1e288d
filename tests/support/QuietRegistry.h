#pragma once
// A board list for editors in tests and benchmarks: no serial port, the Wi-Fi entry on loopback.
// One for the whole run, as board workers of an editor may outlive it.
#include "link/KestrelCardSerialManager.h"

#include <memory>
#include <vector>

namespace testing_support {

class NoPorts : public PortSource {
  public:
    bool listPorts(std::vector<PortInfo>&) override { return true; }
};

inline KestrelCardSerialManager* quietRegistry() {
    static engine::RefPtr<KestrelCardSerialManager> registry = [] {
        LinkSettings settings;
        settings.udpDestinationAddress = "127.0.0.1";
        settings.udpDestinationPort = 9;
        settings.udpLocalAddress = "127.0.0.1";
        settings.udpLocalPort = 0;
        return KestrelCardSerialManager::create(std::make_unique<NoPorts>(), settings);
    }();
    return registry.get();
}

} // namespace testing_support
