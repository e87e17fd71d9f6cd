// The calibration state machine with no canvas at all: the display refuses
// every hardware calibration, so the calibration falls back to software.
// Calibration is process-wide, so the tests run in this order and each starts
// from the state the previous one left.
#include "Color.h"
#include "Exception.h"
#include "TableCalibrationLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using Fovix::Color;
using Fovix::Exception;

namespace {

// Turns strict matching on for one scope and off again, even when an assertion leaves the scope
// early.
struct StrictMatch {
    StrictMatch() { Color::strict_match = true; }
    ~StrictMatch() { Color::strict_match = false; }
};

// Only Fovix::Exception is caught; any other exception propagates and fails the test. FAIL returns
// from this helper, so a call that does not throw is reported.
void expectApiError(const std::function<void()>& call, const char* message) {
    try {
        call();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.type, typeid(Color));
        EXPECT_EQ(e.title, "API ERROR");
        EXPECT_EQ(e.message, message);
    }
}

const char* const refused = "Failed to set color calibration table for the video renderer.";
const char* const unmatched =
    "Failed to set color calibration table because table sizes were unmatched between R/G/B tables.";
const char* const empty = "Failed to set color calibration table because a table had no entries.";

// Two samples, 0 and 1. Resampled to 256 entries this becomes a linear table, entry i = i / 255.
const std::vector<double> identity{0, 1};

// Besides the mode, checks the set_ and get_ function pointers through which every Color converts
// its values.
void expectSoftwareValueMode() {
    EXPECT_EQ(Color::getCalibrationMode(), Color::SOFTWARE_GAMMA_VALUE);
    EXPECT_EQ(Color::set_, &Color::set_correct_value);
    EXPECT_EQ(Color::get_, &Color::get_restore_gamma);
}

void expectSoftwareTableMode() {
    EXPECT_EQ(Color::getCalibrationMode(), Color::SOFTWARE_GAMMA_TABLE);
    EXPECT_EQ(Color::set_, &Color::set_correct_table);
    EXPECT_EQ(Color::get_, &Color::get_restore_table);
}

// The strict refusal leaves no calibration: set_direct and get_direct stay in place, so 0.5 is
// stored as 0.5.
TEST(ColorCalibration, StrictRefusalLeavesNoCalibration) {
    StrictMatch strict;
    expectApiError([] { Color::setGammaValue(2.2, 2.2, 2.2); }, refused);
    EXPECT_EQ(Color::getCalibrationMode(), Color::NO_CALIBRATION);
    EXPECT_EQ(Color::set_, &Color::set_direct);
    EXPECT_EQ(Color::get_, &Color::get_direct);
    EXPECT_EQ(Color(0.5).r, 0.5);
    EXPECT_EQ(Color::gray.r, 0.5);
}

// Gamma 2 stores 0.25^(1/2) = 0.5, and getR undoes it: 0.5² = 0.25.
TEST(ColorCalibration, SoftwareGammaTwo) {
    const Color before(0.25);
    Color::setGammaValue(2.0, 2.0, 2.0);
    expectSoftwareValueMode();
    const Color c(0.25);
    EXPECT_EQ(c.r, 0.5);
    EXPECT_EQ(c.g, 0.5);
    EXPECT_EQ(c.b, 0.5);
    EXPECT_EQ(c.a, 1);
    EXPECT_EQ(c.getR(), 0.25);
    // colours built before keep their stored components
    EXPECT_EQ(before.r, 0.25);
}

// Per channel: 0.0625^(1/1) = 0.0625, 0.0625^(1/2) = 0.25 and 0.0625^(1/4) = 0.5; alpha is stored
// as given.
TEST(ColorCalibration, SoftwareGammaPerChannelAndAlphaUntouched) {
    Color::setGammaValue(1.0, 2.0, 4.0);
    const Color c(0.0625, 0.0625, 0.0625, 0.0625);
    EXPECT_EQ(c.r, 0.0625);
    EXPECT_EQ(c.g, 0.25);
    EXPECT_EQ(c.b, 0.5);
    EXPECT_EQ(c.a, 0.0625);
    double r, g, b, a;
    c.get(r, g, b, a);
    EXPECT_DOUBLE_EQ(r, 0.0625);
    EXPECT_DOUBLE_EQ(g, 0.0625);
    EXPECT_DOUBLE_EQ(b, 0.0625);
    EXPECT_EQ(a, 0.0625);
}

