// Colour values under no calibration (the state at program load).
#include "Color.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <limits>

using Fovix::Color;
using Fovix::Exception;

namespace {

// Compares the raw fields exactly, not through get, so the values it checks are the ones the
// current set_ conversion stored.
void expectStored(const Color& c, double r, double g, double b, double a) {
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}

struct StrictMatch {
    StrictMatch() { Color::strict_match = true; }
    ~StrictMatch() { Color::strict_match = false; }
};

void expectStrictError(const Exception& e, const char* message) {
    EXPECT_EQ(e.type, typeid(Color));
    EXPECT_EQ(e.title, "STRICT MATCH FAILED");
    EXPECT_EQ(e.message, message);
}

// Passes only while nothing earlier in the process has calibrated colours or turned on strict
// matching.
TEST(Color, AtLoadNothingIsCalibrated) {
    EXPECT_EQ(Color::getCalibrationMode(), Color::NO_CALIBRATION);
    EXPECT_EQ(Color::set_, &Color::set_direct);
    EXPECT_EQ(Color::get_, &Color::get_direct);
    EXPECT_FALSE(Color::strict_match);
}

// The default colour is opaque black, and a single value is a gray level with alpha 1; set returns
// the colour itself, so calls can be chained.
TEST(Color, Constructors) {
    expectStored(Color(), 0, 0, 0, 1);
    expectStored(Color(0.3), 0.3, 0.3, 0.3, 1);
    expectStored(Color(0.1, 0.2, 0.3, 0.4), 0.1, 0.2, 0.3, 0.4);
    Color c;
    Color& same = c.set(0.6, 0.7, 0.8, 0.9);
    EXPECT_EQ(&same, &c);
    expectStored(c, 0.6, 0.7, 0.8, 0.9);
    expectStored(c.set(0.25), 0.25, 0.25, 0.25, 1);
}

TEST(Color, GetReturnsTheStoredComponentsWithoutCalibration) {
    const Color c(0.1, 0.2, 0.3, 0.4);
    double r, g, b, a;
    c.get(r, g, b, a);
    EXPECT_EQ(r, 0.1);
    EXPECT_EQ(g, 0.2);
    EXPECT_EQ(b, 0.3);
    EXPECT_EQ(a, 0.4);
    EXPECT_EQ(c.getR(), 0.1);
    EXPECT_EQ(c.getG(), 0.2);
    EXPECT_EQ(c.getB(), 0.3);
    EXPECT_EQ(c.getA(), 0.4);
}

TEST(Color, NamedColours) {
    expectStored(Color::white, 1, 1, 1, 1);
    expectStored(Color::black, 0, 0, 0, 1);
    expectStored(Color::gray, 0.5, 0.5, 0.5, 1);
    expectStored(Color::red, 1, 0, 0, 1);
    expectStored(Color::green, 0, 1, 0, 1);
    expectStored(Color::blue, 0, 0, 1, 1);
    expectStored(Color::cyan, 0, 1, 1, 1);
    expectStored(Color::magenta, 1, 0, 1, 1);
    expectStored(Color::yellow, 1, 1, 0, 1);
    EXPECT_TRUE(Color(0.5, 0.5, 0.5, 1) == Color::gray);
}

// Alpha is limited like the colour components: 7 becomes 1. A NaN fails the check against 0, so it
// is stored as 0.
TEST(Color, OutOfRangeComponentsAreLimited) {
    expectStored(Color(1.2, -0.1, 0.5, 1), 1, 0, 0.5, 1);
    expectStored(Color(0.5, 0.5, 0.5, 7), 0.5, 0.5, 0.5, 1);
    // NaN counts as below range
    const double nan = std::numeric_limits<double>::quiet_NaN();
    expectStored(Color(nan, 0.5, 0.5, nan), 0, 0.5, 0.5, 0);
    EXPECT_EQ(Color::limitvalue(0.0), 0.0);
    EXPECT_EQ(Color::limitvalue(1.0), 1.0);
}

struct StrictCase {
    double r, g, b, a;
    const char* message;
};

class ColorStrictMatch : public ::testing::TestWithParam<StrictCase> {};

// Components are checked in r, g, b, a order: in {0.5, 1.5, −1} the green overflow is reported and
// the blue underflow is never reached.
TEST_P(ColorStrictMatch, NamesTheFirstOffendingComponent) {
    const StrictCase& p = GetParam();
    StrictMatch strict;
    try {
        Color c(p.r, p.g, p.b, p.a);
        FAIL() << "no error";
    } catch (const Exception& e) {
        expectStrictError(e, p.message);
    }
}

const double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(RgbaOrder, ColorStrictMatch,
                         ::testing::Values(StrictCase{1.2, -0.1, 0.5, 1, "Argument was over 1.0 ."},
                                           StrictCase{-0.1, 1.2, 0.5, 1, "Argument was under 0.0 ."},
                                           StrictCase{0.5, 1.5, -1, 1, "Argument was over 1.0 ."},
                                           StrictCase{0.5, 0.5, -0.5, 2, "Argument was under 0.0 ."},
                                           StrictCase{0.5, 0.5, 0.5, 1.01, "Argument was over 1.0 ."},
                                           StrictCase{nan, 0.5, 0.5, 1, "Argument was under 0.0 ."}));

// Both ends, 0 and 1, count as inside the range.
TEST(Color, StrictMatchAcceptsTheWholeRange) {
    StrictMatch strict;
    EXPECT_NO_THROW(Color(0, 1, 0.5, 1));
}

// Results are not limited: 0.2 + 0.9 = 1.1 and alpha 1 + 1 = 2. c −= gives 0.2 − 0.5 = −0.3 and
// alpha 0.5 − 1 = −0.5.
TEST(Color, SumsAndDifferencesAreNotLimited) {
    const Color sum = Color(0.2, 0.2, 0.2, 1) + Color(0.9, 0.9, 0.9, 1);
    EXPECT_DOUBLE_EQ(sum.r, 1.1);
    EXPECT_DOUBLE_EQ(sum.g, 1.1);
    EXPECT_DOUBLE_EQ(sum.b, 1.1);
    EXPECT_EQ(sum.a, 2);

    Color c(0.2, 0.3, 0.4, 0.5);
    Color& same = (c -= Color(0.5, 0.5, 0.5, 1));
    EXPECT_EQ(&same, &c);
    EXPECT_DOUBLE_EQ(c.r, -0.3);
    EXPECT_DOUBLE_EQ(c.a, -0.5);

    // the added colour's components are limited, not the result
    Color d(0.5);
    // sum is limited to (1, 1, 1, 1) before it is added: 0.5 + 1 = 1.5 and alpha 1 + 1 = 2. The
    // next line gives 0.5 − 1 = −0.5 and alpha 1 − 1 = 0.
    d += sum;
    expectStored(d, 1.5, 1.5, 1.5, 2);
    const Color e = Color(0.5) - sum;
    expectStored(e, -0.5, -0.5, -0.5, 0);
}

// The sum 1.8 is built before strict matching starts; += then checks the added colour and raises.
TEST(Color, AddingAnOutOfRangeColourUnderStrictMatchRaises) {
    const Color sum = Color(0.9) + Color(0.9);
    StrictMatch strict;
    Color c(0.1);
    try {
        c += sum;
        FAIL() << "no error";
    } catch (const Exception& e) {
        expectStrictError(e, "Argument was over 1.0 .");
    }
}

// Equality compares every component exactly; a NaN component makes a colour unequal even to
// itself.
TEST(Color, EqualityIsExact) {
    EXPECT_TRUE(Color(0.1, 0.2, 0.3, 0.4) == Color(0.1, 0.2, 0.3, 0.4));
    EXPECT_FALSE(Color(0.1, 0.2, 0.3, 0.4) == Color(0.1, 0.2, 0.3, 0.5));
    EXPECT_TRUE(Color(0.1, 0.2, 0.3, 0.4) != Color(0.1, 0.2, 0.31, 0.4));
    Color c;
    c.r = nan;
    EXPECT_FALSE(c == c);
}

// Changing the duplicate leaves the original's components as they were.
TEST(Color, DupIsACopy) {
    Color c(0.1, 0.2, 0.3, 0.4);
    Color d = c.dup();
    d.set(0.9);
    expectStored(c, 0.1, 0.2, 0.3, 0.4);
}

}  // namespace
