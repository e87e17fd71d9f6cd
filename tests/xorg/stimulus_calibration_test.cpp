// Gratings under every calibration mode, on a display that takes gamma
// ramps (Xorg, dummy driver, llvmpipe): hardware calibration leaves the
// framebuffer linear (the ramp corrects it); software calibration applies
// the gamma or the table in force to every pixel. Pixels are checked against
// the formula in double precision, within one framebuffer level.
#include <gtest/gtest.h>

#include <fovix.h>

#include "SharedCanvas.h"
#include "StimulusModel.h"
#include "TestSupport.h"

#include <cmath>
#include <vector>

using namespace Fovix;
using FovixTest::Calibration;
using FovixTest::compareGrating;
using FovixTest::GratingCase;

namespace {

auto& canvas = FovixTest::sharedCanvas;

const GratingCase cases[] = {
    {"sine", Grating::SINE, Grating::NO_APERTURE, 0, 20, 0, 0.07, 0.9, 0.45, 30, 30, 44},
    {"sine, 100 degrees, phase 250", Grating::SINE, Grating::NO_APERTURE, 0, 100, 250, 0.2, 0.5, 0.3, 80.5, 30.5,
     44},
    {"raised cosine", Grating::SINE, Grating::RAISED_COSINE, 10, 135, 45, 0.09, 1, 0.5, 130.25, 30, 48},
    {"Gabor", Grating::SINE, Grating::GAUSSIAN, 7, 60, 90, 0.12, 1, 0.5, 180, 30.75, 44},
    {"dark Gabor", Grating::SINE, Grating::GAUSSIAN, 5, 10, 0, 0.15, 0.95, 0.08, 230.5, 30, 32},
};

// A measured-looking table: a gamma of 2.4 with a lifted black, 11 samples.
std::vector<double> measuredTable() {
    std::vector<double> t(11);
    for (int i = 0; i < 11; ++i)
        t[i] = 0.02 + 0.98 * std::pow(i / 10.0, 1 / 2.4);
    return t;
}

void drawAndCompare(const Calibration& calibration) {
    const Color background(0.2);
    canvas->clear(background, Canvas::BACK);
    const int backgroundLevel = FovixTest::readLevels(2, 2, 1, 1, canvas->getHeight()).red(2, 2);
    for (const GratingCase& c : cases) {
        Grating g;
        g.setWaveform(c.wave)
            .setSpatialFrequency(c.frequency)
            .setOrientation(c.orientation)
            .setPhase(c.phase)
            .setContrast(c.contrast)
            .setMean(Color(c.mean))
            .setSize(c.size)
            .setAperture(c.aperture, c.parameter)
            .centering(c.x, c.y);
        g.draw(*canvas);
    }
    for (GratingCase c : cases) {
        c.mean = Color(c.mean).getR();  // the level the colour holds (a table's entry under a software table)
        const int left = static_cast<int>(std::floor(c.x - c.size / 2)) - 2;
        const int top = static_cast<int>(std::floor(c.y - c.size / 2)) - 2;
        const int side = static_cast<int>(c.size) + 5;
        EXPECT_EQ(compareGrating(c, calibration, FovixTest::readLevels(left, top, side, side, canvas->getHeight()),
                                 backgroundLevel),
                  "");
    }
    // The mean colour's own level where the contrast is 0, as a rectangle's.
    canvas->rect(Rectangle(300, 0, 309, 9), Color(0.37));
    Grating().setSize(10).setContrast(0).setMean(Color(0.37)).centering(304.5, 14.5).draw(*canvas);
    const FovixTest::Levels l = FovixTest::readLevels(300, 0, 10, 20, canvas->getHeight());
    const int expected = static_cast<int>(std::floor(Color(0.37).r * 255 + 0.5));
    for (int y = 10; y < 20; ++y)
        EXPECT_EQ(l.red(305, y), expected) << calibration.name;
}

}  // namespace

// Calibration is process-wide: the modes are visited in order in one test.
TEST(StimulusCalibration, GratingsFollowTheCalibrationInForce) {
    ASSERT_EQ(Color::getCalibrationMode(), Color::NO_CALIBRATION);
    drawAndCompare(FovixTest::identityCalibration("no calibration"));

    Color::setGammaValue(2.2, 2.2, 2.2);
    ASSERT_EQ(Color::getCalibrationMode(), Color::HARDWARE_GAMMA_VALUE);
    drawAndCompare(FovixTest::identityCalibration("hardware gamma 2.2"));

    Color::setGammaTable(measuredTable(), measuredTable(), measuredTable());
    ASSERT_EQ(Color::getCalibrationMode(), Color::HARDWARE_GAMMA_TABLE);
    drawAndCompare(FovixTest::identityCalibration("hardware table"));

    Color::forceSoftwareCalibration(true);
    ASSERT_EQ(Color::getCalibrationMode(), Color::SOFTWARE_GAMMA_TABLE);
    drawAndCompare(FovixTest::tableCalibration(FovixTest::tableInForce()));

    Color::setGammaValue(2.2, 2.2, 2.2);
    ASSERT_EQ(Color::getCalibrationMode(), Color::SOFTWARE_GAMMA_VALUE);
    drawAndCompare(FovixTest::gammaCalibration(2.2));

    // Additive overlap sums stored values, which are not luminance here.
    GratingArray pair(Gabor(), 2);
    pair.setBlend(Grating::ADD);
    FovixTest::expectException(
        [&] { pair.draw(*canvas); }, typeid(GratingArray), "ARGUMENT ERROR",
        "ADD sums stored colour values, which are not luminance under software calibration: "
        "calibrate in hardware to add.");
    Color::forceSoftwareCalibration(false);
    EXPECT_EQ(Color::getCalibrationMode(), Color::HARDWARE_GAMMA_VALUE);
}
