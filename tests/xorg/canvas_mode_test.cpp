// The canvas on Xorg with the dummy video driver, whose modes have real timings
// (1024x768 at 60.0038 and 75.0286 Hz, 800x600 at 60.3165 Hz, ...) and whose
// CRTC has a real 256-entry gamma ramp (identity at start).
#include <gtest/gtest.h>

#include <fovix.h>

#include "DisplayProbe.h"  // after gtest: X11 defines macros such as None
#include "DummyDisplay.h"
#include "TestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Fovix::Canvas;
using Fovix::Color;
using FovixTest::DisplayProbe;
using FovixTest::identityRamp;
using FovixTest::mode_60;
using FovixTest::mode_75;
using FovixTest::powerRamp;

namespace {

// Every error here comes from the platform's canvas class.
void expectException(const std::function<void()>& action, const std::string& title, const std::string& message) {
    FovixTest::expectException(action, "Fovix::APICanvasProperties", title, message);
}

}  // namespace

TEST(CanvasOnXorg, ReportsTheRefreshRateOfTheCurrentModesTimings) {
    Canvas canvas(Canvas::FULLSCREEN);
    EXPECT_NEAR(canvas.getRefreshRate(), 60.0038, 5e-5);
    EXPECT_DOUBLE_EQ(canvas.getRefreshRate(), mode_60);
    EXPECT_EQ(canvas.getWidth(), 1024);
    EXPECT_EQ(canvas.getColorDepth(), 32);
}

TEST(CanvasOnXorg, SwitchesToARequestedModeAndBackAtRelease) {
    DisplayProbe probe;
    ASSERT_DOUBLE_EQ(probe.crtcRefreshRate(), mode_60);
    {
        Canvas canvas(1024, 768, 32, 75, Canvas::FULLSCREEN);
        // The rate of the clock that paces the frames: the dummy driver's
        // Present clock ticks at 60 Hz in the 75 Hz mode.
        EXPECT_NEAR(canvas.getRefreshRate(), 60.0, 0.5);
        EXPECT_DOUBLE_EQ(double(Fovix::Display::RefreshRate), canvas.getRefreshRate());
        EXPECT_DOUBLE_EQ(probe.crtcRefreshRate(), mode_75);
    }
    EXPECT_DOUBLE_EQ(probe.crtcRefreshRate(), mode_60);
}

TEST(CanvasOnXorg, ASmallerModeGivesASmallerCanvas) {
    DisplayProbe probe;
    {
        Canvas canvas(800, 600, 24, 60, Canvas::FULLSCREEN);  // depth given as 24 or as 32 bits per pixel
        EXPECT_EQ(canvas.getWidth(), 800);
        EXPECT_EQ(canvas.getHeight(), 600);
        EXPECT_EQ(canvas.getColorDepth(), 32);
        EXPECT_DOUBLE_EQ(canvas.getRefreshRate(), 60.0);
        EXPECT_EQ(probe.crtcWidth(), 800);
        const auto windows = probe.fullScreenWindows();
        ASSERT_EQ(windows.size(), 1u);
        XWindowAttributes a;
        XGetWindowAttributes(probe.x(), windows[0], &a);
        EXPECT_EQ(a.width, 800);
        EXPECT_EQ(a.height, 600);

        canvas.clear(Color(0, 1, 0, 1), Canvas::BACK);
        canvas.flip(1);
        EXPECT_EQ(probe.screenPixel(799, 599), 0x00ff00UL);
    }
    EXPECT_EQ(probe.crtcWidth(), 1024);
    EXPECT_DOUBLE_EQ(probe.crtcRefreshRate(), mode_60);
}

// A listed mode larger than the current screen: the screen grows for it, and
// shrinks back after the former mode at release.
TEST(CanvasOnXorg, GrowsTheScreenForALargerListedModeAndShrinksItBack) {
    DisplayProbe probe;
    FovixTest::TemporaryMode smaller(probe, 800, 600, 60);
    ASSERT_EQ(probe.screenWidth(), 800);
    {
        Canvas canvas(1024, 768, 32, 60, Canvas::FULLSCREEN);
        EXPECT_EQ(canvas.getWidth(), 1024);
        EXPECT_EQ(probe.crtcWidth(), 1024);
        EXPECT_EQ(probe.screenWidth(), 1024);
        canvas.clear(Color(0, 1, 0, 1), Canvas::BACK);
        canvas.flip(1);
        EXPECT_EQ(probe.screenPixel(1023, 767), 0x00ff00UL);
    }
    EXPECT_EQ(probe.crtcWidth(), 800);
    EXPECT_EQ(probe.screenWidth(), 800);
}

