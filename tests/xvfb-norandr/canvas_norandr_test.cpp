// A server without RandR, as some remote-desktop servers are: the canvas still
// works (the root window is the display, at 60 Hz), but the display refuses
// gamma ramps, so colour calibration falls back to software.
#include <gtest/gtest.h>

#include <fovix.h>

#include "DisplayProbe.h"  // after gtest: X11 defines macros such as None

#include <functional>
#include <string>
#include <vector>

using Fovix::Canvas;
using Fovix::Color;

namespace {

void expectGammaRefused(const std::function<void()>& action) {
    try {
        action();
        ADD_FAILURE() << "the gamma ramp was accepted";
    } catch (const Fovix::Exception& e) {
        EXPECT_EQ(Fovix::typeName(e.type), "Fovix::APICanvasProperties");
        EXPECT_EQ(e.title, "API ERROR");
        EXPECT_EQ(e.message, "Failed to set color calibration table for the video renderer.");
    }
}

}  // namespace

TEST(CanvasWithoutRandr, TakesTheRootWindowAt60Hz) {
    FovixTest::DisplayProbe probe;
    Canvas canvas(Canvas::FULLSCREEN);
    EXPECT_EQ(canvas.getWidth(), 1024);
    EXPECT_EQ(canvas.getHeight(), 768);
    EXPECT_EQ(canvas.getColorDepth(), 32);
    EXPECT_DOUBLE_EQ(canvas.getRefreshRate(), 60.0);
    EXPECT_EQ(probe.fullScreenWindows().size(), 1u);

    canvas.clear(Color(0, 0, 1, 1), Canvas::BACK);
    canvas.flip(1);
    EXPECT_EQ(probe.screenPixel(1023, 767), 0x0000ffUL);
}

TEST(CanvasWithoutRandr, OnlyTheCurrentModeCanBeRequested) {
    Canvas canvas(1024, 768, 32, 60, Canvas::FULLSCREEN);
    EXPECT_DOUBLE_EQ(canvas.getRefreshRate(), 60.0);
    canvas.release();
    try {
        canvas.set(800, 600, 32, 60, Canvas::FULLSCREEN);
        ADD_FAILURE() << "a mode the display does not offer was taken";
    } catch (const Fovix::Exception& e) {
        EXPECT_EQ(e.title, "API Error");
        EXPECT_EQ(e.message, "Specified display mode was not available.");
    }
}

TEST(CanvasWithoutRandr, RefusesGammaRampsSoColorCalibratesInSoftware) {
    Canvas canvas(Canvas::FULLSCREEN);
    expectGammaRefused([&] { canvas.setGammaValue(2.2, 2.2, 2.2); });
    const std::vector<double> identity = [] {
        std::vector<double> t(256);
        for (int i = 0; i < 256; ++i)
            t[i] = i / 255.0;
        return t;
    }();
    expectGammaRefused([&] { canvas.setGammaTable(identity, identity, identity); });
    expectGammaRefused([] { Fovix::Display::setGammaValue(2.2, 2.2, 2.2); });

    Color::setGammaValue(2.0, 2.0, 2.0);
    EXPECT_EQ(Color::getCalibrationMode(), Color::SOFTWARE_GAMMA_VALUE);
    EXPECT_NEAR(Color(0.25).r, 0.5, 1e-12);  // the software path corrects each colour
    canvas.clear(Color(0.25), Canvas::BACK);
    EXPECT_EQ(FovixTest::glPixel(GL_BACK, 0, 0, 768), 0x808080UL);
}
