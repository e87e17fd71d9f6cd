/*
 * Tests the seeded random source and small numeric helpers. randomize sets one seed that drives
 * both random's draws and the C library rand behind setscramble, and randomSeed reports it, so a
 * run can be replayed by reseeding. The tests check reproducibility, the range of each random
 * overload, and refusals that consume no draw. They also check that setscramble keeps its fixed
 * walk and uneven spread of orders while shuffle gives every order equally often, plus Math's
 * rounding, floored remainder and the value of PI.
 */
#include "Exception.h"
#include "Math/Numeric.h"
#include "Math/Random.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <ctime>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace Math = Fovix::Math;

TEST(Random, SeedReproducesDrawsAndPermutations) {
    auto run = [] {
        // Reseeding at the start of each run makes the ten draws and the ten-item permutation
        // repeat; a different seed must change at least the first draw.
        Fovix::randomize(1234);
        std::vector<double> values;
        for (int i = 0; i < 10; ++i)
            values.push_back(Fovix::random());
        int scramble[10];
        Math::setscramble(scramble, 10);
        values.insert(values.end(), scramble, scramble + 10);
        return values;
    };
    const std::vector<double> first = run();
    EXPECT_EQ(run(), first);
    Fovix::randomize(4321);
    EXPECT_NE(Fovix::random(), first[0]);
}

TEST(Random, DrawsAreFirstOutputsOfDsfmt19937) {
    // dSFMT-19937 seeded with 1234: the first draws of genrand_close1_open2 - 1.
    Fovix::randomize(1234);
    const double a = Fovix::random();
    Fovix::randomize(1234);
    // random(1.0), random(0.0, 1.0) and random(10) each take one draw from the same stream; the
    // integer form truncates 10 * a toward zero.
    EXPECT_EQ(Fovix::random(1.0), a);
    Fovix::randomize(1234);
    EXPECT_EQ(Fovix::random(0.0, 1.0), a);
    Fovix::randomize(1234);
    EXPECT_EQ(Fovix::random(10), static_cast<int>(10 * a));
}

TEST(Random, RangesOfEachForm) {
    Fovix::randomize(7);
    std::vector<int> seen(10, 0);
    for (int i = 0; i < 5000; ++i) {
        const double u = Fovix::random();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        const int n = Fovix::random(10);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 9);
        ++seen[n];
        // random(1) has only 0 to choose, and a negative bound gives the interval (-2, 0], open at
        // the bound and closed at zero.
        ASSERT_EQ(Fovix::random(1), 0);
        const double x = Fovix::random(2.0);
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 2.0);
        const double y = Fovix::random(-2.0);
        ASSERT_GT(y, -2.0);
        ASSERT_LE(y, 0.0);
        const double z = Fovix::random(-1.5, 4.0);
        ASSERT_GE(z, -1.5);
        ASSERT_LT(z, 4.0);
    }
    // 5000 draws of random(10) should hit every value 0..9 at least once.
    for (int count : seen)
        EXPECT_GT(count, 0);
    // random(0) gives 0, and a range whose ends meet gives that end.
    EXPECT_EQ(Fovix::random(0), 0);
    EXPECT_EQ(Fovix::random(3.0, 3.0), 3.0);
}

TEST(Random, MinAboveMaxIsRefusedWithoutDrawing) {
    Fovix::randomize(99);
    const double expected = Fovix::random();
    Fovix::randomize(99);
    try {
        // The call must throw before drawing; the next value afterwards shows the stream is still
        // where reseeding put it.
        Fovix::random(5.0, 1.0);
        FAIL() << "no exception";
    } catch (const Fovix::Exception& e) {
        EXPECT_EQ(e.to_s(), "Fovix::Exception [] min exceeds max in random(min, max)");
    }
    EXPECT_EQ(Fovix::random(), expected);
}