// gray is rebuilt with the new gamma, 0.5^(1/2.2) ≈ 0.72974, so a colour holding a raw 0.5 no
// longer equals it.
TEST(ColorCalibration, SoftwareGammaTwoPointTwoReSetsGray) {
    Color::setGammaValue(2.2, 2.2, 2.2);
    expectSoftwareValueMode();
    const double expected = std::pow(0.5, 1 / 2.2);
    EXPECT_NEAR(expected, 0.72974, 1e-5);
    EXPECT_EQ(Color::gray.r, expected);
    EXPECT_EQ(Color::gray.g, expected);
    EXPECT_EQ(Color::gray.b, expected);
    EXPECT_EQ(Color::gray.a, 1);
    EXPECT_EQ(Color(0.5).r, expected);
    Color raw;
    raw.r = raw.g = raw.b = 0.5;
    EXPECT_FALSE(raw == Color::gray);
    // the other named colours are unchanged
    EXPECT_EQ(Color::white.r, 1);
    EXPECT_EQ(Color::black.r, 0);
}

TEST(ColorCalibration, SoftwareGammaLimitsInputsAsWithoutCalibration) {
    EXPECT_EQ(Color(-0.5).r, 0);
    EXPECT_EQ(Color(1.5).r, 1);
    StrictMatch strict;
    try {
        Color c(0.5, -0.5, 0.5, 1);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.title, "STRICT MATCH FAILED");
        EXPECT_EQ(e.message, "Argument was under 0.0 .");
    }
}

// Releasing forced software tries the display again; it refuses, so the mode stays software with
// the 2.2 gamma left by the tests above.
TEST(ColorCalibration, ReleasingForcedSoftwareRetriesTheRefusingDisplay) {
    Color::forceSoftwareCalibration(true);
    expectSoftwareValueMode();
    Color::forceSoftwareCalibration(false);
    expectSoftwareValueMode();
    EXPECT_EQ(Color(0.5).r, std::pow(0.5, 1 / 2.2));
}

// Under strict matching the refusal throws after the gamma values are stored. Reading back already
// uses 1.8, giving (0.5^(1/2.2))^1.8, while storing still uses 2.2 until forcing is released; then
// 0.5 is stored as 0.5^(1/1.8).
TEST(ColorCalibration, ForcedSoftwareUnderStrictMatchRaises) {
    Color::forceSoftwareCalibration(true);
    {
        StrictMatch strict;
        expectApiError([] { Color::setGammaValue(1.8, 1.8, 1.8); }, refused);
    }
    // mode and conversions are as they were, the gamma values already replaced
    expectSoftwareValueMode();
    EXPECT_EQ(Color(0.5).r, std::pow(0.5, 1 / 2.2));
    EXPECT_DOUBLE_EQ(Color(0.5).getR(), std::pow(std::pow(0.5, 1 / 2.2), 1.8));

    Color::forceSoftwareCalibration(false);
    expectSoftwareValueMode();
    EXPECT_EQ(Color(0.5).r, std::pow(0.5, 1 / 1.8));
}

// Each empty input is refused before anything changes: an empty vector, a count of 0, or a null
// pointer. The interpolation helper also leaves its output table untouched when given no samples.
TEST(ColorCalibration, EmptyTablesAreRefusedAndChangeNothing) {
    Color::setGammaValue(2.2, 2.2, 2.2);
    expectApiError([] { Color::setGammaTable(identity, identity, std::vector<double>{}); }, empty);
    expectApiError([] { Color::setGammaTable(std::vector<double>{}, identity, identity); }, empty);
    const double samples[] = {0, 1};
    expectApiError([&] { Color::setGammaTable(samples, samples, samples, 0); }, empty);
    expectApiError([&] { Color::setGammaTable(samples, nullptr, samples, 2); }, empty);
    expectSoftwareValueMode();
    EXPECT_EQ(Color(0.5).r, std::pow(0.5, 1 / 2.2));
    std::vector<double> table{0.25};
    expectApiError([&] { Color::interpolateDiscreteSamplesInLinearFunction({}, table); }, empty);
    EXPECT_EQ(table, std::vector<double>{0.25});
}

// Sizes of 10 and 11 are refused only under strict matching; without it, the later test resamples
// each channel on its own.
TEST(ColorCalibration, StrictMatchRefusesUnmatchedTableSizes) {
    StrictMatch strict;
    const std::vector<double> ten(10, 0.5), eleven(11, 0.5);
    expectApiError([&] { Color::setGammaTable(ten, ten, eleven); }, unmatched);
    expectApiError([&] { Color::setGammaTable(ten, eleven, ten); }, unmatched);
    expectSoftwareValueMode();
}

