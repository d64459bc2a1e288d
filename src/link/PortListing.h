#pragma once

#include "link/LinkKind.h"
#include "link/PortSource.h"

#include <string>
#include <vector>

// A copy of one board entry, safe to keep on any thread.
struct PortEntry {
    std::string portName;
    std::string description;
    LinkKind linkKind{0};
    bool selected = false;
    // How a serial port is attached, so that the list can say what it is; `native` for the others.
    PortTransport transport = PortTransport::native;

    bool operator==(const PortEntry&) const = default;
};

// The board list and the user's choice, taken together at one moment.
struct PortListing {
    std::vector<PortEntry> ports;
    int selectedIndex = 0;

    // The chosen entry when `selectedIndex` names one and it carries the selected mark; a
    // transfer may start only then.
    const PortEntry* chosenEntry() const {
        if (selectedIndex < 0 || selectedIndex >= static_cast<int>(ports.size())) return nullptr;
        const PortEntry& entry = ports[static_cast<size_t>(selectedIndex)];
        return entry.selected ? &entry : nullptr;
    }
};
