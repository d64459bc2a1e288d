/*
 * Reads the whole process's CPU-time clock and turns seconds plus nanoseconds into seconds.
 */
#include "support/ProcessTime.h"

#include <ctime>

namespace testing_support {

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace testing_support
