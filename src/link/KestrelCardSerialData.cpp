/*
 * Resets a board-list entry to no port, no description, link kind 0 and native transport; init
 * always succeeds.
 */
#include "link/KestrelCardSerialData.h"

KestrelCardSerialData::~KestrelCardSerialData() = default;

bool KestrelCardSerialData::init() {
    portName.clear();
    description.clear();
    linkKind = LinkKind{0};
    // The selected flag is left as it was.
    transport = PortTransport::native;
    return true;
}
