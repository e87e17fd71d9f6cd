// Clock on Windows: counts of the performance counter (QueryPerformanceCounter
// reads it without allocating; it is monotonic and of sub-microsecond
// resolution on every current system).
#include "Clock.h"

#include "Exception.h"
#include "Win32.h"

#include <typeinfo>

namespace Fovix {

namespace {

// Counts per millisecond, remainder dropped. Also found at program load, so
// that a Clock converted before the framework's start-up does not divide by 0.
long long queryTicksPerMillisecond() {
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart < 1000)
        return 0;
    return frequency.QuadPart / 1000;
}

long long ticksPerMillisecond = queryTicksPerMillisecond();

unsigned long long counterNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<unsigned long long>(now.QuadPart);
}

} // namespace

Clock::Clock() : ticks(counterNow()) {}
Clock::Clock(unsigned long long t) : ticks(t) {}

Clock& Clock::update() {
    ticks = counterNow();
    return *this;
}

double Clock::at_msec() const {
    if (ticksPerMillisecond == 0)
        return 0;
    return static_cast<double>(static_cast<long double>(static_cast<long long>(ticks)) /
                               static_cast<long double>(ticksPerMillisecond));
}

void Clock::initialize() {
    ticksPerMillisecond = queryTicksPerMillisecond();
    if (ticksPerMillisecond == 0)
        throw Exception(typeid(Clock), "HARDWARE NOT SUPPORTED",
                        "This computer does not support high-resolution performance counter.");
}

int Gettime_ms() {
    if (ticksPerMillisecond == 0)
        return 0;
    const long long ms = static_cast<long long>(Clock().ticks) / ticksPerMillisecond;
    return static_cast<int>(static_cast<unsigned int>(ms));
}

} // namespace Fovix