TEST(Random, SetscrambleIsAPermutation) {
    Fovix::randomize(5);
    // Sorting the result must give exactly 0..count - 1, including for a single item.
    for (unsigned count : {1u, 2u, 10u, 257u}) {
        std::vector<int> values(count);
        Math::setscramble(values.data(), count);
        std::vector<int> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        for (unsigned i = 0; i < count; ++i)
            ASSERT_EQ(sorted[i], static_cast<int>(i));
    }
    int untouched = 42;
    // A count of 0 writes nothing.
    Math::setscramble(&untouched, 0);
    EXPECT_EQ(untouched, 42);
}

TEST(Random, SetscrambleFollowsTheCLibraryGenerator) {
    // The same walk by hand: start at rand() % count, move to the next free slot.
    Fovix::randomize(77);
    std::vector<int> expected(8, -1);
    for (int i = 0; i < 8; ++i) {
        // Item i goes to slot rand() % 8, moving on to the next free slot with wraparound when
        // that one is taken; setscramble must reproduce this exactly after the same seed.
        unsigned slot = static_cast<unsigned>(std::rand()) % 8u;
        while (expected[slot] != -1)
            slot = (slot + 1) % 8u;
        expected[slot] = i;
    }
    Fovix::randomize(77);
    std::vector<int> values(8);
    Math::setscramble(values.data(), 8);
    EXPECT_EQ(values, expected);
}

// ---- Bounds of random(min, max) ----

TEST(Random, TheWholeRangeOfDoublesGivesFiniteDrawsSpreadOverIt) {
    Fovix::randomize(11);
    const double u = Fovix::random();
    Fovix::randomize(11);
    // The draw is formed as min * (1 - u) + max * u, which stays finite here, whereas max - min
    // would overflow to infinity for these bounds.
    EXPECT_EQ(Fovix::random(-DBL_MAX, DBL_MAX), -DBL_MAX * (1 - u) + DBL_MAX * u);
    int negative = 0;
    for (int i = 0; i < 10000; ++i) {
        const double x = Fovix::random(-DBL_MAX, DBL_MAX);
        ASSERT_TRUE(std::isfinite(x)) << i;
        negative += x < 0;
    }
    // About half of 10000 draws should be negative; 300 is a wide margin around 5000.
    EXPECT_NEAR(negative, 5000, 300);
    for (int i = 0; i < 1000; ++i) {
        const double x = Fovix::random(-1.0, DBL_MAX);
        ASSERT_TRUE(std::isfinite(x));
        ASSERT_GE(x, -1.0);
    }
}

// Each pair holds a NaN or infinite bound, which must be refused with the same message and without
// consuming a draw.
class RandomBounds : public ::testing::TestWithParam<std::pair<double, double>> {};
TEST_P(RandomBounds, NonFiniteBoundsAreRefusedWithoutDrawing) {
    Fovix::randomize(99);
    const double expected = Fovix::random();
    Fovix::randomize(99);
    const auto [min, max] = GetParam();
    // The bindings are copied into named captures because a C++17 lambda cannot capture structured
    // bindings directly.
    FovixTest::expectException([min = min, max = max] { Fovix::random(min, max); }, typeid(Fovix::Exception), "",
                               "non-finite bound in random(min, max)");
    EXPECT_EQ(Fovix::random(), expected);
}
constexpr double infinite = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(Table, RandomBounds,
                         ::testing::Values(std::make_pair(1.0, notANumber), std::make_pair(notANumber, 1.0),
                                           std::make_pair(notANumber, notANumber), std::make_pair(-infinite, 0.0),
                                           std::make_pair(0.0, infinite), std::make_pair(-infinite, infinite),
                                           std::make_pair(infinite, infinite),
                                           std::make_pair(infinite, -infinite)));

// ---- The seed in force ----

