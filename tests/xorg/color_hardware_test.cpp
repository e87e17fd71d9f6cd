// Hardware calibration on a display that takes gamma ramps (Xorg, dummy driver).
// Calibration is process-wide, so the tests run in this order and each starts
// from the state the previous one left.
#include <gtest/gtest.h>

#include "Canvas.h"
#include "Color.h"
#include "Display.h"
#include "Exception.h"

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// after everything else: Xlib defines macros such as None and Bool
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

using Fovix::Canvas;
using Fovix::Color;
using Fovix::Exception;

namespace {

using Ramp = std::array<std::vector<unsigned short>, 3>;
// Declared ahead of CanvasEnvironment because its SetUp reads the ramp before the definition
// below.
Ramp currentRamp();

// The one fullscreen canvas all tests here share, built before the first test and deleted after
// the last.
Canvas* theCanvas = nullptr;
Ramp displaysOwnRamp;

class CanvasEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The ramp is read before the Canvas is built, so it holds the display's own transfer
        // rather than one the library set.
        displaysOwnRamp = currentRamp();
        theCanvas = new Canvas(Canvas::FULLSCREEN);
    }
    void TearDown() override {
        delete theCanvas;
        theCanvas = nullptr;
    }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new CanvasEnvironment);

// The gamma ramp of the CRTC that shows the screen, read from a connection of our own.
Ramp currentRamp() {
    // Three empty channels are returned when no display opens, no CRTC shows a mode, or the gamma
    // fetch fails; the size assertions in the callers then fail.
    Ramp result;
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return result;
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    for (int i = 0; resources && i < resources->ncrtc; ++i) {
        XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        // A CRTC whose mode is None shows nothing. The info is freed before this is acted on, so
        // neither branch leaks it.
        const bool showing = info && info->mode != None;
        if (info)
            XRRFreeCrtcInfo(info);
        if (!showing)
            continue;
        XRRCrtcGamma* ramp = XRRGetCrtcGamma(display, resources->crtcs[i]);
        if (ramp) {
            result[0].assign(ramp->red, ramp->red + ramp->size);
            result[1].assign(ramp->green, ramp->green + ramp->size);
            result[2].assign(ramp->blue, ramp->blue + ramp->size);
            XRRFreeGamma(ramp);
        }
        // Only the first CRTC that shows a mode is read, even when its gamma fetch gave nothing.
        break;
    }
    if (resources)
        XRRFreeScreenResources(resources);
    XCloseDisplay(display);
    return result;
}

// Checks that entry i of each channel is level(channel, i / (size - 1)) in 16 bits.
void expectRamp(const std::function<double(int, double)>& level) {
    const Ramp ramp = currentRamp();
    for (int c = 0; c < 3; ++c) {
        // Each check assumes 256 entries, so i / 255.0 runs from 0 to 1. Under gamma 2.2, entry
        // 128 must be near (128/255)^(1/2.2) × 65535, about 47,900, within 1.
        ASSERT_EQ(ramp[c].size(), 256u);
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR(ramp[c][i], level(c, i / 255.0) * 65535, 1.0) << "channel " << c << " entry " << i;
    }
}

void expectGammaRamp(double r, double g, double b) {
    const double gamma[3] = {r, g, b};
    // Gamma g maps x to x^(1/g). With 4.0, entry 64 is (64/255)^0.25, about 0.708 of full scale.
    expectRamp([&](int c, double x) { return std::pow(x, 1 / gamma[c]); });
}

void expectNeutralRamp() {
    expectRamp([](int, double x) { return x; });
}

// In hardware modes the display does the correction, so set_ and get_ must stay the direct
// pass-through functions. Software modes install other functions, which the tests check
// themselves.
void expectMode(std::int32_t mode) {
    EXPECT_EQ(Color::getCalibrationMode(), mode);
    const bool software = mode == Color::SOFTWARE_GAMMA_VALUE || mode == Color::SOFTWARE_GAMMA_TABLE;
    if (!software) {
        EXPECT_EQ(Color::set_, &Color::set_direct);
        EXPECT_EQ(Color::get_, &Color::get_direct);
    }
}

TEST(ColorHardware, CanvasIsTheDefault) {
    ASSERT_NE(theCanvas, nullptr);
    EXPECT_EQ(Fovix::Display::the_canvas, theCanvas);
}

TEST(ColorHardware, GammaValueGoesToTheDisplay) {
    Color::setGammaValue(2.2, 2.2, 2.2);
    expectMode(Color::HARDWARE_GAMMA_VALUE);
    const Color c(0.5);
    // In hardware mode components pass through unchanged, and so does the predefined gray.
    EXPECT_EQ(c.r, 0.5);
    EXPECT_EQ(c.getR(), 0.5);
    EXPECT_EQ(Color::gray.r, 0.5);
    expectGammaRamp(2.2, 2.2, 2.2);

    Color::setGammaValue(1.0, 2.0, 4.0);
    expectMode(Color::HARDWARE_GAMMA_VALUE);
    expectGammaRamp(1.0, 2.0, 4.0);
}

TEST(ColorHardware, StrictMatchIsSatisfiedByTheDisplay) {
    Color::strict_match = true;
    EXPECT_NO_THROW(Color::setGammaValue(1.0, 2.0, 4.0));
    // Reset at once because later tests share this process-wide setting.
    Color::strict_match = false;
    expectMode(Color::HARDWARE_GAMMA_VALUE);
}

