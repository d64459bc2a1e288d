#include "link/ExactWakeups.h"

// windows.h first: the other Windows headers need its types.
// clang-format off
#include <windows.h>
#include <timeapi.h>
// clang-format on

// Windows ends sleeps on its timer tick, 15.6 ms unless a program asks for a finer one; a
// pause of a few milliseconds would otherwise last a whole tick.
ExactWakeups::ExactWakeups() : previous_(timeBeginPeriod(1) == TIMERR_NOERROR ? 1 : 0) {}

ExactWakeups::~ExactWakeups() {
    if (previous_ != 0) timeEndPeriod(1);
}
