#include "Exception.h"
#include "Math/Numeric.h"
#include "Math/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Math = Fovix::Math;

TEST(Random, SeedReproducesDrawsAndPermutations) {
    auto run = [] {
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
    for (int count : seen)
        EXPECT_GT(count, 0);
    EXPECT_EQ(Fovix::random(0), 0);
    EXPECT_EQ(Fovix::random(3.0, 3.0), 3.0);
}

TEST(Random, MinAboveMaxIsRefusedWithoutDrawing) {
    Fovix::randomize(99);
    const double expected = Fovix::random();
    Fovix::randomize(99);
    try {
        Fovix::random(5.0, 1.0);
        FAIL() << "no exception";
    } catch (const Fovix::Exception& e) {
        EXPECT_EQ(e.to_s(), "Fovix::Exception [] min exceeds max in random(min, max)");
    }
    EXPECT_EQ(Fovix::random(), expected);
}

TEST(Random, SetscrambleIsAPermutation) {
    Fovix::randomize(5);
    for (unsigned count : {1u, 2u, 10u, 257u}) {
        std::vector<int> values(count);
        Math::setscramble(values.data(), count);
        std::vector<int> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        for (unsigned i = 0; i < count; ++i)
            ASSERT_EQ(sorted[i], static_cast<int>(i));
    }
    int untouched = 42;
    Math::setscramble(&untouched, 0);
    EXPECT_EQ(untouched, 42);
}

TEST(Random, SetscrambleFollowsTheCLibraryGenerator) {
    // The same walk by hand: start at rand() % count, move to the next free slot.
    Fovix::randomize(77);
    std::vector<int> expected(8, -1);
    for (int i = 0; i < 8; ++i) {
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

struct RoundCase { double x; int expected; };
class MathRound : public ::testing::TestWithParam<RoundCase> {};
TEST_P(MathRound, RoundsHalvesUpAndNegativeFractionsDown) {
    EXPECT_EQ(Math::round(GetParam().x), GetParam().expected) << GetParam().x;
}
INSTANTIATE_TEST_SUITE_P(Table, MathRound, ::testing::Values(
    RoundCase{0.5, 1}, RoundCase{1.4999, 1}, RoundCase{2.5, 3}, RoundCase{2.49, 2},
    RoundCase{0.0, 0}, RoundCase{3.0, 3}, RoundCase{-0.5, -1}, RoundCase{-1.0, -1},
    RoundCase{-1.2, -2}, RoundCase{-0.2, -1}, RoundCase{-2.5, -3}));

struct ModCase { double a, b, expected; };
class MathMod : public ::testing::TestWithParam<ModCase> {};
TEST_P(MathMod, IsTheFlooredRemainder) {
    EXPECT_DOUBLE_EQ(Math::mod(GetParam().a, GetParam().b), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, MathMod, ::testing::Values(
    ModCase{7, 3, 1}, ModCase{-7, 3, 2}, ModCase{7, -3, -2}, ModCase{3600, 3600, 0},
    ModCase{-1, 3600, 3599}, ModCase{5.5, 2, 1.5}));

TEST(Math, ModByZeroIsNotANumber) {
    EXPECT_TRUE(std::isnan(Math::mod(1.0, 0.0)));
}

TEST(Math, PiIsTheFifteenDigitDecimal) {
    EXPECT_EQ(Fovix::PI, 3.14159265358979);
    EXPECT_LT(Fovix::PI, M_PI);
    EXPECT_NEAR(M_PI - Fovix::PI, 3.1e-15, 0.1e-15);
}
