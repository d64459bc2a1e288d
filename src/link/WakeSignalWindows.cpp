/*
 * Wakes a waiting thread through a manual-reset event held in read_; write_ stays unused. A raised
 * event stays signalled until clear resets it.
 */
#include "link/WakeSignal.h"

#include <windows.h>

namespace {

HANDLE eventOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

WakeSignal::WakeSignal() {
    // Manual reset: it stays signalled for every wait until cleared.
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // If the event cannot be made, read_ stays -1 and raise, clear and isRaised do nothing;
    // isRaised then returns false.
    if (event != nullptr) read_ = reinterpret_cast<std::intptr_t>(event);
}

WakeSignal::~WakeSignal() {
    if (read_ != -1) CloseHandle(eventOf(read_));
}

void WakeSignal::raise() {
    if (read_ != -1) SetEvent(eventOf(read_));
}

void WakeSignal::clear() {
    if (read_ != -1) ResetEvent(eventOf(read_));
}

bool WakeSignal::isRaised() const {
    // A zero timeout tests the state without waiting, and a manual-reset event is not reset by the
    // wait.
    return read_ != -1 && WaitForSingleObject(eventOf(read_), 0) == WAIT_OBJECT_0;
}
