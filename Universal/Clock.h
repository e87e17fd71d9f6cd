#ifndef FOVIX_CLOCK_H
#define FOVIX_CLOCK_H

namespace Fovix {

// A reading of the monotonic high-resolution time base, or a duration (the
// difference of two readings). Cheap to take and compare; converted to
// milliseconds only by at_msec(). Arithmetic wraps modulo 2^64.
//
//   Clock start;
//   ...                                       // the response
//   const double rt = (Clock() - start).at_msec();
//
// The tick unit is the platform's: make Clocks from readings and compare
// durations through at_msec(), not through tick counts written in the program.
// Linux: ticks are nanoseconds of CLOCK_MONOTONIC.
// Windows: ticks are counts of the performance counter (QueryPerformanceCounter,
// usually 10 MHz: 100 ns each). at_msec() divides by the counts per millisecond
// with the remainder dropped, so on a counter whose frequency is not a multiple
// of 1000 it reads long by less than one part in that count.
class Clock {
public:
    Clock();                          // now
    Clock(unsigned long long ticks);  // a given tick count

    Clock& update();  // ticks = now

    Clock operator+(const Clock& c) const { return Clock(ticks + c.ticks); }
    Clock operator-(const Clock& c) const { return Clock(ticks - c.ticks); }
    Clock& operator+=(const Clock& c) {
        ticks += c.ticks;
        return *this;
    }
    Clock& operator-=(const Clock& c) {
        ticks -= c.ticks;
        return *this;
    }

    bool operator==(const Clock& c) const { return ticks == c.ticks; }
    bool operator!=(const Clock& c) const { return ticks != c.ticks; }
    bool operator<(const Clock& c) const { return ticks < c.ticks; }
    bool operator>(const Clock& c) const { return ticks > c.ticks; }
    bool operator<=(const Clock& c) const { return ticks <= c.ticks; }
    bool operator>=(const Clock& c) const { return ticks >= c.ticks; }

    // The tick count in milliseconds (the ticks taken as a signed number).
    double at_msec() const;

    // Prepares the time base; the framework's start-up calls it.
    // Linux: nothing to do; never throws.
    // Windows: reads the counter's frequency; throws
    // Exception(typeid(Clock), "HARDWARE NOT SUPPORTED",
    //           "This computer does not support high-resolution performance counter.")
    // when there is none.
    static void initialize();

    unsigned long long ticks;
};

// The current time in whole milliseconds, truncated toward zero, from Clock's
// time base (on both platforms counted from about the machine's start). Past
// INT_MAX, after about 24 days, it wraps to negative values: time durations
// with Clock.
int Gettime_ms();

}  // namespace Fovix

#endif
