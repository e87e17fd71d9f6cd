// The parts of Clock that are the same on every platform; each platform
// reads and converts its own ticks (ClockTicks.h).
#include "Clock.h"

#include "ClockTicks.h"

namespace Fovix {

Clock::Clock() : ticks(clockTicksNow()) {}
Clock::Clock(unsigned long long t) : ticks(t) {}

Clock& Clock::update() {
    ticks = clockTicksNow();
    return *this;
}

}  // namespace Fovix