// 0.5 × 255 = 127.5 selects entry 128, so 128/255 ≈ 0.50196 is stored. getR finds that key in the
// table and returns its level, 128/255.
TEST(ColorCalibration, IdentityTableInSoftware) {
    Color::setGammaTable(identity, identity, identity);
    expectSoftwareTableMode();
    const Color c(0.5);
    EXPECT_EQ(c.r, 128.0 / 255);
    EXPECT_NEAR(c.r, 0.50196, 1e-5);
    EXPECT_EQ(c.getR(), 128.0 / 255);
    EXPECT_EQ(c.getG(), 128.0 / 255);
    EXPECT_EQ(c.getB(), 128.0 / 255);
    EXPECT_EQ(c.a, 1);
    // gray is not re-set by table calibration
    EXPECT_EQ(Color::gray.r, std::pow(0.5, 1 / 2.2));
}

// Inputs are limited, then looked up: 1.7 → 1 → 0.9, −3 → 0 → 0.2, 2 → 1 → 0.7. Alpha passes
// through as 0.5.
TEST(ColorCalibration, TableEndsAndLimitedComponents) {
    const std::vector<double> r{0.1, 0.9}, g{0.2, 0.8}, b{0.3, 0.7};
    Color::setGammaTable(r, g, b);
    const Color top(1.0), bottom(0.0), over(1.7, -3, 2, 0.5);
    EXPECT_EQ(top.r, 0.9);
    EXPECT_EQ(top.g, 0.8);
    EXPECT_EQ(top.b, 0.7);
    EXPECT_EQ(bottom.r, 0.1);
    EXPECT_EQ(bottom.g, 0.2);
    EXPECT_EQ(bottom.b, 0.3);
    EXPECT_EQ(over.r, 0.9);
    EXPECT_EQ(over.g, 0.2);
    EXPECT_EQ(over.b, 0.7);
    EXPECT_EQ(over.a, 0.5);
    EXPECT_EQ(top.getR(), 1.0);
    EXPECT_EQ(bottom.getB(), 0.0);
}

// Entry i sits at sample position i/255 × 2; for entry 127 that is 0.99608, between samples 0 and
// 0.5, which gives 0.49804.
TEST(ColorCalibration, ResamplingInterpolatesLinearly) {
    const std::vector<double> samples{0, 0.5, 1};
    Color::setGammaTable(samples, samples, samples);
    std::vector<double> table;
    Color::interpolateDiscreteSamplesInLinearFunction(samples, table);
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 1);
    EXPECT_NEAR(table[127], 0.49804, 1e-5);
    EXPECT_DOUBLE_EQ(table[127], 0.5 * (127.0 / 255 * 2));
    EXPECT_EQ(Color(127.0 / 255).r, table[127]);
}

// A 256-sample input is copied and limited: −0.1 becomes 0 and 1.1 becomes 1. A 300-sample input
// is cut to its first 256 samples, so entry 255 is 255/299.
TEST(ColorCalibration, LongTablesAreCopiedLimitedAndCut) {
    std::vector<double> exact(256), longer(300);
    for (int i = 0; i < 256; ++i)
        exact[i] = i / 255.0 * 1.2 - 0.1;
    for (int i = 0; i < 300; ++i)
        longer[i] = i / 299.0;
    std::vector<double> table;
    Color::interpolateDiscreteSamplesInLinearFunction(exact, table);
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[100], exact[100]);
    EXPECT_EQ(table[255], 1);
    Color::interpolateDiscreteSamplesInLinearFunction(longer, table);
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ(table[255], longer[255]);
}

// A linear ten-sample table resamples to the identity. For blue, entry 128 sits at position p =
// 128/255 × 10 ≈ 5.0196, between samples 5 (0.25) and 6 (0.36).
TEST(ColorCalibration, TablesOfDifferentSizesAreResampledSeparately) {
    std::vector<double> ten(10), eleven(11);
    for (int i = 0; i < 10; ++i)
        ten[i] = i / 9.0;
    for (int i = 0; i < 11; ++i)
        eleven[i] = (i / 10.0) * (i / 10.0);
    Color::setGammaTable(ten, ten, eleven);
    expectSoftwareTableMode();
    const Color c(0.5);  // entry 128: position 128 / 255 of the samples
    EXPECT_NEAR(c.r, 128.0 / 255, 1e-12);
    const double p = 128.0 / 255 * 10;
    const double expected = (1 - (p - 5)) * 0.25 + (p - 5) * 0.36;
    EXPECT_NEAR(c.b, expected, 1e-12);
}

