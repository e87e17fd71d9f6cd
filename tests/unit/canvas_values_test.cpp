// Canvas and Display behaviour that needs no display: visual-angle
// conversions, the facade without a canvas, and a canvas that cannot reach one.
#include <fovix.h>

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cstdlib>
#include <functional>
#include <string>

using Fovix::Canvas;
using Fovix::Color;
using Fovix::Display;
using FovixTest::expectException;

namespace {

#ifndef _WIN32
// Sets an environment variable for one scope.
class ScopedEnvironment {
public:
    // Saves the variable's current value before changing it; a null value unsets the variable, and
    // setenv is called with overwrite 1.
    ScopedEnvironment(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name))
            former = old, hadValue = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Restores the saved value, or unsets the variable again when it had none, so later tests see
    // the environment they started with.
    ~ScopedEnvironment() {
        if (hadValue)
            setenv(name, former.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Only the pointer is kept, so the string it points to must outlive this object; the tests
    // pass literals.
    const char* name;
    std::string former;
    // Tells a variable that was unset apart from one that was set to an empty string; former alone
    // cannot show the difference.
    bool hadValue = false;
};
#endif

}  // namespace

// Horizontal: trunc(2 × 1280/40 × 57 × tan(π/360)) = trunc(31.84) = 31.
TEST(CanvasArcdeg, OneDegreeOnA40UnitWide1280PixelDisplaySeenFrom57Units) {
    Canvas canvas;
    canvas.setPhysicalSettings(40, 30, 57, 1280, 1024);
    EXPECT_EQ(canvas.horizontalArcdegToPixel(1), 31);
    EXPECT_EQ(canvas.varticalArcdegToPixel(1), 33);      // trunc(2 x 1024/30 x 57 x tan(pi/360)) = trunc(33.96)
    EXPECT_EQ(canvas.horizontalArcdegToPixel(-1), -31);  // toward zero
    EXPECT_EQ(canvas.horizontalArcdegToPixel(0), 0);
    EXPECT_EQ(canvas.getDisplayHorizontalPixelNumber(), 1280);
    EXPECT_EQ(canvas.getDisplayVerticalPixelNumber(), 1024);
}

// With no physical settings, and again with a height of 0, both directions throw the same argument
// error instead of dividing by zero.
TEST(CanvasArcdeg, WithoutPhysicalSettingsTheConversionIsRefused) {
    Canvas canvas;
    expectException([&] { canvas.horizontalArcdegToPixel(1); }, "Fovix::Canvas", "ARGUMENT ERROR",
                    "visual angle cannot be converted to pixels with these physical settings.");
    canvas.setPhysicalSettings(40, 0, 57, 1280, 1024);
    expectException([&] { canvas.varticalArcdegToPixel(1); }, "Fovix::Canvas", "ARGUMENT ERROR",
                    "visual angle cannot be converted to pixels with these physical settings.");
}

// flip(0) throws the argument error even with no display, so the duration is checked before the
// display.
TEST(CanvasUnset, FlipWithoutADisplayThrowsInsteadOfCrashing) {
    Canvas canvas;
    expectException([&] { canvas.flip(1); }, "Fovix::Canvas", "NO DISPLAY",
                    "The canvas owns no display: set it up before flipping.");
    expectException([&] { canvas.flipAfter(2); }, "Fovix::Canvas", "NO DISPLAY",
                    "The canvas owns no display: set it up before flipping.");
    expectException([&] { canvas.flip(0); }, "Fovix::Canvas", "ARGUMENT ERROR",
                    "frame duration must be more than zero.");
}

// With no display, these calls and release must return without throwing.
TEST(CanvasUnset, GammaCallsDoNothingWithoutADisplay) {
    Canvas canvas;
    canvas.setGammaValue(2.2, 2.2, 2.2);
    canvas.setGammaTable(std::vector<double>(256, 0.5), std::vector<double>(256, 0.5),
                         std::vector<double>(256, 0.5));
    canvas.release();  // nothing to give back
}

// Relies on no earlier test in this process leaving a canvas registered in Display::the_canvas.
TEST(DisplayFacade, WithoutACanvasEveryUseThrowsNoCanvas) {
    ASSERT_EQ(Display::the_canvas, nullptr);
    const std::string message = "There is no canvas to draw on: set up a Canvas first.";
    // Reading the RefreshRate, center and READ_ONLY_X_ properties counts as a use too, so
    // converting them must throw as well.
    const std::function<void()> uses[] = {
        [] { Display::flip(1); },
        [] { Display::clear(Canvas::BACK); },
        [] { Display::getWidth(); },
        [] { Display::rect(Fovix::Rectangle(0, 0, 9, 9), Color::white); },
        [] { Display::message("text", 0, 10, Color::white); },
        [] { Display::setGammaValue(2.2, 2.2, 2.2); },
        [] { static_cast<void>(double(Display::RefreshRate)); },
        [] { static_cast<void>(Fovix::Point(Display::center)); },
        [] { static_cast<void>(double(Display::READ_ONLY_X_())); },
    };
    for (const auto& use : uses)
        expectException(use, "Fovix::Display", "NO CANVAS", message);
}

// Resets the gamma to 1.0 so that later tests in the process do not inherit 2.0.
TEST(DisplayFacade, ColorFallsBackToSoftwareWithoutACanvas) {
    Color::setGammaValue(2.0, 2.0, 2.0);
    EXPECT_EQ(Color::getCalibrationMode(), Color::SOFTWARE_GAMMA_VALUE);
    Color::setGammaValue(1.0, 1.0, 1.0);
}

struct UnreachableDisplay {
    const char* name;
    const char* display;
    const char* message;
};

class CanvasWithoutDisplay : public testing::TestWithParam<UnreachableDisplay> {};

// Each case sets DISPLAY, or unsets it when the value is null, for this test alone. A failed set
// must leave Display::the_canvas null, and the constructor that takes a mode must fail with the
// same message.
TEST_P(CanvasWithoutDisplay, FailsWithAnErrorNamingTheDisplayAndStaysUnset) {
#ifdef _WIN32
    GTEST_SKIP() << "an X display named by DISPLAY: Linux alone";
#else
    ScopedEnvironment environment("DISPLAY", GetParam().display);
    Canvas canvas;
    expectException([&] { canvas.set(Canvas::FULLSCREEN); }, "Fovix::APICanvasProperties", "API ERROR",
                    GetParam().message);
    EXPECT_EQ(Display::the_canvas, nullptr);
    canvas.setGammaValue(2.2, 2.2, 2.2);  // no display owned: nothing happens
    expectException([] { Canvas other(1024, 768, 32, 60, Canvas::FULLSCREEN); }, "Fovix::APICanvasProperties",
                    "API ERROR", GetParam().message);
#endif
}

// The third argument names each instance after its name field, so a failure reads
// Canvas/CanvasWithoutDisplay.FailsWith…/unreachable.
INSTANTIATE_TEST_SUITE_P(
    Canvas, CanvasWithoutDisplay,
    testing::Values(UnreachableDisplay{"unset", nullptr, "Cannot open a display: DISPLAY is not set."},
                    UnreachableDisplay{"empty", "", "Cannot open a display: DISPLAY is not set."},
                    UnreachableDisplay{"unreachable", ":64999", "Cannot open the display \":64999\"."}),
    [](const testing::TestParamInfo<UnreachableDisplay>& info) { return std::string(info.param.name); });
