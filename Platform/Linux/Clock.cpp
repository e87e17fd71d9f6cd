// Clock on Linux: nanoseconds of CLOCK_MONOTONIC, read through the vDSO
// (clock_gettime makes no system call there and allocates nothing).
#include "Clock.h"
#include "ClockTicks.h"

#include <time.h>

namespace Fovix {

unsigned long long clockTicksNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned long long>(now.tv_sec) * 1000000000ULL +
           static_cast<unsigned long long>(now.tv_nsec);
}

double Clock::at_msec() const { return static_cast<double>(static_cast<long long>(ticks)) / 1000000.0; }

void Clock::initialize() {}

int Gettime_ms() {
    // Milliseconds since boot pass INT_MAX after 24 days; wrap instead of
    // overflowing a double-to-int conversion.
    const long long ms = static_cast<long long>(Clock().ticks / 1000000ULL);
    return static_cast<int>(static_cast<unsigned int>(ms));
}

}  // namespace Fovix