// 0.31 × 255 = 79.05, so the nearest key is entry 79. Values beyond either end answer the end
// levels 1 and 0.
TEST(ColorCalibration, ReadingBackAStoredValueThatIsNoKeyAnswersTheNearestKey) {
    Color::setGammaTable(identity, identity, identity);
    Color c;
    c.r = 0.31;       // nearest entry 79 / 255
    c.g = 0.5 / 255;  // halfway between entries 0 and 1: the lower one
    c.b = 2.0;        // beyond the last entry
    EXPECT_DOUBLE_EQ(c.getR(), 79.0 / 255);
    EXPECT_EQ(c.getG(), 0.0);
    EXPECT_EQ(c.getB(), 1.0);
    c.b = -1.0;  // before the first entry
    EXPECT_EQ(c.getB(), 0.0);
}

// The positions of entries 0..127 are at most 1, so each of them interpolates to 0. Color(0.3)
// uses one of these entries and stores 0, and 0 reads back as the level of the first entry that
// had it.
TEST(ColorCalibration, RepeatedKeysAnswerTheFirstInsertedLevel) {
    // entries 0..127 are all 0: the device value 0 reads back as level 0
    std::vector<double> flat{0, 0, 1};
    Color::setGammaTable(flat, flat, flat);
    EXPECT_EQ(Color(0.3).r, 0.0);
    EXPECT_EQ(Color(0.3).getR(), 0.0);
}

// Forcing keeps the table mode. A value calibration switches to value mode, and setting the same
// table again before release brings back the same stored components.
TEST(ColorCalibration, ForcingKeepsSoftwareTableAndReleasingReappliesTheSameTables) {
    Color::setGammaTable(identity, identity, identity);
    const Color before(0.5);
    Color::forceSoftwareCalibration(true);
    expectSoftwareTableMode();
    Color::setGammaValue(2.0, 2.0, 2.0);
    expectSoftwareValueMode();
    Color::setGammaTable(identity, identity, identity);
    Color::forceSoftwareCalibration(false);
    expectSoftwareTableMode();
    EXPECT_TRUE(Color(0.5) == before);
}

// A measured table of byte levels: entry i is round(i * i / 255) / 255, every
// entry a key that the identity table also has.
std::vector<double> squaredBytes() {
    // Example: for i = 128, 128 × 128 / 255 = 64.25 rounds to 64, so the entry is 64/255.
    std::vector<double> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = std::round(i * i / 255.0) / 255;
    return table;
}

// Entry 128 of the squares is 64/255. getR answers 128/255 from the new table alone, not 64/255
// from the identity's inverse entries. After a value calibration and a return to the identity,
// 64/255 reads as itself again.
TEST(ColorCalibration, ANewTableCalibrationAloneAnswersReadBack) {
    Color::setGammaTable(identity, identity, identity);
    const std::vector<double> squares = squaredBytes();
    Color::setGammaTable(squares, squares, squares);
    expectSoftwareTableMode();
    const Color c(0.5);
    EXPECT_EQ(c.r, 64.0 / 255);  // entry 128
    // the identity's entry for the key 64 / 255 (level 0.251) no longer answers
    EXPECT_EQ(c.getR(), 128.0 / 255);
    EXPECT_EQ(c.getG(), 128.0 / 255);
    EXPECT_EQ(c.getB(), 128.0 / 255);
    // through a value calibration and back to the identity: its own levels again
    Color::setGammaValue(2.0, 2.0, 2.0);
    EXPECT_DOUBLE_EQ(Color(0.25).getR(), 0.25);
    Color::setGammaTable(identity, identity, identity);
    Color stored;
    stored.r = 64.0 / 255;
    EXPECT_EQ(stored.getR(), 64.0 / 255);
}

// The baseline is taken after one calibration, so that calibration's allocations count as steady
// state. 10 000 more must add less than 1 MiB (1 << 20 bytes).
TEST(ColorCalibration, TenThousandTableCalibrationsKeepTheHeapFlat) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the heap in use is glibc's count (mallinfo2)";
#else
    FovixTest::calibrateWithMeasuredTable(0);
    const std::size_t before = FovixTest::heapInUse();
    for (int step = 1; step <= 10000; ++step)
        FovixTest::calibrateWithMeasuredTable(step);
    const std::size_t after = FovixTest::heapInUse();
    // One calibration holds about 50 kB; keeping every old inverse entry held
    // about 490 MB here.
    EXPECT_LT(after, before + (1u << 20)) << "heap grew by " << (after - before) << " bytes";
#endif
}

}  // namespace
