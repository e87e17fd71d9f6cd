// The variable monitor's list, look-up, settings and stepping, without a display.
#include "VariableMonitor.h"

#include "Canvas.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

using Fovix::Range;
using Fovix::VariableMonitor_Console;
using Fovix::VariableMonitor_Holder;
using Fovix::VariableMonitor_Value;

namespace {

// A holder of the program's own kind that only remembers what was asked of it.
class RecordingHolder : public VariableMonitor_Holder {
public:
    // Stores the pointer that address() hands back. The console matches lines by it, as the
    // null-address test shows: a holder made with nullptr is found at its position once the search
    // is forced.
    explicit RecordingHolder(void* address) : address_(address) {}
    void* address() override { return address_; }
    void draw(double, double, bool, int) override {}
    // Keeps only the last label passed in, so an empty label afterwards proves that no setter call
    // reached this holder.
    void setLabel(const std::string& label) override { this->label = label; }
    // Counts calls instead of keeping the range, because the tests only need to know whether and
    // how often a range arrived.
    void setRange(const Range&) override { ++ranges; }
    void setMajorStep(double step) override { major = step; }
    void setMinorStep(double step) override { minor = step; }
    void decrement(bool) override {}
    void increment(bool) override {}

    std::string label;
    int ranges = 0;
    // -1 marks "never set". The tests only pass steps of zero or more, so -1 still being there
    // shows the setter did not reach this holder.
    double major = -1;
    double minor = -1;

private:
    void* address_;
};

// Takes the raw pointer before the unique_ptr is moved into the console, so the test can still
// read what the holder recorded after giving up ownership.
RecordingHolder* appendRecording(void* address) {
    auto holder = std::make_unique<RecordingHolder>(address);
    RecordingHolder* seen = holder.get();
    VariableMonitor_Console::append(std::move(holder));
    return seen;
}

// dynamic_cast gives nullptr when line i is not a VariableMonitor_Value, for example a
// RecordingHolder. holder(i) also gives nullptr past the last line, as InitializeForgetsEveryLine
// expects.
VariableMonitor_Value* valueHolder(int i) {
    return dynamic_cast<VariableMonitor_Value*>(VariableMonitor_Console::holder(i));
}

// Calls find and answers what it threw: "bool false", or "returned N".
std::string findOutcome(void* address, bool force) {
    try {
        // Only a thrown bool is caught here. Any other exception from find leaves this helper and
        // fails the calling test.
        return "returned " + std::to_string(VariableMonitor_Console::find(address, force));
    } catch (bool thrown) {
        return thrown ? "bool true" : "bool false";
    }
}

// Takes a plain function pointer, so only capture-less lambdas convert to it. If the action throws
// something other than a Fovix::Exception, that escapes and gtest reports it as the failure.
void expectArgumentError(void (*action)(), const std::string& type, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (const Fovix::Exception& e) {
        EXPECT_EQ(e.to_s(), type + " [ARGUMENT ERROR] " + message);
    }
}

class VariableMonitorTest : public ::testing::Test {
protected:
    // The console's list is shared by every test through static calls. Clearing it before and
    // after each test means lines left by a failed test cannot reach the next one.
    void SetUp() override { VariableMonitor_Console::initialize(); }
    void TearDown() override { VariableMonitor_Console::initialize(); }
};

}  // namespace

TEST_F(VariableMonitorTest, FindReturnsThePositionOrThrowsFalse) {
    int a = 0, b = 0, c = 0;
    VariableMonitor_Console::append(a, "a");
    VariableMonitor_Console::append(b, "b");
    EXPECT_EQ(findOutcome(&a, false), "returned 0");
    EXPECT_EQ(findOutcome(&b, false), "returned 1");
    EXPECT_EQ(findOutcome(&c, false), "bool false");
    EXPECT_EQ(findOutcome(&c, true), "bool false");
}

TEST_F(VariableMonitorTest, ANullAddressIsSearchedForOnlyWhenForced) {
    int a = 0;
    VariableMonitor_Console::append(a, "a");
    appendRecording(nullptr);
    EXPECT_EQ(findOutcome(nullptr, false), "bool false");
    EXPECT_EQ(findOutcome(nullptr, true), "returned 1");
}