TEST(ColorHardware, ForcingSoftwareMovesTheGammasIntoSoftware) {
    Color::forceSoftwareCalibration(true);
    expectMode(Color::SOFTWARE_GAMMA_VALUE);
    EXPECT_EQ(Color::set_, &Color::set_correct_value);
    // Software value mode converts on construction. The green gamma 2.0 turns 0.25 into 0.5, the
    // blue gamma 4.0 turns it into 0.25^0.25, and getB converts back to 0.25.
    const Color c(0.25);
    EXPECT_EQ(c.r, 0.25);
    EXPECT_EQ(c.g, 0.5);
    EXPECT_EQ(c.b, std::pow(0.25, 0.25));
    EXPECT_DOUBLE_EQ(c.getB(), 0.25);
    // the display no longer corrects on top of the software conversion
    expectNeutralRamp();

    // Releasing the force hands the same gammas back to the display, and construction stops
    // converting.
    Color::forceSoftwareCalibration(false);
    expectMode(Color::HARDWARE_GAMMA_VALUE);
    expectGammaRamp(1.0, 2.0, 4.0);
    EXPECT_EQ(Color(0.25).g, 0.25);
}

TEST(ColorHardware, ForcedSoftwareIsUsedEvenWithACapableDisplay) {
    Color::forceSoftwareCalibration(true);
    // Gammas set while software is forced are applied in software, and the display gets them later
    // on release.
    Color::setGammaValue(2.2, 2.2, 2.2);
    expectMode(Color::SOFTWARE_GAMMA_VALUE);
    EXPECT_EQ(Color(0.5).r, std::pow(0.5, 1 / 2.2));
    expectNeutralRamp();

    // releasing gives the display the gammas that were set
    Color::forceSoftwareCalibration(false);
    expectMode(Color::HARDWARE_GAMMA_VALUE);
    expectGammaRamp(2.2, 2.2, 2.2);
    EXPECT_EQ(Color(0.5).r, 0.5);
}

TEST(ColorHardware, ForcedSoftwareUnderStrictMatchRaises) {
    Color::forceSoftwareCalibration(true);
    Color::strict_match = true;
    try {
        Color::setGammaValue(1.8, 1.8, 1.8);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.title, "API ERROR");
        EXPECT_EQ(e.message, "Failed to set color calibration table for the video renderer.");
    }
    Color::strict_match = false;
    // Even after the throw the mode stays software and the 1.8 gammas were kept, as the hardware
    // ramp after release shows.
    expectMode(Color::SOFTWARE_GAMMA_VALUE);
    Color::forceSoftwareCalibration(false);
    expectMode(Color::HARDWARE_GAMMA_VALUE);
    expectGammaRamp(1.8, 1.8, 1.8);
}

TEST(ColorHardware, TablesGoToTheDisplay) {
    // Each channel has a different number of samples. Expected ramp entries are looked up in the
    // library's own interpolated tables at index round(x × 255).
    const std::vector<double> r{0, 0.5, 1}, g{0.1, 0.9}, b{0, 0.25, 0.5, 1};
    Color::setGammaTable(r, g, b);
    expectMode(Color::HARDWARE_GAMMA_TABLE);
    EXPECT_EQ(Color(0.3).r, 0.3);
    std::vector<double> tr, tg, tb;
    Color::interpolateDiscreteSamplesInLinearFunction(r, tr);
    Color::interpolateDiscreteSamplesInLinearFunction(g, tg);
    Color::interpolateDiscreteSamplesInLinearFunction(b, tb);
    const std::vector<double>* tables[3] = {&tr, &tg, &tb};
    expectRamp([&](int c, double x) { return (*tables[c])[static_cast<int>(std::lround(x * 255))]; });

    Color::forceSoftwareCalibration(true);
    expectMode(Color::SOFTWARE_GAMMA_TABLE);
    EXPECT_EQ(Color::set_, &Color::set_correct_table);
    // In software table mode, green goes through its table, whose ends are the samples 0.9 and
    // 0.1.
    EXPECT_EQ(Color(1.0).g, 0.9);
    EXPECT_EQ(Color(0.0).g, 0.1);
    expectNeutralRamp();

    Color::forceSoftwareCalibration(false);
    expectMode(Color::HARDWARE_GAMMA_TABLE);
    expectRamp([&](int c, double x) { return (*tables[c])[static_cast<int>(std::lround(x * 255))]; });
    // Back in hardware table mode, components pass through unchanged.
    EXPECT_EQ(Color(1.0).g, 1.0);
}

TEST(ColorHardware, ReleasingTheCanvasPutsTheDisplayTransferBack) {
    Color::setGammaValue(2.2, 2.2, 2.2);
    // Release gives the display back the ramp saved in displaysOwnRamp before the canvas was
    // built.
    theCanvas->release();
    // The size check stops an empty saved ramp from comparing equal to an empty read.
    ASSERT_EQ(displaysOwnRamp[0].size(), 256u);
    EXPECT_EQ(currentRamp(), displaysOwnRamp);
    // a default canvas that owns no display takes the calibration and does nothing
    Color::setGammaValue(3.0, 3.0, 3.0);
    expectMode(Color::HARDWARE_GAMMA_VALUE);
    EXPECT_EQ(currentRamp(), displaysOwnRamp);
}

}  // namespace
