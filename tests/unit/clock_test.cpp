/*
 * Tests Clock, a reading held as an unsigned 64-bit ticks count. Subtraction and addition wrap
 * modulo 2^64, and comparisons order ticks as unsigned values. at_msec turns ticks into
 * milliseconds, treating them as nanoseconds on Linux. Gettime_ms is checked against Clock
 * readings taken around it.
 */
#include "Clock.h"

#include <gtest/gtest.h>

#include <thread>

using Fovix::Clock;

TEST(Clock, ReadingsAreOrderedAndDifferencesSmall) {
    const Clock first;
    const Clock second;
    EXPECT_GE(second, first);
    const double ms = (second - first).at_msec();
    EXPECT_GE(ms, 0.0);
    EXPECT_LT(ms, 100.0);
}

TEST(Clock, MeasuresMilliseconds) {
    const Clock start;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double ms = (Clock() - start).at_msec();
    EXPECT_GE(ms, 20.0);
    EXPECT_LT(ms, 2000.0);
}

// 5 − 7 wraps to 2^64 − 2.
TEST(Clock, ArithmeticWrapsModulo2To64) {
    EXPECT_EQ((Clock(5) - Clock(7)).ticks, 18446744073709551614ULL);
    // (2^64 − 1) + 2 wraps to 1.
    EXPECT_EQ((Clock(18446744073709551615ULL) + Clock(2)).ticks, 1ULL);
    Clock c(10);
    c += Clock(5);
    EXPECT_EQ(c.ticks, 15ULL);
    c -= Clock(20);
    // 15 − 20 wraps to 2^64 − 5.
    EXPECT_EQ(c.ticks, 18446744073709551611ULL);
}

TEST(Clock, ComparesTicksAsUnsigned) {
    EXPECT_TRUE(Clock(3) == Clock(3));
    EXPECT_FALSE(Clock(3) == Clock(4));
    EXPECT_TRUE(Clock(3) != Clock(4));
    // As unsigned, 3 is below 2^64 − 1; a signed comparison would see −1 instead.
    EXPECT_TRUE(Clock(3) < Clock(18446744073709551615ULL));
    EXPECT_TRUE(Clock(4) > Clock(3));
    EXPECT_TRUE(Clock(3) <= Clock(3));
    EXPECT_TRUE(Clock(3) >= Clock(3));
}

TEST(Clock, AtMsecConvertsNanoseconds) {
#ifdef _WIN32
    GTEST_SKIP() << "ticks are nanoseconds on Linux alone; on Windows they count the performance counter";
#endif
    EXPECT_EQ(Clock(0).at_msec(), 0.0);
    // 16 666 667 ns = 16.666667 ms.
    EXPECT_DOUBLE_EQ(Clock(16666667).at_msec(), 16.666667);
    EXPECT_DOUBLE_EQ(Clock(1500000000ULL).at_msec(), 1500.0);
}

TEST(Clock, UpdateTakesANewReading) {
    Clock c(0);
    // update replaces the ticks of Clock(0) with a fresh reading and returns the clock, so ticks
    // become non-zero.
    EXPECT_GT(c.update().ticks, 0ULL);
}

// The casts to unsigned int make the check hold across a 32-bit wrap: now − before must lie in [0,
// after − before]. A Gettime_ms reading before `before` becomes a huge unsigned value and fails.
TEST(Clock, GettimeMsFollowsTheClock) {
    const long long before = static_cast<long long>(Clock().at_msec());
    const long long now = Fovix::Gettime_ms();
    const long long after = static_cast<long long>(Clock().at_msec());
    // Equal modulo 2^32 to the clock in whole milliseconds.
    EXPECT_LE(static_cast<unsigned int>(now - before), static_cast<unsigned int>(after - before));
}