// With the saver's time-out at 1 s, a canvas that flips for 2.5 s without any
// input stays on screen; once it is given back, the saver comes on again.
TEST(CanvasOnXorg, KeepsTheScreenSaverOffWhileTaken) {
    DisplayProbe probe;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(probe.x(), &timeout, &interval, &blanking, &exposures);
    XSetScreenSaver(probe.x(), 1, 0, PreferBlanking, AllowExposures);
    XResetScreenSaver(probe.x());
    {
        Canvas canvas(Canvas::FULLSCREEN);
        bool stayedOff = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
        while (std::chrono::steady_clock::now() < end) {
            canvas.clear(Color(0, 1, 0, 1), Canvas::BACK);
            canvas.flip(1);
            stayedOff = stayedOff && !probe.screenSaverOn();
        }
        EXPECT_TRUE(stayedOff);
        EXPECT_EQ(probe.screenPixel(512, 384), 0x00ff00UL);
    }
    bool cameOn = false;
    for (int i = 0; i < 300 && !cameOn; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cameOn = probe.screenSaverOn();
    }
    EXPECT_TRUE(cameOn);
    XSetScreenSaver(probe.x(), timeout, interval, blanking, exposures);
    XForceScreenSaver(probe.x(), ScreenSaverReset);
    XSync(probe.x(), False);
}

// Two live canvases: each draws into its own buffers, and the first draws on
// after the second is given back.
TEST(CanvasOnXorg, TwoCanvasesDrawEachIntoItsOwn) {
    DisplayProbe probe;
    Canvas first(Canvas::FULLSCREEN);
    {
        Canvas second(Canvas::FULLSCREEN);
        first.clear(Color(1, 0, 0, 1), Canvas::BACK);
        second.clear(Color(0, 0, 1, 1), Canvas::BACK);
        Fovix::Image firstShot, secondShot;
        first.to(firstShot, Fovix::Rectangle(0, 0, 9, 9));
        second.to(secondShot, Fovix::Rectangle(0, 0, 9, 9));
        EXPECT_EQ(firstShot.getPix(5, 5).r, 1.0);
        EXPECT_EQ(firstShot.getPix(5, 5).b, 0.0);
        EXPECT_EQ(secondShot.getPix(5, 5).b, 1.0);
    }
    first.clear(Color(0, 1, 0, 1), Canvas::BACK);
    first.flip(1);
    EXPECT_EQ(probe.screenPixel(512, 384), 0x00ff00UL);
}

// Two canvases given back out of order: each gives back what it found, but
// the display ends as it was before the first.
TEST(CanvasOnXorg, TwoCanvasesGivenBackOutOfOrderLeaveTheDisplayAsBeforeTheFirst) {
    DisplayProbe probe;
    auto first = std::make_unique<Canvas>(1024, 768, 32, 75, Canvas::FULLSCREEN);
    first->setGammaValue(2.2, 2.2, 2.2);
    Canvas second(Canvas::FULLSCREEN);
    second.setGammaValue(1.8, 1.8, 1.8);
    first.reset();
    second.release();
    EXPECT_DOUBLE_EQ(probe.crtcRefreshRate(), mode_60);
    EXPECT_EQ(probe.gammaRamp(0), identityRamp());
}

struct MissingMode {
    const char* name;
    int width, height, depth;
    double rate;
};

class CanvasMissingMode : public testing::TestWithParam<MissingMode> {};

