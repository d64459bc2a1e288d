/*
 * Sums the kernel and user CPU time of the current process, each a 64-bit count split into two
 * 32-bit halves; a failed query gives 0.
 */
#include "support/ProcessTime.h"

#include <windows.h>

namespace testing_support {

double processCpuSeconds() {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7; // 100 ns ticks
}

} // namespace testing_support
