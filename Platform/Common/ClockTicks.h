#ifndef FOVIX_CLOCK_TICKS_H
#define FOVIX_CLOCK_TICKS_H

namespace Fovix {

// The platform's clock now, in the ticks a Clock holds: nanoseconds of
// CLOCK_MONOTONIC on Linux, counts of the performance counter on Windows
// (Linux/Clock.cpp, Win32/Clock.cpp). Allocates nothing.
unsigned long long clockTicksNow();

}  // namespace Fovix

#endif