// Unknown and null addresses are ignored without throwing. Nothing is recorded on the known holder
// and no line is added, so the count stays 1.
TEST_F(VariableMonitorTest, SettersReachTheHolderAndIgnoreUnknownAddresses) {
    int known = 0, unknown = 0;
    RecordingHolder* holder = appendRecording(&known);

    VariableMonitor_Console::setLabel(&unknown, "x");
    VariableMonitor_Console::setRange(&unknown, VariableMonitor_Console::unlimited());
    VariableMonitor_Console::setMajorStep_double(&unknown, 5);
    VariableMonitor_Console::setMinorStep_double(&unknown, 5);
    VariableMonitor_Console::setLabel(nullptr, "x");
    EXPECT_EQ(holder->label, "");
    EXPECT_EQ(holder->ranges, 0);
    EXPECT_EQ(holder->major, -1);
    EXPECT_EQ(holder->minor, -1);
    EXPECT_EQ(VariableMonitor_Console::count(), 1);

    VariableMonitor_Console::setLabel(&known, "speed");
    VariableMonitor_Console::setRange(&known, VariableMonitor_Console::unlimited());
    VariableMonitor_Console::setMajorStep_double(&known, 5);
    VariableMonitor_Console::setMinorStep_double(&known, 0.5);
    EXPECT_EQ(holder->label, "speed");
    EXPECT_EQ(holder->ranges, 1);
    EXPECT_EQ(holder->major, 5);
    EXPECT_EQ(holder->minor, 0.5);
}

// The setters swallow only find's "not found"; what a holder throws passes.
TEST_F(VariableMonitorTest, SettersPassOnWhatAHolderThrows) {
    struct Refusing : RecordingHolder {
        using RecordingHolder::RecordingHolder;
        // Throws the same bool false that find uses for "not found". The setter still passes it
        // on, so the swallowing depends on where the throw comes from, not on its type or value.
        void setLabel(const std::string&) override { throw false; }
    };
    int v = 0;
    VariableMonitor_Console::append(std::make_unique<Refusing>(&v));
    EXPECT_THROW(VariableMonitor_Console::setLabel(&v, "x"), bool);
}

TEST_F(VariableMonitorTest, AppendingARegisteredVariableUpdatesItsLine) {
    int first = 0;
    double second = 0;
    Range r;
    VariableMonitor_Console::append(first, "first");
    VariableMonitor_Console::append(second, "second");
    VariableMonitor_Holder* before = VariableMonitor_Console::holder(0);
    // The chained comparison 1 <= r <= 3 is evaluated left to right and shapes r into the closed
    // range [1, 3]. That is why 3.5 is expected to fall outside it.
    VariableMonitor_Console::append(first, "renamed", 1 <= r <= 3, 2, 0.5);

    ASSERT_EQ(VariableMonitor_Console::count(), 2);
    EXPECT_EQ(VariableMonitor_Console::holder(0), before);  // the same holder, updated
    const VariableMonitor_Value* line = valueHolder(0);
    EXPECT_EQ(line->getLabel(), "renamed");
    EXPECT_TRUE(line->getRange().includes(1));
    EXPECT_TRUE(line->getRange().includes(3));
    EXPECT_FALSE(line->getRange().includes(3.5));
    EXPECT_EQ(line->getMajorStep(), 2);
    EXPECT_EQ(line->getMinorStep(), 0.5);
    EXPECT_EQ(valueHolder(1)->getLabel(), "second");
}

// Without a range, every line admits -DBL_MAX to DBL_MAX. An int line defaults to major 10 and
// minor 1, a double line to major 1 and minor 0.1. The bool line's steps are not checked here.
TEST_F(VariableMonitorTest, DefaultsAreEveryValueAndStepsByType) {
    int i = 0;
    double d = 0;
    bool b = false;
    VariableMonitor_Console::append(i, "i");
    VariableMonitor_Console::append(d, "d");
    VariableMonitor_Console::append(b, "b");
    for (int line = 0; line < 3; ++line) {
        EXPECT_TRUE(valueHolder(line)->getRange().includes(-DBL_MAX));
        EXPECT_TRUE(valueHolder(line)->getRange().includes(DBL_MAX));
    }
    EXPECT_EQ(valueHolder(0)->getMajorStep(), 10);
    EXPECT_EQ(valueHolder(0)->getMinorStep(), 1);
    EXPECT_EQ(valueHolder(1)->getMajorStep(), 1);
    EXPECT_EQ(valueHolder(1)->getMinorStep(), 0.1);
}

