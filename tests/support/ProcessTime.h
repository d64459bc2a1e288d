#pragma once

namespace testing_support {

// The CPU time this process has used so far, all threads, in seconds.
double processCpuSeconds();

} // namespace testing_support
