/*
 * Tests Range, the interval built from comparison chains such as 1 <= r <= 3, and Range_acc, the
 * value a comparison with the number on the left yields so that a second comparison can finish the
 * chain. Each end records whether it holds a value or is an absent MIN or MAX, and whether it is
 * inclusive; an absent end stores 0 but excludes nothing. The tests check which end each form sets
 * and clears, what includes admits, the whole-number ends int_floor and int_ceil derive with
 * optional clamping, and that reading an absent end throws its marker.
 */
#include "Range.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

using Fovix::Range;
using Fovix::Range_acc;

namespace {

// Expected contents of one end: its kind, its closedness and its stored value.
struct End {
    Range::_MINMAX kind;
    Range::_CLOSEDNESS closedness;
    double value;
};

void expectEnd(const Range::_RANGE& end, End expected) {
    EXPECT_EQ(end.kind, expected.kind);
    EXPECT_EQ(end.closedness, expected.closedness);
    EXPECT_EQ(end.value, expected.value);
}

// An absent end is inclusive and stores 0, which is what a one-sided form leaves on the other
// side.
const End absentLower{Range::MIN, Range::INCLUSIVE, 0};
const End absentUpper{Range::MAX, Range::INCLUSIVE, 0};

// One comparison form, applied to a range that held something else before.
struct Form {
    const char* name;
    std::function<void(Range&)> apply;
    End lower;
    End upper;
};

// Lets gtest print a case by its name instead of dumping the std::function.
void PrintTo(const Form& form, std::ostream* os) { *os << form.name; }

class RangeForm : public ::testing::TestWithParam<Form> {};

TEST_P(RangeForm, SetsBothEnds) {
    Range r;
    // The range starts as [10, 20], so each form must overwrite or clear both ends to pass.
    10 <= r <= 20;
    GetParam().apply(r);
    expectEnd(r.lower, GetParam().lower);
    expectEnd(r.upper, GetParam().upper);
}

const Form forms[] = {
    // range on the left: the other end is cleared
    {"r_lt_x", [](Range& r) { r < 5; }, absentLower, {Range::VALUE, Range::EXCLUSIVE, 5}},
    {"r_le_x", [](Range& r) { r <= 5; }, absentLower, {Range::VALUE, Range::INCLUSIVE, 5}},
    {"r_gt_x", [](Range& r) { r > 5; }, {Range::VALUE, Range::EXCLUSIVE, 5}, absentUpper},
    {"r_ge_x", [](Range& r) { r >= 5; }, {Range::VALUE, Range::INCLUSIVE, 5}, absentUpper},
    {"r_lt_m", [](Range& r) { r < Range::MAX; }, absentLower, {Range::MAX, Range::EXCLUSIVE, 0}},
    {"r_le_m", [](Range& r) { r <= Range::MAX; }, absentLower, {Range::MAX, Range::INCLUSIVE, 0}},
    {"r_gt_m", [](Range& r) { r > Range::MIN; }, {Range::MIN, Range::EXCLUSIVE, 0}, absentUpper},
    {"r_ge_m", [](Range& r) { r >= Range::MIN; }, {Range::MIN, Range::INCLUSIVE, 0}, absentUpper},
    // range on the right, one comparison
    {"x_lt_r", [](Range& r) { 5 < r; }, {Range::VALUE, Range::EXCLUSIVE, 5}, absentUpper},
    {"x_le_r", [](Range& r) { 5 <= r; }, {Range::VALUE, Range::INCLUSIVE, 5}, absentUpper},
    {"x_gt_r", [](Range& r) { 5 > r; }, absentLower, {Range::VALUE, Range::EXCLUSIVE, 5}},
    {"x_ge_r", [](Range& r) { 5 >= r; }, absentLower, {Range::VALUE, Range::INCLUSIVE, 5}},
    {"m_lt_r", [](Range& r) { Range::MIN < r; }, {Range::MIN, Range::EXCLUSIVE, 0}, absentUpper},
    {"m_le_r", [](Range& r) { Range::MIN <= r; }, {Range::MIN, Range::INCLUSIVE, 0}, absentUpper},
    {"m_gt_r", [](Range& r) { Range::MAX > r; }, absentLower, {Range::MAX, Range::EXCLUSIVE, 0}},
    {"m_ge_r", [](Range& r) { Range::MAX >= r; }, absentLower, {Range::MAX, Range::INCLUSIVE, 0}},
    // whole chains, from either end, in every mix
    {"lt_lt",
     [](Range& r) { 1 < r < 3; },
     {Range::VALUE, Range::EXCLUSIVE, 1},
     {Range::VALUE, Range::EXCLUSIVE, 3}},
    {"lt_le",
     [](Range& r) { 1 < r <= 3; },
     {Range::VALUE, Range::EXCLUSIVE, 1},
     {Range::VALUE, Range::INCLUSIVE, 3}},
    {"le_lt",
     [](Range& r) { 1 <= r < 3; },
     {Range::VALUE, Range::INCLUSIVE, 1},
     {Range::VALUE, Range::EXCLUSIVE, 3}},
    {"le_le",
     [](Range& r) { 1 <= r <= 3; },
     {Range::VALUE, Range::INCLUSIVE, 1},
     {Range::VALUE, Range::INCLUSIVE, 3}},
    {"gt_gt",
     [](Range& r) { 3 > r > 1; },
     {Range::VALUE, Range::EXCLUSIVE, 1},
     {Range::VALUE, Range::EXCLUSIVE, 3}},
    {"ge_gt",
     [](Range& r) { 3 >= r > 1; },
     {Range::VALUE, Range::EXCLUSIVE, 1},
     {Range::VALUE, Range::INCLUSIVE, 3}},
    {"gt_ge",
     [](Range& r) { 3 > r >= 1; },
     {Range::VALUE, Range::INCLUSIVE, 1},
     {Range::VALUE, Range::EXCLUSIVE, 3}},
    {"ge_ge",
     [](Range& r) { 3 >= r >= 1; },
     {Range::VALUE, Range::INCLUSIVE, 1},
     {Range::VALUE, Range::INCLUSIVE, 3}},
    {"m_le_r_le_m",
     [](Range& r) { Range::MIN <= r <= Range::MAX; },
     {Range::MIN, Range::INCLUSIVE, 0},
     {Range::MAX, Range::INCLUSIVE, 0}},
    {"x_lt_r_le_m",
     [](Range& r) { 2 < r <= Range::MAX; },
     {Range::VALUE, Range::EXCLUSIVE, 2},
     {Range::MAX, Range::INCLUSIVE, 0}},
    {"m_ge_r_gt_x",
     [](Range& r) { Range::MAX >= r > 2; },
     {Range::VALUE, Range::EXCLUSIVE, 2},
     {Range::MAX, Range::INCLUSIVE, 0}},
    {"x_ge_r_ge_m",
     [](Range& r) { 4 >= r >= Range::MIN; },
     {Range::MIN, Range::INCLUSIVE, 0},
     {Range::VALUE, Range::INCLUSIVE, 4}},
    {"x_gt_r_lt_m",
     [](Range& r) { 4 > r > Range::MIN; },
     {Range::MIN, Range::EXCLUSIVE, 0},
     {Range::VALUE, Range::EXCLUSIVE, 4}},
    // a mixed-up chain sets whatever end each comparison names
    {"lt_gt", [](Range& r) { 1 < r > 3; }, {Range::VALUE, Range::EXCLUSIVE, 3}, absentUpper},
};

// The case names double as test names, so they must stay unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(AllForms, RangeForm, ::testing::ValuesIn(forms),
                         [](const ::testing::TestParamInfo<Form>& info) { return info.param.name; });

