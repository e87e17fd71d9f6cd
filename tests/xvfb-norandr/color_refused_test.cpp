// Calibration against a display that refuses gamma ramps (Xvfb without RandR):
// every hardware calibration falls back to software, or raises under strict
// matching. The tests run in this order; each starts from the state the
// previous one left.
#include <gtest/gtest.h>

#include "Canvas.h"
#include "Color.h"
#include "Display.h"
#include "Exception.h"

#include <cmath>
#include <vector>

using namespace Fovix;

namespace {

Canvas* theCanvas = nullptr;

// A gtest environment: SetUp runs once before the first test and TearDown once after the last, so
// every test in this file shares the one full-screen canvas in theCanvas, and each test inherits
// the calibration state the previous one left.
class CanvasEnvironment : public ::testing::Environment {
public:
    void SetUp() override { theCanvas = new Canvas(Canvas::FULLSCREEN); }
    void TearDown() override {
        delete theCanvas;
        theCanvas = nullptr;
    }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new CanvasEnvironment);

// The message Color is expected to raise, under strict matching, when the display turns down a
// gamma ramp.
const char* const refused = "Failed to set color calibration table for the video renderer.";

// Sets Color::strict_match, requires calibrate to throw an Exception tagged with typeid(Color) and
// this title and message, then clears strict_match again, so the tests after it run with fallback
// to software.
void expectRefusedUnderStrictMatch(void (*calibrate)()) {
    Color::strict_match = true;
    try {
        calibrate();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.type, typeid(Color));
        EXPECT_EQ(e.title, "API ERROR");
        EXPECT_EQ(e.message, refused);
    }
    Color::strict_match = false;
}

// The canvas from the environment is the default that Display forwards to, and the display itself
// throws on a gamma value.
TEST(ColorRefused, TheDisplayItselfRefuses) {
    ASSERT_EQ(Display::the_canvas, theCanvas);
    EXPECT_THROW(Display::setGammaValue(2.2, 2.2, 2.2), Exception);
}

// A refused ramp under strict matching changes nothing: the mode stays NO_CALIBRATION and set_
// stays set_direct, so Color(0.5).r is stored exactly as 0.5.
TEST(ColorRefused, StrictMatchRaisesAndLeavesNoCalibration) {
    expectRefusedUnderStrictMatch([] { Color::setGammaValue(2.2, 2.2, 2.2); });
    EXPECT_EQ(Color::getCalibrationMode(), Color::NO_CALIBRATION);
    EXPECT_EQ(Color::set_, &Color::set_direct);
    EXPECT_EQ(Color(0.5).r, 0.5);
}

TEST(ColorRefused, GammaValueFallsBackToSoftware) {
    Color::setGammaValue(2.2, 2.2, 2.2);
    EXPECT_EQ(Color::getCalibrationMode(), Color::SOFTWARE_GAMMA_VALUE);
    EXPECT_EQ(Color::set_, &Color::set_correct_value);
    EXPECT_EQ(Color::get_, &Color::get_restore_gamma);
    const Color c(0.5);
    EXPECT_NEAR(c.r, 0.72974, 1e-5);
    EXPECT_DOUBLE_EQ(c.getR(), 0.5);
    EXPECT_EQ(Color::gray.r, c.r);
}

// Turning forced software off cannot return to hardware when the display refuses ramps, so the
// mode stays SOFTWARE_GAMMA_VALUE.
TEST(ColorRefused, ReleasingForcedSoftwareStaysInSoftware) {
    Color::forceSoftwareCalibration(true);
    EXPECT_EQ(Color::getCalibrationMode(), Color::SOFTWARE_GAMMA_VALUE);
    Color::forceSoftwareCalibration(false);
    EXPECT_EQ(Color::getCalibrationMode(), Color::SOFTWARE_GAMMA_VALUE);
}

// The refused table raises, and the earlier software gamma of 2.2 stays in force: Color(0.5).r is
// still about 0.72974.
TEST(ColorRefused, StrictMatchKeepsTheSoftwareModeInForce) {
    expectRefusedUnderStrictMatch([] {
        const std::vector<double> identity{0, 1};
        Color::setGammaTable(identity, identity, identity);
    });
    EXPECT_EQ(Color::getCalibrationMode(), Color::SOFTWARE_GAMMA_VALUE);
    EXPECT_NEAR(Color(0.5).r, 0.72974, 1e-5);
}

// A two-sample identity table maps 0.5 to itself, and the table path stores a framebuffer level:
// 0.5 × 255 = 127.5 rounds to 128, so r and getR() both read 128/255.
TEST(ColorRefused, TablesFallBackToSoftware) {
    const std::vector<double> identity{0, 1};
    Color::setGammaTable(identity, identity, identity);
    EXPECT_EQ(Color::getCalibrationMode(), Color::SOFTWARE_GAMMA_TABLE);
    EXPECT_EQ(Color::set_, &Color::set_correct_table);
    EXPECT_EQ(Color(0.5).r, 128.0 / 255);
    EXPECT_EQ(Color(0.5).getR(), 128.0 / 255);
    Color::forceSoftwareCalibration(false);
    EXPECT_EQ(Color::getCalibrationMode(), Color::SOFTWARE_GAMMA_TABLE);
}

}  // namespace
