// The stimuli of the Windows build (WGL, libepoxy linked statically) under
// wine: gratings and Gabors against the formula within one level, an array,
// noise, a dot field and a masked image, read back from the back buffer.
#include "StimulusModel.h"

#include <fovix.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Fovix;
using FovixTest::compareGrating;
using FovixTest::GratingCase;
using FovixTest::Levels;
using FovixTest::readLevels;

namespace {

const GratingCase cases[] = {
    {"sine", Grating::SINE, Grating::NO_APERTURE, 0, 35, 60, 0.09, 0.8, 0.5, 40, 40, 48},
    {"raised cosine", Grating::SINE, Grating::RAISED_COSINE, 9, 120, 0, 0.11, 1, 0.45, 100.5, 40.25, 52},
    {"Gabor", Grating::SINE, Grating::GAUSSIAN, 7, 80, 90, 0.13, 1, 0.5, 160.25, 40, 44},
    {"square", Grating::SQUARE, Grating::CIRCLE, 0, 15, 30, 0.05, 0.6, 0.5, 220, 40.5, 40},
};

}  // namespace

// Draws the four cases side by side and reads each one back at the identity calibration.
// `compareGrating` returns an empty string when every level falls within tolerance.
TEST(WinStimuli, GratingsAndGaborsMatchTheFormula) {
    randomize(11);
    Canvas canvas(Canvas::FULLSCREEN);
    canvas.clear(Color(0.2), Canvas::BACK);
    // The background level is read from one pixel at (2, 2) after the clear and before any grating
    // is drawn.
    const int background = readLevels(2, 2, 1, 1, canvas.getHeight()).red(2, 2);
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
        g.draw(canvas);
    }
    for (const GratingCase& c : cases) {
        // The region read back is the grating's square widened by 2 pixels on the left and top and
        // 3 on the right and bottom. For example, a centre of 60.5 and a size of 20 give left
        // floor(50.5) - 2 = 48 and side 25.
        const int left = static_cast<int>(std::floor(c.x - c.size / 2)) - 2;
        const int top = static_cast<int>(std::floor(c.y - c.size / 2)) - 2;
        const int side = static_cast<int>(c.size) + 5;
        EXPECT_EQ(compareGrating(c, FovixTest::identityCalibration("no calibration"),
                                 readLevels(left, top, side, side, canvas.getHeight()), background),
                  "");
    }

    // An array of Gabors draws what single ones draw.
    canvas.clear(Color(0.5), Canvas::BACK);
    // The array's two elements are placed to match the two single Gabors drawn below, one of them
    // at orientation 45.
    GratingArray array(Gabor(32, 5).setSpatialFrequency(0.1), 2);
    array[0].x = 30;
    array[0].y = 100;
    array[1].x = 80.5;
    array[1].y = 100;
    array[1].orientation = 45;
    array.draw(canvas);
    const Levels together = readLevels(0, 80, 110, 40, canvas.getHeight());
    canvas.clear(Color(0.5), Canvas::BACK);
    Gabor(32, 5).setSpatialFrequency(0.1).centering(30, 100).draw(canvas);
    Gabor(32, 5).setSpatialFrequency(0.1).setOrientation(45).centering(80.5, 100).draw(canvas);
    // The raw bytes must be equal exactly, not merely within one level.
    EXPECT_EQ(readLevels(0, 80, 110, 40, canvas.getHeight()).rgb, together.rgb);

    // Noise: each check shows mean x (1 + contrast x sample).
    Noise noise(Noise::BINARY, 8, 8, 4);
    // Eight checks of 4 pixels each span 32 pixels around 315.5, which is the 300..332 square read
    // back below.
    noise.setContrast(0.5).centering(315.5, 115.5);
    noise.draw(canvas);
    const Levels n = readLevels(300, 100, 32, 32, canvas.getHeight());
    // Each check is sampled at offset (1, 2) inside it, away from its edges. A sample of 1 gives
    // 0.5 x 1.5 x 255 = 191.25, within 1 level.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            EXPECT_NEAR(n.red(300 + column * 4 + 1, 100 + row * 4 + 2),
                        0.5 * (1 + 0.5 * noise.sample(column, row)) * 255, 1.0);

    // A dot field draws each dot in its colour.
    canvas.clear(Color::black, Canvas::BACK);
    DotField dots(10);
    dots.setDotSize(5).setColor(Color::white).setAperture(DotField::CIRCLE, 100).centering(500, 300);
    dots.draw(canvas);
    const Levels d = readLevels(440, 240, 120, 120, canvas.getHeight());
    // Each dot's position is rounded to the nearest pixel and must read full white on the black
    // background.
    for (int i = 0; i < dots.size(); ++i) {
        const Point p = dots.position(i);
        EXPECT_EQ(d.red(static_cast<int>(std::floor(p.x + 0.5)), static_cast<int>(std::floor(p.y + 0.5))), 255);
    }

    // An image through a circular mask.
    Image picture(21, 21, Image::RGB, Image::UBYTE);
    picture.clear(Color::white);
    picture.quicken(true);
    // The mask's inside shows the white image at its centre (710, 110), while its corner (700,
    // 100) lies outside the circle and keeps the black of the earlier clear.
    ImageMask(ImageMask::CIRCLE).draw(canvas, picture, 700, 100);
    const Levels m = readLevels(700, 100, 21, 21, canvas.getHeight());
    EXPECT_EQ(m.red(710, 110), 255);
    EXPECT_EQ(m.red(700, 100), 0);
}
