// Clock on Windows: counts of the performance counter (QueryPerformanceCounter
// reads it without allocating; it is monotonic and of sub-microsecond
// resolution on every current system).
#include "Clock.h"
#include "ClockTicks.h"

#include "Exception.h"
#include "PerformanceCounter.h"
#include "Win32.h"

#include <typeinfo>

namespace Fovix {

namespace {

// Counts per second; 0 without a usable counter. Also found at program load,
// so that a Clock converted before the framework's start-up does not divide by 0.
long long queryFrequency() {
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart < 1000)
        return 0;
    return frequency.QuadPart;
}

long long countsPerSecond = queryFrequency();

}  // namespace

unsigned long long clockTicksNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<unsigned long long>(now.QuadPart);
}

double countsToMilliseconds(long long counts, long long frequency) {
    if (frequency <= 0)
        return 0;
    return static_cast<double>(static_cast<long double>(counts) * 1000 / static_cast<long double>(frequency));
}

long long countsToWholeMilliseconds(long long counts, long long frequency) {
    if (frequency <= 0)
        return 0;
    return counts / frequency * 1000 + counts % frequency * 1000 / frequency;
}

double Clock::at_msec() const { return countsToMilliseconds(static_cast<long long>(ticks), countsPerSecond); }

void Clock::initialize() {
    countsPerSecond = queryFrequency();
    if (countsPerSecond == 0)
        throw Exception(typeid(Clock), "HARDWARE NOT SUPPORTED",
                        "This computer does not support high-resolution performance counter.");
}

int Gettime_ms() {
    const long long ms = countsToWholeMilliseconds(static_cast<long long>(Clock().ticks), countsPerSecond);
    return static_cast<int>(static_cast<unsigned int>(ms));
}

}  // namespace Fovix