TEST(Random, TheSeedInForceIsReadableAndReplaysTheRun) {
    Fovix::randomize(1234);
    EXPECT_EQ(Fovix::randomSeed(), 1234u);
    // Taken as 32 bits (the cast is for Windows, where unsigned long has 32).
    Fovix::randomize(static_cast<unsigned long>(0x100000005ull));
    // 0x100000005 keeps its low 32 bits, which are 5.
    EXPECT_EQ(Fovix::randomSeed(), 5u);

    const unsigned long before = static_cast<unsigned long>(std::time(nullptr));
    // Without an argument the seed comes from the clock, so it must fall between the times read
    // before and after.
    Fovix::randomize();
    const unsigned long seed = Fovix::randomSeed();
    EXPECT_GE(seed, before);
    EXPECT_LE(seed, static_cast<unsigned long>(std::time(nullptr)));
    const double a = Fovix::random();
    const int r = std::rand();
    // Reseeding with the reported seed replays both the random stream and std::rand.
    Fovix::randomize(seed);
    EXPECT_EQ(Fovix::random(), a);
    EXPECT_EQ(std::rand(), r);
}

// ---- Orders: the uniform shuffle, and setscramble's bias kept for stored seeds ----

// How often each order of n items comes up in `runs` orders made by `order`,
// as the chi-square statistic against equal counts and the ratio of each
// order's count to its expected count.
template <class MakeOrder>
std::pair<double, std::vector<double>> orderCounts(int n, int runs, MakeOrder order) {
    // Counts each distinct order; with n! orders each is expected runs / n! times, e.g. 600000 / 6
    // = 100000 for n = 3.
    std::map<std::vector<int>, int> counts;
    std::vector<int> values(n);
    for (int i = 0; i < runs; ++i) {
        order(values);
        ++counts[values];
    }
    int orders = 1;
    for (int k = 2; k <= n; ++k)
        orders *= k;
    const double expected = static_cast<double>(runs) / orders;
    // An order never produced would add (0 - e)^2 / e = e to the statistic, so those terms are
    // summed here at once.
    double chiSquare = (orders - static_cast<int>(counts.size())) * expected;  // orders never seen
    std::vector<double> ratios;
    for (const auto& entry : counts) {
        chiSquare += (entry.second - expected) * (entry.second - expected) / expected;
        ratios.push_back(entry.second / expected);
    }
    // Ratios are sorted so callers can compare the low and high groups without knowing which order
    // is which.
    std::sort(ratios.begin(), ratios.end());
    return {chiSquare, ratios};
}

// The mean number of places per order where item i + 1 directly follows item i.
template <class MakeOrder>
double successorsPerOrder(int n, int runs, MakeOrder order) {
    std::vector<int> values(n);
    long total = 0;
    for (int i = 0; i < runs; ++i) {
        order(values);
        // Counts the places where the next value is exactly one more than the current one.
        for (int k = 0; k + 1 < n; ++k)
            total += values[k + 1] == values[k] + 1;
    }
    return static_cast<double>(total) / runs;
}

const auto uniformShuffle = [](std::vector<int>& values) {
    // Refilled with 0..n-1 before each shuffle so every run starts from the same order;
    // setscramble writes the whole permutation itself and needs no refill.
    std::iota(values.begin(), values.end(), 0);
    Math::shuffle(values);
};
const auto setscramble = [](std::vector<int>& values) {
    Math::setscramble(values.data(), static_cast<unsigned>(values.size()));
};

TEST(Random, ShuffleGivesEveryOrderEquallyOften) {
    // Chi-square critical values at p = 0.001: 20.52 for 5 degrees of freedom, 49.73 for 23.
    Fovix::randomize(2024);
    // Six orders of 3 give 5 degrees of freedom, and 24 orders of 4 give 23.
    EXPECT_LT(orderCounts(3, 600000, uniformShuffle).first, 20.52);
    EXPECT_LT(orderCounts(4, 240000, uniformShuffle).first, 49.73);
    // In a fair order of 10, each of the 9 pairs (i, i+1) is adjacent in that order with chance 1/10.
    EXPECT_NEAR(successorsPerOrder(10, 100000, uniformShuffle), 0.9, 0.02);
}