TEST(Range, ChainYieldsTheVariableItself) {
    Range r;
    // Both a full chain and a member comparison return a reference to r itself, not a copy.
    Range& result = (1 <= r <= 3);
    EXPECT_EQ(&result, &r);
    Range& member = (r < 5);
    EXPECT_EQ(&member, &r);
}

TEST(Range, AccumulatorCopiesTheOneSidedRangeAndTargetsTheVariable) {
    Range r;
    // 2 <= r yields an accumulator holding the inclusive lower end 2 and a pointer to r.
    Range_acc acc = (2 <= r);
    EXPECT_EQ(acc.target, &r);
    expectEnd(acc.lower, {Range::VALUE, Range::INCLUSIVE, 2});
    expectEnd(acc.upper, absentUpper);
    EXPECT_TRUE(acc.includes(1e9));
    EXPECT_FALSE(acc.includes(1.5));

    // Completing the chain sets the variable, not the accumulator's copy.
    acc < 7;
    expectEnd(r.upper, {Range::VALUE, Range::EXCLUSIVE, 7});
    expectEnd(acc.upper, absentUpper);
}

TEST(Range, OneSidedChainIsARangeValue) {
    Range r;
    // A one-sided chain converts to a Range whose other end is absent, so it admits arbitrarily
    // large values.
    const Range copy = (3 <= r);
    EXPECT_TRUE(copy.includes(3));
    EXPECT_TRUE(copy.includes(1e12));
    EXPECT_FALSE(copy.includes(2.999));
}