// Each refused append throws before changing anything: the label stays "v" and the major step
// stays 4. The message names VariableMonitor_Int, the int line's holder type. Unlike an unknown
// address, a bad step given to a known address throws.
TEST_F(VariableMonitorTest, RefusedStepsLeaveAnExistingRegistrationAsItWas) {
    int v = 0;
    VariableMonitor_Console::append(v, "v", VariableMonitor_Console::unlimited(), 4, 2);
    for (double bad : {-1.0, std::nan(""), HUGE_VAL}) {
        try {
            VariableMonitor_Console::append(v, "changed", VariableMonitor_Console::unlimited(), bad, 1);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const Fovix::Exception& e) {
            EXPECT_EQ(e.to_s(),
                      "Fovix::VariableMonitor_Int [ARGUMENT ERROR] step must be a finite number of zero or more.");
        }
    }
    EXPECT_EQ(VariableMonitor_Console::count(), 1);
    EXPECT_EQ(valueHolder(0)->getLabel(), "v");
    EXPECT_EQ(valueHolder(0)->getMajorStep(), 4);
    EXPECT_THROW(VariableMonitor_Console::setMinorStep_double(&v, -0.5), Fovix::Exception);
    EXPECT_EQ(valueHolder(0)->getMinorStep(), 2);
}

// A null holder is refused by the console itself, so no line is added.
TEST_F(VariableMonitorTest, ANullHolderIsRefused) {
    expectArgumentError([] { VariableMonitor_Console::append(nullptr); }, "Fovix::VariableMonitor_Console",
                        "holder must not be null.");
    EXPECT_EQ(VariableMonitor_Console::count(), 0);
}

// A RecordingHolder at &v replaces the int line instead of being added after it. Appending v again
// turns the line back into a value line, which valueHolder can cast.
TEST_F(VariableMonitorTest, AHolderOfTheProgramsOwnReplacesOneAtTheSameAddress) {
    int v = 0;
    VariableMonitor_Console::append(v, "v");
    RecordingHolder* own = appendRecording(&v);
    ASSERT_EQ(VariableMonitor_Console::count(), 1);
    EXPECT_EQ(VariableMonitor_Console::holder(0), own);
    VariableMonitor_Console::append(v, "back to an int line");
    ASSERT_EQ(VariableMonitor_Console::count(), 1);
    EXPECT_EQ(valueHolder(0)->getLabel(), "back to an int line");
}

TEST_F(VariableMonitorTest, InitializeForgetsEveryLine) {
    int a = 0, b = 0;
    VariableMonitor_Console::append(a, "a");
    VariableMonitor_Console::append(b, "b");
    VariableMonitor_Console::initialize();
    EXPECT_EQ(VariableMonitor_Console::count(), 0);
    EXPECT_EQ(VariableMonitor_Console::holder(0), nullptr);
    EXPECT_EQ(findOutcome(&a, false), "bool false");
    VariableMonitor_Console::setLabel(&a, "gone");  // ignored
    VariableMonitor_Console::append(b, "b again");
    EXPECT_EQ(VariableMonitor_Console::count(), 1);
    EXPECT_EQ(VariableMonitor_Console::getActive(), 0);
}

// Only the flag is read back, so this test needs no display.
TEST_F(VariableMonitorTest, SwitchDrawingOnlyStoresTheFlag) {
    VariableMonitor_Console::switchdrawing(true);
    EXPECT_TRUE(VariableMonitor_Console::isDrawingSwitchedOn());
    VariableMonitor_Console::switchdrawing(false);
    EXPECT_FALSE(VariableMonitor_Console::isDrawingSwitchedOn());
}

TEST_F(VariableMonitorTest, LabelsShowOnOneLineOfPrintableCharacters) {
    int v = 0;
    VariableMonitor_Console::append(v, "a\nb\tc\x7f\xc3\xa9");
    EXPECT_EQ(valueHolder(0)->getShownLabel(), "a?b?c???");
    EXPECT_EQ(valueHolder(0)->getLabel(), "a\nb\tc\x7f\xc3\xa9");
}

