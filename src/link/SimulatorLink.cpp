/*
 * Feeds each byte to the screen board; opening drops unread input.
 */
#include "link/SimulatorLink.h"

#include "sim/SimBoard.h"

bool SimulatorLink::openLink() {
    board_.dropUnread();
    return true;
}

bool SimulatorLink::writeByte(unsigned char byte) {
    board_.receive(static_cast<char>(byte));
    return true;
}