TEST(Range, IncludesHonoursClosedness) {
    Range r;
    1 <= r <= 3;
    EXPECT_TRUE(r.includes(1));
    EXPECT_TRUE(r.includes(3));
    EXPECT_FALSE(r.includes(0.999));
    EXPECT_FALSE(r.includes(3.001));

    // Chaining the same range again replaces both ends.
    1 < r < 3;
    EXPECT_FALSE(r.includes(1));
    EXPECT_FALSE(r.includes(3));
    EXPECT_TRUE(r.includes(2));

    r < 5;
    EXPECT_TRUE(r.includes(-1e9));
    EXPECT_TRUE(r.includes(4.5));
    EXPECT_FALSE(r.includes(5));
}

TEST(Range, MemberComparisonClearsTheOtherEnd) {
    Range r;
    1 <= r <= 3;
    // r > 2 sets an exclusive lower end of 2 and clears the upper 3, so 1e9 is admitted.
    r > 2;
    EXPECT_FALSE(r.includes(2));
    EXPECT_TRUE(r.includes(2.5));
    EXPECT_TRUE(r.includes(1e9));
}

TEST(Range, ChainFromTheLargeEndEqualsChainFromTheSmallEnd) {
    Range a, b;
    // Both chains describe (1, 3] and must agree on every probe, including both ends.
    3 >= a > 1;
    1 < b <= 3;
    for (double x : {0.5, 1.0, 1.5, 3.0, 3.5})
        EXPECT_EQ(a.includes(x), b.includes(x)) << x;
}

TEST(Range, CrossedRangeIncludesNothingAndRaisesNothing) {
    Range r;
    // A lower end above the upper is accepted silently; the resulting range admits no value.
    EXPECT_NO_THROW(5 < r < 2);
    for (double x : {-1e9, 1.0, 2.0, 3.0, 5.0, 6.0, 1e9})
        EXPECT_FALSE(r.includes(x)) << x;
}

TEST(Range, AbsentEndsExcludeNothingEvenInMarkedForm) {
    Range r;
    // Even marked exclusive, absent ends bound nothing, so -1e300 and 1e300 are admitted.
    Range::MIN < r < Range::MAX;
    EXPECT_TRUE(r.includes(0));
    EXPECT_TRUE(r.includes(-1e300));
    EXPECT_TRUE(r.includes(1e300));
}

TEST(Range, DefaultRangeIsTheOpenIntervalTwoToThree) {
    // A default Range is open (2, 3), so it admits no whole number.
    const Range r;
    expectEnd(r.lower, {Range::VALUE, Range::EXCLUSIVE, 2.0});
    expectEnd(r.upper, {Range::VALUE, Range::EXCLUSIVE, 3.0});
    EXPECT_TRUE(r.includes(2.5));
    EXPECT_FALSE(r.includes(2.0));
}

struct IntEnds {
    const char* name;
    std::function<void(Range&)> apply;
    int floor;
    int ceil;
};

void PrintTo(const IntEnds& ends, std::ostream* os) { *os << ends.name; }