TEST_F(VariableMonitorTest, LongLabelsAreCutToTheLine) {
    int v = 0;
    // 'M' is 8 pixels wide plus a 1-pixel gap: 20 of them fit in 188 pixels.
    VariableMonitor_Console::append(v, std::string(30, 'M'));
    // A zero width for 'M' means the font width table is empty in this build, so no cut can be
    // measured.
    if (Fovix::font_minimum_proportion['M'] == 0)
        GTEST_SKIP() << "font widths not built in";
    // 20 'M's take 20 × 9 = 180 pixels. A 21st would need 189, which is more than the 188
    // available.
    EXPECT_EQ(valueHolder(0)->getShownLabel(), std::string(20, 'M'));
    VariableMonitor_Console::setLabel(&v, std::string(20, 'M') + "I");  // 'I' is 4 + 1: 185 pixels
    EXPECT_EQ(valueHolder(0)->getShownLabel(), std::string(20, 'M') + "I");
}

// ---- stepping ---------------------------------------------------------------------------

namespace {

// Chooses between calling increment and calling decrement on the holder.
enum Direction { up, down };

// One stepping case. name also becomes the gtest parameter name through the lambda in
// INSTANTIATE_TEST_SUITE_P, so each name must be unique and made only of letters and digits.
struct IntStep {
    const char* name;
    Range range;
    int start;
    Direction direction;
    bool shift;
    int expected;
};

// The result of the comparison expression is discarded. The operators change r itself, which is
// then returned. closedRange(0, 100) admits both 0 and 100.
Range closedRange(double low, double high) {
    Range r;
    low <= r <= high;
    return r;
}
// Strict comparisons leave both ends out. The stepping cases expect openRange(0, 100) to stop an
// int at 99 and at 1.
Range openRange(double low, double high) {
    Range r;
    low < r < high;
    return r;
}
// Sets only a lower end. The upper side stays open, so heldAtIntMax can only be stopped by the
// limits of int.
Range atLeast(double low) {
    Range r;
    r >= low;
    return r;
}
// Sets only an upper end. Given to a bool line, atMost(0.5) admits false (0) but not true (1).
Range atMost(double high) {
    Range r;
    r <= high;
    return r;
}

// Deriving from VariableMonitorTest gives each parameterised case the same reset of the console
// before and after it runs.
class IntStepping : public VariableMonitorTest, public ::testing::WithParamInterface<IntStep> {};

}  // namespace

// Every case registers major step 10 and minor step 1. shift picks the major step, so majorUp goes
// from 50 to 60.
TEST_P(IntStepping, MovesByTheChosenStepWithinTheRange) {
    const IntStep& s = GetParam();
    int v = s.start;
    VariableMonitor_Console::append(v, "v", s.range, 10, 1);
    VariableMonitor_Holder* h = VariableMonitor_Console::holder(0);
    if (s.direction == up)
        h->increment(s.shift);
    else
        h->decrement(s.shift);
    EXPECT_EQ(v, s.expected);
}

// How the cases work out: 95 + 10 = 105 is clamped to 100, or to 99 below an open 100. 3 + 10 = 13
// stops at 7, the largest int within 7.5. 500 − 1 = 499 comes back to 100. (1.2, 1.8) holds no int
// and (5, 2) is crossed, so 3 stays 3. INT_MAX − 3 + 10 is held at INT_MAX, and INT_MAX stays put
// under an upper end of 1e20.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntStepping,
    ::testing::Values(IntStep{"minorUp", closedRange(0, 100), 50, up, false, 51},
                      IntStep{"majorUp", closedRange(0, 100), 50, up, true, 60},
                      IntStep{"minorDown", closedRange(0, 100), 50, down, false, 49},
                      IntStep{"majorDown", closedRange(0, 100), 50, down, true, 40},
                      IntStep{"clampedAtInclusiveTop", closedRange(0, 100), 95, up, true, 100},
                      IntStep{"clampedAtInclusiveBottom", closedRange(0, 100), 5, down, true, 0},
                      IntStep{"clampedBelowExclusiveTop", openRange(0, 100), 95, up, true, 99},
                      IntStep{"clampedAboveExclusiveBottom", openRange(0, 100), 5, down, true, 1},
                      IntStep{"fractionalEnds", closedRange(0.5, 7.5), 3, up, true, 7},
                      IntStep{"outsideComesBackIn", closedRange(0, 100), 500, down, false, 100},
                      IntStep{"noWholeNumberAdmitted", openRange(1.2, 1.8), 3, down, false, 3},
                      IntStep{"crossedRange", closedRange(5, 2), 3, up, false, 3},
                      IntStep{"heldAtIntMax", atLeast(0), INT_MAX - 3, up, true, INT_MAX},
                      IntStep{"heldAtIntMin", atMost(0), INT_MIN + 3, down, true, INT_MIN},
                      IntStep{"upperEndBeyondInt", closedRange(0, 1e20), INT_MAX, up, false, INT_MAX}),
    [](const ::testing::TestParamInfo<IntStep>& info) { return std::string(info.param.name); });

