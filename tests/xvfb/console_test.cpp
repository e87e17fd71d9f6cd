// The variable monitor console on a real canvas (Xvfb, GLX) with arrow and
// shift keys injected through XTest and read by the input listener.
#include <gtest/gtest.h>

#include <fovix.h>

#include "AllocationCounter.h"
#include "DisplayProbe.h"  // after gtest: X11 defines macros such as None
#include "XTestHands.h"

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <thread>

using Fovix::Canvas;
using Fovix::Color;
using Fovix::Input;
using Fovix::Keyboard;
using Fovix::Range;
using Fovix::VariableMonitor_Console;
using FovixTest::eventually;
using FovixTest::glPixel;
using FovixTest::Hands;

namespace {

// Pixel colours as 0xRRGGBB. The canvas is cleared to `background`; the panel
// and the lines blend over it at alpha 0.5.
struct Rgb {
    int r, g, b;
};
const Rgb background{200, 100, 40};
const Rgb panel{100, 50, 20};        // black at 0.5 over the background
const Rgb lightText{178, 153, 138};  // white at 0.5 over the panel
const Rgb activeBand = lightText;    // the same white band over the panel
const Rgb darkText{89, 76, 69};      // black at 0.5 over the band

// Within one step of rounding per channel.
::testing::AssertionResult near(unsigned long pixel, Rgb expected) {
    const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    if (std::abs(r - expected.r) <= 1 && std::abs(g - expected.g) <= 1 && std::abs(b - expected.b) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "pixel 0x" << pixel << std::dec << " is not near ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

Range closed(double low, double high) {
    Range r;
    low <= r <= high;
    return r;
}

class ConsoleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Input::initialize();
        Input::startListener();
        canvas = new Canvas(Canvas::FULLSCREEN);
    }
    static void TearDownTestSuite() {
        delete canvas;
        canvas = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(hands.ready());
        ASSERT_TRUE(Input::runningInputListner);
        VariableMonitor_Console::initialize();
        settle();
        Input::refresh();
        clearCanvas();
    }

    void TearDown() override {
        for (KeySym symbol : {XK_Shift_L, XK_Up, XK_Down, XK_Left, XK_Right})
            hands.key(symbol, false);
        settle();
        Input::refresh();
        VariableMonitor_Console::initialize();
    }

    // Returns once the listener has taken every event sent so far (the events
    // of one connection arrive in order).
    void settle() {
        hands.key(XK_slash, true);
        ASSERT_TRUE(eventually([] { return Keyboard::get(Keyboard::slash, Keyboard::pressed); }));
        hands.key(XK_slash, false);
        ASSERT_TRUE(eventually([] { return !Keyboard::get(Keyboard::slash, Keyboard::pressed); }));
        Keyboard::get(Keyboard::slash, Keyboard::pushed);
        Keyboard::get(Keyboard::slash, Keyboard::released);
    }

    // Taps the keys (with shift held when asked), then runs one console frame.
    void frameAfter(std::initializer_list<KeySym> keys, bool shift = false) {
        if (shift)
            hands.key(XK_Shift_L, true);
        for (KeySym symbol : keys)
            hands.tap(symbol);
        settle();
        VariableMonitor_Console::process();
        if (shift) {
            hands.key(XK_Shift_L, false);
            settle();
        }
    }

    void clearCanvas() {
        canvas->clear(Color(background.r / 255.0, background.g / 255.0, background.b / 255.0, 1), Canvas::BACK);
    }

    unsigned long backPixel(int x, int y) {
        glFinish();
        return glPixel(GL_BACK, x, y, canvas->getHeight());
    }

    static Canvas* canvas;
    Hands hands;
};

Canvas* ConsoleTest::canvas = nullptr;

}  // namespace

TEST_F(ConsoleTest, WithoutHoldersTheArrowKeysStayForTheProgramAndNothingIsDrawn) {
    frameAfter({XK_Up, XK_Down, XK_Left, XK_Right});
    EXPECT_TRUE(Input::get(Keyboard::up, Keyboard::pushed));
    EXPECT_TRUE(Input::get(Keyboard::down, Keyboard::pushed));
    EXPECT_TRUE(Input::get(Keyboard::left, Keyboard::pushed));
    EXPECT_TRUE(Input::get(Keyboard::right, Keyboard::pushed));
    for (int x : {0, 100, 199})
        for (int y : {0, 1})
            EXPECT_TRUE(near(backPixel(x, y), background)) << x << ", " << y;
}

