#include "link/ExactWakeups.h"

#include <sys/prctl.h>

// The kernel may stretch every sleep by the thread's timer slack (50 µs by default); the sending
// thread asks for exact wake-ups while it sends.
ExactWakeups::ExactWakeups() : previous_(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) {
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
}

ExactWakeups::~ExactWakeups() {
    if (previous_ > 0) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previous_), 0, 0, 0);
}