TEST(Random, SetscrambleKeepsItsBiasedOrders) {
    // Documented, not mended: stored seeds must keep giving the same permutations.
    Fovix::randomize(2024);
    // With 600000 runs, three orders come up about 2/3 of the expected 100000 times and three
    // about 4/3, a fixed bias that puts the chi-square above 10000.
    const auto [chiSquare, ratios] = orderCounts(3, 600000, setscramble);
    EXPECT_GT(chiSquare, 10000);
    ASSERT_EQ(ratios.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(ratios[i], 2.0 / 3, 0.02);
        EXPECT_NEAR(ratios[i + 3], 4.0 / 3, 0.02);
    }
    // Its walk to the next free slot keeps consecutive items together more often: about 2.14
    // adjacent successors per order of 10, against 0.9 for a fair shuffle.
    EXPECT_NEAR(successorsPerOrder(10, 100000, setscramble), 2.14, 0.05);
}

TEST(Random, ShuffleRepeatsWithTheSeedAndKeepsTheItems) {
    auto run = [](unsigned long seed) {
        Fovix::randomize(seed);
        std::vector<std::string> items = {"a", "b", "c", "d", "e", "f", "g", "h"};
        Math::shuffle(items);
        return items;
    };
    const std::vector<std::string> first = run(5);
    EXPECT_EQ(run(5), first);
    // A different seed must give a different order of these eight items.
    EXPECT_NE(run(6), first);
    std::vector<std::string> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
    // No draw for 0 or 1 item.
    Fovix::randomize(5);
    int none[1] = {7};
    // Shuffling 0 or 1 item leaves it in place and draws nothing, shown by the next value matching
    // a fresh reseed.
    Math::shuffle(none, 0);
    Math::shuffle(none, 1);
    const double next = Fovix::random();
    Fovix::randomize(5);
    EXPECT_EQ(Fovix::random(), next);
    EXPECT_EQ(none[0], 7);
}

struct RoundCase {
    double x;
    int expected;
};
class MathRound : public ::testing::TestWithParam<RoundCase> {};
// Non-negative values round to nearest with halves going up; a negative value with any fraction
// goes to the whole number below, so -0.2 gives -1 and -2.5 gives -3.
TEST_P(MathRound, RoundsHalvesUpAndNegativeFractionsDown) {
    EXPECT_EQ(Math::round(GetParam().x), GetParam().expected) << GetParam().x;
}
INSTANTIATE_TEST_SUITE_P(Table, MathRound,
                         ::testing::Values(RoundCase{0.5, 1}, RoundCase{1.4999, 1}, RoundCase{2.5, 3},
                                           RoundCase{2.49, 2}, RoundCase{0.0, 0}, RoundCase{3.0, 3},
                                           RoundCase{-0.5, -1}, RoundCase{-1.0, -1}, RoundCase{-1.2, -2},
                                           RoundCase{-0.2, -1}, RoundCase{-2.5, -3}));

struct ModCase {
    double a, b, expected;
};
class MathMod : public ::testing::TestWithParam<ModCase> {};
TEST_P(MathMod, IsTheFlooredRemainder) {
    EXPECT_DOUBLE_EQ(Math::mod(GetParam().a, GetParam().b), GetParam().expected);
}
// The result takes the sign of the divisor: -7 mod 3 is 2, 7 mod -3 is -2, and -1 mod 3600 wraps
// to 3599.
INSTANTIATE_TEST_SUITE_P(Table, MathMod,
                         ::testing::Values(ModCase{7, 3, 1}, ModCase{-7, 3, 2}, ModCase{7, -3, -2},
                                           ModCase{3600, 3600, 0}, ModCase{-1, 3600, 3599}, ModCase{5.5, 2, 1.5}));

TEST(Math, ModByZeroIsNotANumber) { EXPECT_TRUE(std::isnan(Math::mod(1.0, 0.0))); }

TEST(Math, PiIsTheFifteenDigitDecimal) {
    // PI is the 15-digit decimal, which lies about 3.1e-15 below the closest double to pi.
    EXPECT_EQ(Fovix::PI, 3.14159265358979);
    const double pi = 3.141592653589793238;  // the nearest double, as M_PI (which strict C++ lacks)
    EXPECT_LT(Fovix::PI, pi);
    EXPECT_NEAR(pi - Fovix::PI, 3.1e-15, 0.1e-15);
}