TEST_F(ConsoleTest, WithOneHolderUpAndDownKeepTheFirstLine) {
    int v = 0;
    VariableMonitor_Console::append(v, "v");
    frameAfter({XK_Up});
    EXPECT_EQ(VariableMonitor_Console::getActive(), 0);
    frameAfter({XK_Down});
    EXPECT_EQ(VariableMonitor_Console::getActive(), 0);
    EXPECT_FALSE(Input::get(Keyboard::up, Keyboard::pushed));  // consumed by the console
    EXPECT_FALSE(Input::get(Keyboard::down, Keyboard::pushed));
}

TEST_F(ConsoleTest, UpAndDownWrapAroundThreeLines) {
    int a = 0, b = 0, c = 0;
    VariableMonitor_Console::append(a, "a");
    VariableMonitor_Console::append(b, "b");
    VariableMonitor_Console::append(c, "c");
    frameAfter({XK_Up});
    EXPECT_EQ(VariableMonitor_Console::getActive(), 2);
    frameAfter({XK_Down});
    EXPECT_EQ(VariableMonitor_Console::getActive(), 0);
    frameAfter({XK_Down});
    frameAfter({XK_Down});
    EXPECT_EQ(VariableMonitor_Console::getActive(), 2);
    frameAfter({XK_Up});
    EXPECT_EQ(VariableMonitor_Console::getActive(), 1);
}

TEST_F(ConsoleTest, RightAndLeftStepTheSelectedLineOnly) {
    int a = 0, b = 0, c = 0;
    VariableMonitor_Console::append(a, "a");
    VariableMonitor_Console::append(b, "b");
    VariableMonitor_Console::append(c, "c");
    frameAfter({XK_Down});
    frameAfter({XK_Right});
    frameAfter({XK_Right});
    frameAfter({XK_Down});
    frameAfter({XK_Left});
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, -1);
    EXPECT_FALSE(Input::get(Keyboard::right, Keyboard::pushed));
    EXPECT_FALSE(Input::get(Keyboard::left, Keyboard::pushed));
}

struct StepCase {
    const char* name;
    KeySym key;
    bool shift;
    int expected;
};