class RangeIntEnds : public ::testing::TestWithParam<IntEnds> {};

TEST_P(RangeIntEnds, AreTheAdmittedWholeNumbers) {
    Range r;
    GetParam().apply(r);
    EXPECT_EQ(r.int_floor(), GetParam().floor);
    EXPECT_EQ(r.int_ceil(), GetParam().ceil);
}

// Exclusive and fractional ends move inward to whole numbers: 1 < r < 3 gives 2 and 2, and
// 1.2..3.7 gives 2 and 3. An absent end counts as its stored 0, an exclusive one as the next whole
// number above 0, so 1, and values beyond int are held at INT_MIN and INT_MAX.
const IntEnds intEnds[] = {
    {"inclusive", [](Range& r) { 1 <= r <= 3; }, 1, 3},
    {"exclusive", [](Range& r) { 1 < r < 3; }, 2, 2},
    {"fractional_inclusive", [](Range& r) { 1.2 <= r <= 3.7; }, 2, 3},
    {"fractional_exclusive", [](Range& r) { 1.2 < r < 3.7; }, 2, 3},
    {"negative", [](Range& r) { -2.5 < r < -1; }, -2, -2},
    {"absent_ends_count_as_zero", [](Range& r) { Range::MIN <= r <= Range::MAX; }, 0, 0},
    {"absent_exclusive_lower_reads_stored_zero", [](Range& r) { Range::MIN < r; }, 1, 0},
    {"huge_values_are_held_at_int_limits", [](Range& r) { -1e300 <= r <= 1e300; }, INT_MIN, INT_MAX},
};

INSTANTIATE_TEST_SUITE_P(Cases, RangeIntEnds, ::testing::ValuesIn(intEnds),
                         [](const ::testing::TestParamInfo<IntEnds>& info) { return info.param.name; });

// int_floor(k) raises the floor to at least k and int_ceil(k) lowers the ceiling to at most k, and
// an absent end gives k itself.
TEST(Range, ClampedIntEnds) {
    Range r;
    r <= 3;  // no lower end
    // With no lower end, the clamped floor is the bound 1 while the unclamped floor is the stored
    // 0.
    EXPECT_EQ(r.int_floor(1), 1);
    EXPECT_EQ(r.int_floor(), 0);

    r >= 4;  // no upper end
    EXPECT_EQ(r.int_ceil(10), 10);

    0 <= r <= 20;
    EXPECT_EQ(r.int_floor(1), 1);
    EXPECT_EQ(r.int_ceil(10), 10);

    // 2 < r < 8 lies inside [1, 10], so the clamps leave 3 and 7 as they are.
    2 < r < 8;
    EXPECT_EQ(r.int_floor(1), 3);
    EXPECT_EQ(r.int_ceil(10), 7);

    1e300 <= r <= 1e300;
    // 1e300 is held at INT_MAX, which already exceeds 1 and stays; the ceiling, also above 10, is
    // lowered to 10.
    EXPECT_EQ(r.int_floor(1), INT_MAX);
    EXPECT_EQ(r.int_ceil(10), 10);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    nan <= r <= nan;  // a NaN end excludes nothing, like an absent one
    EXPECT_EQ(r.int_floor(1), 1);
    EXPECT_EQ(r.int_ceil(10), 10);
}

TEST(Range, ReadingAnAbsentEndThrowsItsMarker) {
    Range r;
    1 <= r;
    // A value end converts to its number; converting an absent end throws its _MINMAX marker
    // instead, MAX for the upper and MIN for the lower.
    EXPECT_EQ(static_cast<double>(r.lower), 1.0);
    try {
        static_cast<void>(static_cast<double>(r.upper));
        FAIL() << "no error";
    } catch (Range::_MINMAX marker) {
        EXPECT_EQ(marker, Range::MAX);
    }

    r <= 1;
    try {
        static_cast<void>(static_cast<double>(r.lower));
        FAIL() << "no error";
    } catch (Range::_MINMAX marker) {
        EXPECT_EQ(marker, Range::MIN);
    }
}

}  // namespace
