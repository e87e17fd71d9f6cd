/*
 * Checks Angle, whose stored decadegree field the tests expect to be ten times the angle in
 * degrees, and the unit tags that build an Angle or a Length with the | operator. Radians are
 * derived from that stored field, so the exact-equality checks pin the order of the arithmetic.
 * The clip cases fix the reduction into one turn, including tiny negative remainders that must
 * come back as 0 rather than 360. Arithmetic returns new angles, and the compound forms return the
 * left operand.
 */
#include "Angle.h"
#include "Length.h"
#include "Math/Numeric.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Fovix;

namespace {

TEST(Angle, NinetyDegrees) {
    const Angle a(90);
    EXPECT_EQ(a.decadegree, 900);
    EXPECT_EQ(a.at_degree(), 90);
    EXPECT_EQ(static_cast<double>(a), 90);
    // Exact equality holds only if at_radian computes decadegree × 3.14159265358979 / 1800 in that
    // order; the degree form on the next line can differ in the last bit, so it is compared with
    // DOUBLE_EQ.
    EXPECT_EQ(a.at_radian(), 900 * 3.14159265358979 / 1800);
    EXPECT_DOUBLE_EQ(a.at_radian(), 90 * 3.14159265358979 / 180);
    EXPECT_NEAR(a.sin(), 1, 1e-15);
    EXPECT_NEAR(a.cos(), 0, 1e-14);
    EXPECT_NEAR(Angle(45).tan(), 1, 1e-14);
}

TEST(Angle, ConstructorsAndSetters) {
    EXPECT_EQ(Angle().decadegree, 0);
    EXPECT_EQ(Angle(12.5).decadegree, 125);
    EXPECT_EQ(Angle(30.0, degree).decadegree, 300);
    EXPECT_EQ(Angle(PI, radian).decadegree, 1800);
    // With the second argument 0, the value is taken as it is stored: 900 becomes decadegree 900,
    // which is 90 degrees.
    EXPECT_EQ(Angle(900.0, 0).decadegree, 900);

    Angle a;
    Angle& same = a.set_as_decadegree(900);
    EXPECT_EQ(&same, &a);
    EXPECT_EQ(a.at_degree(), 90);
    EXPECT_EQ(a.set_as_degree(-45).decadegree, -450);
    EXPECT_EQ(a.set_as_radian(PI / 2).decadegree, 900);
    const Angle copy(a);
    EXPECT_EQ(copy.decadegree, 900);
}

struct ClipCase {
    double degrees;
    double clipped;
};

class AngleClip : public ::testing::TestWithParam<ClipCase> {};

// clip is expected to land in [0, 360): -10 gives 350 and 725.5 gives 725.5 − 720 = 5.5.
TEST_P(AngleClip, ReducesIntoOneTurn) { EXPECT_DOUBLE_EQ(Angle(GetParam().degrees).clip(), GetParam().clipped); }

INSTANTIATE_TEST_SUITE_P(Cases, AngleClip,
                         ::testing::Values(ClipCase{370, 10}, ClipCase{-10, 350}, ClipCase{360, 0}, ClipCase{0, 0},
                                           ClipCase{-720, 0}, ClipCase{725.5, 5.5}, ClipCase{359.9, 359.9},
                                           // remainders that round up to a whole turn
                                           ClipCase{0.3 - (0.1 + 0.2), 0}, ClipCase{-1e-300, 0}));

// The difference is a tiny negative in decadegrees, because 0.1 + 0.2 is slightly above 0.3; clip
// must give exactly 0, not a value that rounds to 360.
TEST(Angle, ClipOfADifferenceThatRoundsBelowZero) { EXPECT_EQ((Angle(0.3) - Angle(0.1 + 0.2)).clip(), 0); }

TEST(Angle, UnitTags) {
    // One radian is 180 / π degrees, computed with the same π literal as at_radian.
    EXPECT_EQ((1.0 | radian).at_degree(), 180 / 3.14159265358979);
    EXPECT_EQ((45 | degree).decadegree, Angle(45).decadegree);
    const Length l = 2.5 | pixel;
    EXPECT_EQ(static_cast<double>(l), 2.5);
    EXPECT_EQ(Length().value, 0);
    EXPECT_EQ(Length(3).value, 3);
    Length m;
    Length& same = (m = 4.5);
    EXPECT_EQ(&same, &m);
    EXPECT_EQ(m.value, 4.5);
}

TEST(Angle, Arithmetic) {
    Angle a(30);
    const Angle b(15);
    EXPECT_EQ((a + b).at_degree(), 45);
    EXPECT_EQ(a.at_degree(), 30);
    EXPECT_EQ((a - b).at_degree(), 15);
    Angle& same = (a += b);
    EXPECT_EQ(&same, &a);
    EXPECT_EQ(a.at_degree(), 45);
    a -= Angle(50);
    EXPECT_EQ(a.at_degree(), -5);
}

}  // namespace