class ConsoleStepTest : public ConsoleTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(ConsoleStepTest, ShiftSelectsTheMajorStep) {
    int v = 50;
    VariableMonitor_Console::append(v, "v", closed(0, 100), 10, 1);
    frameAfter({GetParam().key}, GetParam().shift);
    EXPECT_EQ(v, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ConsoleStepTest,
    ::testing::Values(StepCase{"rightMinor", XK_Right, false, 51}, StepCase{"rightMajor", XK_Right, true, 60},
                      StepCase{"leftMinor", XK_Left, false, 49}, StepCase{"leftMajor", XK_Left, true, 40}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, ValuesStopAtTheEndsOfTheirRange) {
    int v = 4;
    double d = 0.5;
    VariableMonitor_Console::append(v, "v", closed(0, 5), 10, 1);
    VariableMonitor_Console::append(d, "d", closed(0, 1), 0.3, 0.1);
    frameAfter({XK_Right}, true);
    EXPECT_EQ(v, 5);
    frameAfter({XK_Right});
    EXPECT_EQ(v, 5);
    frameAfter({XK_Left}, true);
    EXPECT_EQ(v, 0);
    frameAfter({XK_Down});
    frameAfter({XK_Right}, true);
    frameAfter({XK_Right}, true);
    EXPECT_EQ(d, 1.0);
    frameAfter({XK_Left}, true);
    EXPECT_DOUBLE_EQ(d, 0.7);
}

TEST_F(ConsoleTest, TheSelectedLineStaysInTheListAfterInitialize) {
    int a = 0, b = 0, c = 0;
    VariableMonitor_Console::append(a, "a");
    VariableMonitor_Console::append(b, "b");
    VariableMonitor_Console::append(c, "c");
    frameAfter({XK_Up});
    ASSERT_EQ(VariableMonitor_Console::getActive(), 2);
    VariableMonitor_Console::initialize();
    VariableMonitor_Console::process();  // an empty console still runs
    VariableMonitor_Console::append(b, "b");
    EXPECT_EQ(VariableMonitor_Console::getActive(), 0);
    frameAfter({XK_Right});
    EXPECT_EQ(b, 1);
}

// Three lines, the first selected: the panel covers (0, 0)-(199, 149) at alpha
// 0.5; the selected line is a white band at alpha 0.5 with dark text.
TEST_F(ConsoleTest, ThePanelIsATranslucentBandPerLineWithTheSelectedLineHighlighted) {
    int first = 8, second = 8;
    double third = 0.25;
    VariableMonitor_Console::append(first, "A");
    VariableMonitor_Console::append(second, "A");
    VariableMonitor_Console::append(third, "third");
    VariableMonitor_Console::process();

    // Edges of the panel and of the band.
    EXPECT_TRUE(near(backPixel(0, 0), activeBand));
    EXPECT_TRUE(near(backPixel(199, 49), activeBand));
    EXPECT_TRUE(near(backPixel(0, 50), panel));
    EXPECT_TRUE(near(backPixel(199, 149), panel));
    EXPECT_TRUE(near(backPixel(0, 149), panel));
    EXPECT_TRUE(near(backPixel(200, 0), background));
    EXPECT_TRUE(near(backPixel(200, 149), background));
    EXPECT_TRUE(near(backPixel(0, 150), background));
    EXPECT_TRUE(near(backPixel(199, 150), background));

    // The value 8 in the LCD font, its last cell ending at x = 194 with the
    // bottom segment on row 41 of the line: top and middle segments lit, the
    // space between them not.
    for (int line : {0, 1}) {
        const int top = 50 * line;
        const Rgb text = line == 0 ? darkText : lightText;
        const Rgb ground = line == 0 ? activeBand : panel;
        EXPECT_TRUE(near(backPixel(186, top + 25), text)) << "line " << line;
        EXPECT_TRUE(near(backPixel(186, top + 33), text)) << "line " << line;
        EXPECT_TRUE(near(backPixel(186, top + 29), ground)) << "line " << line;
        // The label "A" in the minimum font from x = 6, its cells' bottom on
        // row 16: the glyph's top row (78) lights columns 1-4.
        EXPECT_TRUE(near(backPixel(7, top + 10), text)) << "line " << line;
        EXPECT_TRUE(near(backPixel(10, top + 10), text)) << "line " << line;
        EXPECT_TRUE(near(backPixel(6, top + 10), ground)) << "line " << line;
        EXPECT_TRUE(near(backPixel(11, top + 10), ground)) << "line " << line;
    }
}

// A double in exponent form is not for the LCD font (it would show its 'e' as
// a dot): it is written in the minimum font on the value's bottom row.
TEST_F(ConsoleTest, ValuesTheLcdFontCannotShowAreWrittenInTheMinimumFont) {
    int other = 0;
    double tiny = 1e-7;
    VariableMonitor_Console::append(other, "other");
    VariableMonitor_Console::append(tiny, "tiny");  // the second line, not selected
    VariableMonitor_Console::process();

    int lit = 0;
    for (int y = 50 + 35; y <= 50 + 41; ++y)
        for (int x = 150; x <= 194; ++x)
            lit += near(backPixel(x, y), lightText) ? 1 : 0;
    EXPECT_GT(lit, 10);
    for (int x = 150; x <= 194; ++x)
        EXPECT_TRUE(near(backPixel(x, 50 + 25), panel)) << x;  // no LCD top segment
}

TEST_F(ConsoleTest, CanvasFlipHandlesTheKeysAndShowsThePanel) {
    FovixTest::DisplayProbe probe;
    int v = 0;
    VariableMonitor_Console::append(v, "v");
    hands.tap(XK_Right);
    settle();
    clearCanvas();
    canvas->flip(1);
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(near(probe.screenPixel(199, 49), activeBand));
    EXPECT_TRUE(near(probe.screenPixel(200, 49), background));
    EXPECT_TRUE(near(probe.screenPixel(199, 50), background));
}

TEST_F(ConsoleTest, AFrameAllocatesNothing) {
    int i = 3;
    double d = 0.125;
    bool b = true;
    double tiny = 1e-7;
    VariableMonitor_Console::append(i, "an int");
    VariableMonitor_Console::append(d, "a double");
    VariableMonitor_Console::append(b, "a bool");
    VariableMonitor_Console::append(tiny, "a tiny double");
    for (int frame = 0; frame < 3; ++frame)
        VariableMonitor_Console::process();
    hands.tap(XK_Right);
    hands.tap(XK_Down);
    settle();

    FovixTest::startCountingAllocations();
    for (int frame = 0; frame < 100; ++frame)
        VariableMonitor_Console::process();
    EXPECT_EQ(FovixTest::stopCountingAllocations(), 0);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(VariableMonitor_Console::getActive(), 1);
}

// Runs after ConsoleTest has destroyed its canvas: with no default canvas the
// console still handles its keys and simply has nowhere to draw.
TEST(ConsoleWithoutCanvas, HandlesTheKeysAndDrawsNothing) {
    ASSERT_EQ(Fovix::Display::the_canvas, nullptr);
    Hands hands;
    int v = 0;
    VariableMonitor_Console::append(v, "v");
    hands.tap(XK_Right);
    ASSERT_TRUE(eventually([] { return Keyboard::get(Keyboard::right, Keyboard::released); }));
    EXPECT_NO_THROW(VariableMonitor_Console::process());
    EXPECT_EQ(v, 1);
    VariableMonitor_Console::initialize();
}