TEST_P(CanvasMissingMode, IsRefusedWithNothingChanged) {
    DisplayProbe probe;
    probe.movePointer(20, 20);
    const MissingMode& m = GetParam();
    Canvas canvas;
    expectException([&] { canvas.set(m.width, m.height, m.depth, m.rate, Canvas::FULLSCREEN); }, "API Error",
                    "Specified display mode was not available.");
    EXPECT_DOUBLE_EQ(probe.crtcRefreshRate(), mode_60);
    EXPECT_EQ(probe.crtcWidth(), 1024);
    EXPECT_TRUE(probe.fullScreenWindows().empty());
    EXPECT_FALSE(probe.pointerHidden());
    EXPECT_EQ(Fovix::Display::the_canvas, nullptr);
    canvas.set(Canvas::FULLSCREEN);  // the canvas stayed unset
    EXPECT_EQ(canvas.getWidth(), 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Canvas, CanvasMissingMode,
    testing::Values(MissingMode{"rate", 1024, 768, 32, 50}, MissingMode{"rateNotRounded", 1024, 768, 32, 75.6},
                    MissingMode{"size", 1000, 700, 32, 60}, MissingMode{"depth", 1024, 768, 16, 60},
                    MissingMode{"noRate", 1024, 768, 32, 0}, MissingMode{"nanRate", 1024, 768, 32, std::nan("")}),
    [](const testing::TestParamInfo<MissingMode>& info) { return std::string(info.param.name); });

// Told to render indirectly, Mesa asks this server (which offers no indirect
// GLX) for a context it refuses: the take-over fails after the mode switch,
// the window and the hidden pointer, and gives all of them back.
TEST(CanvasOnXorg, ATakeOverFailingHalfWayLeavesNothingBehind) {
    DisplayProbe probe;
    probe.movePointer(30, 30);
    setenv("LIBGL_ALWAYS_INDIRECT", "1", 1);
    Canvas canvas;
    expectException([&] { canvas.set(1024, 768, 32, 75, Canvas::FULLSCREEN); }, "API ERROR",
                    "API Error (Failed to set OpenGL context).");
    unsetenv("LIBGL_ALWAYS_INDIRECT");
    EXPECT_DOUBLE_EQ(probe.crtcRefreshRate(), mode_60);
    EXPECT_TRUE(probe.fullScreenWindows().empty());
    EXPECT_FALSE(probe.pointerHidden());
    EXPECT_EQ(Fovix::Display::the_canvas, nullptr);

    canvas.set(1024, 768, 32, 75, Canvas::FULLSCREEN);
    EXPECT_DOUBLE_EQ(probe.crtcRefreshRate(), mode_75);
}

TEST(CanvasGamma, IsSavedOnceAndRestoredAtRelease) {
    DisplayProbe probe;
    ASSERT_EQ(probe.gammaRamp(0), identityRamp());
    Canvas canvas(Canvas::FULLSCREEN);
    canvas.setGammaValue(2.2, 2.2, 2.2);
    EXPECT_EQ(probe.gammaRamp(0), powerRamp(2.2));
    canvas.setGammaValue(1.8, 1.8, 1.8);
    EXPECT_EQ(probe.gammaRamp(2), powerRamp(1.8));
    canvas.release();
    EXPECT_EQ(probe.gammaRamp(0), identityRamp());  // not the 2.2 ramp
    EXPECT_EQ(probe.gammaRamp(1), identityRamp());
    EXPECT_EQ(probe.gammaRamp(2), identityRamp());
}

TEST(CanvasGamma, ValuesAreLoadedPerChannel) {
    DisplayProbe probe;
    Canvas canvas(Canvas::FULLSCREEN);
    canvas.setGammaValue(1.0, 2.0, 3.0);
    EXPECT_EQ(probe.gammaRamp(0), powerRamp(1.0));
    EXPECT_EQ(probe.gammaRamp(1), powerRamp(2.0));
    EXPECT_EQ(probe.gammaRamp(2), powerRamp(3.0));
}

TEST(CanvasGamma, TablesAreLoadedAndGivenBack) {
    DisplayProbe probe;
    std::vector<double> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = std::sqrt(i / 255.0);
    {
        Canvas canvas(Canvas::FULLSCREEN);
        canvas.setGammaTable(table, table, table);
        const auto loaded = probe.gammaRamp(1);
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(loaded[i], std::lround(table[i] * 65535)) << "entry " << i;
        canvas.setGammaValue(2.0, 2.0, 2.0);  // moves between the two; the saved ramp stays
    }
    EXPECT_EQ(probe.gammaRamp(1), identityRamp());
}

TEST(CanvasGamma, BadTablesAndValuesAreRefusedAndChangeNothing) {
    DisplayProbe probe;
    Canvas canvas(Canvas::FULLSCREEN);
    canvas.setGammaValue(2.0, 2.0, 2.0);
    const std::vector<double> good(256, 0.5), shortTable(255, 0.5);
    std::vector<double> outOfRange(256, 0.5);
    outOfRange[7] = 1.5;
    expectException([&] { canvas.setGammaTable(good, shortTable, good); }, "Gamma Table Error",
                    "Table size is out of order (not 256).");
    expectException([&] { canvas.setGammaTable(good, good, outOfRange); }, "Gamma Table Error", "Out of Range");
    expectException([&] { canvas.setGammaValue(2.0, 0.0, 2.0); }, "Gamma Table Error", "Out of Range");
    expectException([&] { canvas.setGammaValue(2.0, 2.0, -1.0); }, "Gamma Table Error", "Out of Range");
    EXPECT_EQ(probe.gammaRamp(0), powerRamp(2.0));
    canvas.release();
    EXPECT_EQ(probe.gammaRamp(0), identityRamp());
}

TEST(CanvasGamma, ColorCalibrationTakesTheHardwarePath) {
    DisplayProbe probe;
    {
        Canvas canvas(Canvas::FULLSCREEN);
        Color::setGammaValue(2.2, 2.2, 2.2);
        EXPECT_EQ(Color::getCalibrationMode(), Color::HARDWARE_GAMMA_VALUE);
        EXPECT_EQ(probe.gammaRamp(0), powerRamp(2.2));
        EXPECT_DOUBLE_EQ(Color(0.25).r, 0.25);  // colours stay as they are: the display corrects
    }
    EXPECT_EQ(probe.gammaRamp(0), identityRamp());
}