// The steps are rounded to 3 and 0. So shift adds 3, and the minor step of 0.4 moves the value by
// 0.
TEST_F(VariableMonitorTest, IntStepsAreRoundedToWholeNumbers) {
    int v = 0;
    VariableMonitor_Console::append(v, "v", VariableMonitor_Console::unlimited(), 2.6, 0.4);
    VariableMonitor_Holder* h = VariableMonitor_Console::holder(0);
    h->increment(true);
    EXPECT_EQ(v, 3);
    h->increment(false);
    EXPECT_EQ(v, 3);
}

// The value goes 0.95 + 0.01 = 0.96, then 0.96 + 0.5 is cut to 1.0. Three major steps down give
// 0.5, 0.0, and 0.0 again. In the open range, 0.5 + 0.5 = 1.0 is outside, so the value stops one
// representable double below 1. Going down, it stops at the smallest positive double. The holder
// pointer h stays valid across setRange.
TEST_F(VariableMonitorTest, DoublesStopAtTheEndsOfTheirRange) {
    double v = 0.95;
    VariableMonitor_Console::append(v, "v", closedRange(0, 1), 0.5, 0.01);
    VariableMonitor_Holder* h = VariableMonitor_Console::holder(0);
    h->increment(false);
    EXPECT_DOUBLE_EQ(v, 0.96);
    h->increment(true);
    EXPECT_EQ(v, 1.0);
    h->decrement(true);
    h->decrement(true);
    h->decrement(true);
    EXPECT_EQ(v, 0.0);

    VariableMonitor_Console::setRange(&v, openRange(0, 1));
    h->increment(true);
    h->increment(true);
    EXPECT_LT(v, 1.0);
    EXPECT_EQ(v, std::nextafter(1.0, 0.0));  // the nearest value inside
    h->decrement(true);
    h->decrement(true);
    h->decrement(true);
    EXPECT_GT(v, 0.0);
    EXPECT_EQ(v, std::nextafter(0.0, 1.0));
}

// DBL_MAX + 1e308 would overflow to infinity, but the line keeps DBL_MAX. In the crossed range (5,
// 2), the value 3 lies outside, yet a step leaves it unchanged rather than moving it.
TEST_F(VariableMonitorTest, DoublesWithoutEndsStayFiniteAndCrossedRangesLeaveThemAlone) {
    double v = DBL_MAX;
    VariableMonitor_Console::append(v, "v", VariableMonitor_Console::unlimited(), 1e308, 1);
    VariableMonitor_Console::holder(0)->increment(true);
    EXPECT_EQ(v, DBL_MAX);
    VariableMonitor_Console::setRange(&v, closedRange(5, 2));
    v = 3;
    VariableMonitor_Console::holder(0)->increment(false);
    EXPECT_EQ(v, 3);
}

// A bool line steps to true or false. With atMost(0.5) only false is admitted, so increment has no
// effect. After the minor step is set to 0, only the shifted (major) step turns the value on.
TEST_F(VariableMonitorTest, BoolsTurnOnAndOffWhereTheRangeAllows) {
    bool v = false;
    VariableMonitor_Console::append(v, "v");
    VariableMonitor_Holder* h = VariableMonitor_Console::holder(0);
    h->increment(false);
    EXPECT_TRUE(v);
    h->increment(true);
    EXPECT_TRUE(v);
    h->decrement(true);
    EXPECT_FALSE(v);
    VariableMonitor_Console::setRange(&v, atMost(0.5));  // only false
    h->increment(false);
    EXPECT_FALSE(v);
    VariableMonitor_Console::setMinorStep_double(&v, 0);  // a zero step does nothing
    VariableMonitor_Console::setRange(&v, VariableMonitor_Console::unlimited());
    h->increment(false);
    EXPECT_FALSE(v);
    h->increment(true);
    EXPECT_TRUE(v);
}
