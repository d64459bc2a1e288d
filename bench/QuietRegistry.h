#pragma once
// A board list for benchmarks of the editor: no serial port, the Wi-Fi entry on loopback (so the
// board on screen is the chosen entry), searched once. Lives for the whole run, as board workers
// of an editor may outlive it.
#include "link/KestrelCardSerialManager.h"

#include <memory>
#include <vector>

namespace bench_support {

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
        auto manager = KestrelCardSerialManager::create(std::make_unique<NoPorts>(), settings);
        manager->startOnce({});
        manager->searchPorts({});
        return manager;
    }();
    return registry.get();
}

} // namespace bench_support
