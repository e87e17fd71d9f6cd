#ifndef FOVIX_CLOCK_H
#define FOVIX_CLOCK_H

namespace Fovix {

// A reading of the monotonic high-resolution time base, or a duration (the
// difference of two readings). Cheap to take and compare; converted to
// milliseconds only by at_msec(). Arithmetic wraps modulo 2^64.
//
// Linux: ticks are nanoseconds of CLOCK_MONOTONIC.
class Clock {
public:
    Clock();                          // now
    Clock(unsigned long long ticks);  // a given tick count

    Clock& update();                  // ticks = now

    Clock operator+(const Clock& c) const { return Clock(ticks + c.ticks); }
    Clock operator-(const Clock& c) const { return Clock(ticks - c.ticks); }
    Clock& operator+=(const Clock& c) { ticks += c.ticks; return *this; }
    Clock& operator-=(const Clock& c) { ticks -= c.ticks; return *this; }

    bool operator==(const Clock& c) const { return ticks == c.ticks; }
    bool operator!=(const Clock& c) const { return ticks != c.ticks; }
    bool operator<(const Clock& c) const { return ticks < c.ticks; }
    bool operator>(const Clock& c) const { return ticks > c.ticks; }
    bool operator<=(const Clock& c) const { return ticks <= c.ticks; }
    bool operator>=(const Clock& c) const { return ticks >= c.ticks; }

    // The tick count in milliseconds (the ticks taken as a signed number).
    double at_msec() const;

    // Prepares the time base; nothing to do on Linux. Never throws there.
    static void initialize();

    unsigned long long ticks;
};

// The current time in whole milliseconds, truncated toward zero.
int Gettime_ms();

} // namespace Fovix

#endif
