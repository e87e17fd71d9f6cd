// Stimuli drawn by the shader layer on a real canvas (Xvfb, llvmpipe): the
// back buffer is read before any swap and every pixel is checked against the
// formula computed in double precision. Calibration modes other than none
// are checked on Xorg (tests/xorg/stimulus_calibration_test.cpp).
#include <gtest/gtest.h>

#include <fovix.h>

#include "AllocationCounter.h"
#include "ShaderLayer.h"
#include "SharedCanvas.h"
#include "StimulusModel.h"
#include "TestSupport.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

using namespace Fovix;
using FovixTest::compareGrating;
using FovixTest::GratingCase;
using FovixTest::Levels;
using FovixTest::readLevels;

namespace {

// Every test in this file draws on the one canvas shared through FovixTest, so nothing a test
// leaves behind may matter to the next: the fixture's SetUp repaints the back buffer, and the
// refusal tests that use it only draw where an exception stops the drawing.
auto& canvas = FovixTest::sharedCanvas;
const Color background(0.2);  // level 51
// The level the background must read back as: 0.2 x 255 is exactly 51, so a pixel outside every
// stimulus compares equal to this number and not merely near it.
const int backgroundLevel = 51;

// Each fixture test starts on a back buffer filled with the background, and no test here swaps
// before reading, so what is read is only what that test drew.
class Stimuli : public ::testing::Test {
protected:
    void SetUp() override { canvas->clear(background, Canvas::BACK); }
    // Reads a w x h block of levels starting at (left, top), in the same coordinates the tests use
    // to place stimuli: region(0, 0, 200, 100) is later indexed as l.red(x + 100, y). The canvas
    // height is passed on to readLevels.
    static Levels region(int left, int top, int w, int h) {
        return readLevels(left, top, w, h, canvas->getHeight());
    }
};

// Each setter returns the grating, which is why the calls chain. The grating is returned by value,
// so every call builds a fresh one from the case.
Grating gratingOf(const GratingCase& c) {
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
    return g;
}

// Orientations, phases, frequencies, apertures and sub-pixel centres.
const GratingCase gratingCases[] = {
    {"sine, vertical", Grating::SINE, Grating::NO_APERTURE, 0, 0, 0, 0.05, 1, 0.5, 40, 40, 48},
    {"sine, 30 degrees, phase 90", Grating::SINE, Grating::NO_APERTURE, 0, 30, 90, 0.1, 0.8, 0.5, 100.5, 40, 48},
    {"sine, 117 degrees, fine", Grating::SINE, Grating::NO_APERTURE, 0, 117, 200, 0.31, 0.6, 0.4, 160.25, 40.75,
     48},
    {"sine, horizontal, low contrast", Grating::SINE, Grating::NO_APERTURE, 0, 90, -45, 0.02, 0.1, 0.6, 220, 40,
     48},
    {"square, 45 degrees", Grating::SQUARE, Grating::NO_APERTURE, 0, 45, 10, 0.07, 0.5, 0.5, 280, 40, 48},
    {"circle", Grating::SINE, Grating::CIRCLE, 0, 60, 30, 0.08, 1, 0.5, 40.5, 110.5, 50},
    {"raised cosine, 8 px edge", Grating::SINE, Grating::RAISED_COSINE, 8, 10, 0, 0.06, 1, 0.5, 110, 110, 56},
    {"raised cosine, 20 px edge, 150 degrees", Grating::SINE, Grating::RAISED_COSINE, 20, 150, 270, 0.12, 0.7,
     0.45, 180.3, 110.6, 60},
    {"Gabor", Grating::SINE, Grating::GAUSSIAN, 8, 0, 90, 0.1, 1, 0.5, 250, 110, 48},
    {"Gabor, 75 degrees, phase 33", Grating::SINE, Grating::GAUSSIAN, 6.5, 75, 33, 0.15, 0.9, 0.5, 320.5, 110.25,
     40},
};

}  // namespace

// Every case is drawn before any is read, so a case that drew outside its own square would show up
// in its neighbour's region as well as in its own.
TEST_F(Stimuli, GratingsMatchTheFormulaWithinOneLevel) {
    for (const GratingCase& c : gratingCases)
        gratingOf(c).draw(*canvas);
    for (const GratingCase& c : gratingCases) {
        // The region is the stimulus's square plus two pixels of background on each side. For the
        // first case (x 40, size 48): floor(40 - 24) - 2 = 14 and side 53, so columns 14 to 66
        // around a patch spanning 16 to 64. The next case's region starts at 74, so regions never
        // overlap.
        const int left = static_cast<int>(std::floor(c.x - c.size / 2)) - 2;
        const int top = static_cast<int>(std::floor(c.y - c.size / 2)) - 2;
        const int side = static_cast<int>(c.size) + 5;
        // compareGrating returns an empty string when every pixel matches within a level, and
        // otherwise a description that gtest prints on failure.
        EXPECT_EQ(compareGrating(c, FovixTest::identityCalibration("no calibration"),
                                 region(left, top, side, side), backgroundLevel),
                  "");
    }
}

TEST_F(Stimuli, AGaborIsAGratingInAGaussianAperture) {
    // A Gabor of size 40 whose sigma, as checked at the end, is 6.
    Gabor gabor(40, 6);
    gabor.setSpatialFrequency(0.1).setOrientation(20).setPhase(45).centering(50, 50);
    gabor.draw(*canvas);
    // Copying the Gabor into a plain Grating must keep its Gaussian aperture and carrier. Only the
    // centre moves, 100 pixels right, so the two 50 x 50 squares around the centres must match
    // pixel for pixel, including the background border beyond the 40-pixel patch.
    Grating same = gabor;
    same.centering(150, 50).draw(*canvas);
    const Levels l = region(0, 0, 200, 100);
    for (int y = 25; y < 75; ++y)
        for (int x = 25; x < 75; ++x)
            ASSERT_EQ(l.red(x, y), l.red(x + 100, y)) << x << ", " << y;
    EXPECT_EQ(gabor.getAperture(), Grating::GAUSSIAN);
    EXPECT_EQ(gabor.getSigma().value(), 6);
}

// Where a stimulus shows its mean colour (contrast 0) the level is the
// nearest to the colour's stored value, halves up (0.5 gives 128, 0.3 gives
// 77: 0.3 x 255 is 76.5 in double precision), and so exactly a rectangle's
// of that colour wherever the two cannot round apart.
TEST_F(Stimuli, TheMeanColourLandsOnTheLevelOfARectangle) {
    // 127.5 / 255 and 76.5 / 255 sit exactly on a half level. 0.002 gives 0.51, which must round
    // up to 1 and not down to 0.
    const double means[] = {0.5, 0.3, 0.1234, 0.71, 0.99, 127.5 / 255, 76.5 / 255, 0.002};
    randomize(1);  // the framework seeds at start-up; this test has no fovix_main
    int x = 0;
    for (double m : means) {
        // Per mean a 10-pixel-wide column holds three things: a rectangle in rows 0 to 9, a
        // grating of contrast 0 covering rows 10 to 19, and a 4-pixel square dot centred at row
        // 25. The dot's circular aperture of 0.001 pins it to the field's centre.
        canvas->rect(Rectangle(x, 0, x + 9, 9), Color(m));
        Grating().setSize(10).setContrast(0).setMean(Color(m)).centering(x + 4.5, 14.5).draw(*canvas);
        DotField dots(1);
        dots.setDotSize(4)
            .setRound(false)
            .setColor(Color(m))
            .setAperture(DotField::CIRCLE, 0.001)
            .centering(x + 5, 25);
        dots.draw(*canvas);
        // Columns are 10 pixels apart, so column i belongs to mean i / 10 in the check loop below.
        x += 10;
    }
    const Levels l = region(0, 0, x, 30);
    for (int i = 0; i < x; ++i) {
        const double m = means[i / 10];
        // Halves round up: 0.3 x 255 = 76.5 gives 77, and 0.5 x 255 = 127.5 gives 128.
        const int nearest = static_cast<int>(std::floor(m * 255 + 0.5));
        // Where truncation would give the same level: a rectangle's colour is
        // rounded only once every drawing path hands GL whole levels.
        const bool unambiguous = m * 255 - std::floor(m * 255) < 0.3;
        for (int y = 10; y < 20; ++y) {
            ASSERT_EQ(l.red(i, y), nearest) << "mean " << m << " at " << i << ", " << y;
            if (unambiguous) {
                ASSERT_EQ(l.red(i, y), l.red(i, 0)) << "mean " << m << " at " << i << ", " << y;
            }
        }
    }
    // The dot's centre pixel at row 25 must show the same level as the grating's pixel at row 15
    // in that column, so the dot's path rounds the colour as the grating's does.
    for (size_t k = 0; k < std::size(means); ++k)
        EXPECT_EQ(l.red(static_cast<int>(k) * 10 + 5, 25), l.red(static_cast<int>(k) * 10 + 5, 15)) << means[k];
}

TEST_F(Stimuli, ColouredMeansKeepEachChannel) {
    Grating g;
    // Contrast 0.5 and frequency 0.1 on a coloured mean. Each channel must be scaled by the same
    // factor (1 + s), so the red, green and blue ratio of 6 : 3 : 1 holds at every pixel.
    g.setSize(20).setContrast(0.5).setMean(Color(0.6, 0.3, 0.1, 1)).setSpatialFrequency(0.1).centering(10, 10);
    g.draw(*canvas);
    const Levels l = region(0, 0, 20, 20);
    for (int x = 0; x < 20; ++x) {
        // At x = 10 the sine is 0, so the expected levels there are 153, 76.5 and 25.5. Each check
        // allows one level either way.
        const double s = 0.5 * std::sin(2 * FovixTest::kStimulusPi * 0.1 * (x - 10));
        EXPECT_NEAR(l.red(x, 5), 0.6 * (1 + s) * 255, 1.0);
        EXPECT_NEAR(l.green(x, 5), 0.3 * (1 + s) * 255, 1.0);
        EXPECT_NEAR(l.blue(x, 5), 0.1 * (1 + s) * 255, 1.0);
    }
}

// An array draws each element as the single grating of its parameters does.
TEST_F(Stimuli, AnArrayDrawsWhatSingleGratingsDraw) {
    // The array copies the Gabor prototype's settings into 3 elements. Each element's public
    // fields then override position, orientation, phase and contrast one by one.
    GratingArray array(Gabor(32, 5).setSpatialFrequency(0.12), 3);
    const double xs[] = {30, 80.5, 130.25}, ors[] = {0, 45.5, 300}, phs[] = {0, 123, -40}, cs[] = {1, 0.4, 0.75};
    for (int i = 0; i < 3; ++i) {
        array[i].x = xs[i];
        array[i].y = 30;
        array[i].orientation = ors[i];
        array[i].phase = phs[i];
        array[i].contrast = cs[i];
    }
    // From the comment and the single Gabor below: sigma follows the size in proportion, 5 x 48 /
    // 32 = 7.5.
    array[2].size = 48;  // the aperture scales with it: sigma 7.5
    array.draw(*canvas);
    const Levels together = region(0, 0, 170, 60);

    // The same three stimuli are drawn again as separate Gabors on a cleared buffer. The bytes
    // must then be identical, not merely within a level.
    canvas->clear(background, Canvas::BACK);
    for (int i = 0; i < 3; ++i) {
        Gabor one(i == 2 ? 48 : 32, i == 2 ? 7.5 : 5);
        one.setSpatialFrequency(0.12).setOrientation(ors[i]).setPhase(phs[i]).setContrast(cs[i]).centering(xs[i],
                                                                                                           30);
        one.draw(*canvas);
    }
    const Levels single = region(0, 0, 170, 60);
    EXPECT_EQ(together.rgb, single.rgb);
}

TEST_F(Stimuli, DrawingAnArrayAgainAllocatesNothing) {
    // 200 small Gabors on a 20 x 10 grid 20 pixels apart, from (10, 10) to (390, 190).
    GratingArray array(Gabor(16, 3), 200);
    for (int i = 0; i < 200; ++i) {
        array[i].x = 10 + (i % 20) * 20;
        array[i].y = 10 + (i / 20) * 20;
    }
    // This first draw happens before counting starts, so whatever it sets up is not counted. Only
    // the three later draws are counted, and each of them changes every phase.
    array.draw(*canvas);
    FovixTest::startCountingAllocations();
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < 200; ++i)
            array[i].phase = frame * 30 + i;
        array.draw(*canvas);
    }
    EXPECT_EQ(FovixTest::stopCountingAllocations(), 0);
}

// ADD: deviations from the mean sum where patches overlap, negative ones too.
TEST_F(Stimuli, AdditiveOverlapSumsTheDeviations) {
    const Color mean(0.5);
    canvas->clear(mean, Canvas::BACK);
    // (95, 95) lies outside both patches, which cover x 20 to 72 and y 20 to 66. It therefore
    // reads the level the mean colour really lands on, and each expected value is built on that
    // level.
    const int base = region(95, 95, 1, 1).red(95, 95);
    GratingArray pair(Gabor(40, 7).setSpatialFrequency(0.08).setMean(mean), 2);
    pair.setBlend(Grating::ADD);
    pair[0].x = 40;
    pair[0].y = 40;
    pair[1].x = 52;
    pair[1].y = 46;
    pair[1].orientation = 70;
    pair[1].phase = 90;
    pair.draw(*canvas);
    const Levels l = region(0, 0, 100, 100);
    // The expected deviation of one patch: half of the 40-pixel size bounds it at 20, and sigma 7
    // gives the 2 x 49 in the Gaussian. The factor 0.5 is the mean colour at full contrast, and
    // the carrier's phase is measured from the patch's centre.
    const auto deviation = [](double x, double y, double cx, double cy, double o, double p) {
        const double dx = x - cx, dy = y - cy, t = o * FovixTest::kStimulusPi / 180;
        if (std::fabs(dx) > 20 || std::fabs(dy) > 20)
            return 0.0;
        return 0.5 * std::exp(-(dx * dx + dy * dy) / (2 * 49.0)) *
               std::sin(2 * FovixTest::kStimulusPi * 0.08 * (dx * std::cos(t) + dy * std::sin(t)) +
                        p * FovixTest::kStimulusPi / 180);
    };
    int beyond = 0;
    for (int y = 15; y < 72; ++y)
        for (int x = 15; x < 78; ++x) {
            // Pixels exactly on a patch's square edge (20 from a centre in x or y) are skipped,
            // because they may fall on either side.
            if (std::fabs(std::fabs(x - 40) - 20) < 1e-9 || std::fabs(std::fabs(y - 46) - 20) < 1e-9 ||
                std::fabs(std::fabs(x - 52) - 20) < 1e-9 || std::fabs(std::fabs(y - 40) - 20) < 1e-9)
                continue;
            // Where both patches overlap their deviations add. A sum pushing past 0 or 255 is
            // clamped before the comparison.
            const double want = base + (deviation(x, y, 40, 40, 0, 0) + deviation(x, y, 52, 46, 70, 90)) * 255;
            // Each patch rounds its own deviation; the sum is clipped to the levels there are.
            beyond += std::fabs(l.red(x, y) - std::clamp(want, 0.0, 255.0)) > 1.5;
        }
    // No pixel of the region may stray more than 1.5 levels from the summed formula: half a level
    // for each patch's rounding, plus margin.
    EXPECT_EQ(beyond, 0);
}

// ---- noise --------------------------------------------------------------------------

TEST_F(Stimuli, TheSameSeedDrawsTheSameNoise) {
    randomize(4242);
    Noise first(Noise::UNIFORM, 16, 12, 3);
    // 16 x 12 samples at 3 pixels a check.
    first.setContrast(0.5).centering(29.5, 29.5);  // 48 x 36 pixels from (6, 12)
    first.draw(*canvas);
    const Levels a = region(0, 0, 60, 60);
    canvas->clear(background, Canvas::BACK);
    // Reseeding with the same number must make the second noise draw byte for byte what the first
    // did.
    randomize(4242);
    Noise second(Noise::UNIFORM, 16, 12, 3);
    second.setContrast(0.5).centering(29.5, 29.5);
    second.draw(*canvas);
    EXPECT_EQ(region(0, 0, 60, 60).rgb, a.rgb);
    // Each sample is a 3 x 3 check showing mean x (1 + contrast x sample).
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 16; ++column) {
            // The mean is left unset and is assumed to be 0.5 here, at contrast 0.5. A sample of 1
            // thus gives 0.75 x 255 = 191.25.
            const double want = 0.5 * (1 + 0.5 * second.sample(column, row)) * 255;
            for (int k = 0; k < 9; ++k)
                ASSERT_NEAR(a.red(6 + column * 3 + k % 3, 12 + row * 3 + k / 3), want, 1.0)
                    << column << ", " << row;
        }
    // redraw draws fresh samples for the second noise, while the first keeps its own, so their
    // corner samples must differ.
    second.redraw();
    EXPECT_NE(second.sample(0, 0), first.sample(0, 0));
}

TEST_F(Stimuli, NoiseHasTheStatedMeanAndContrast) {
    struct Case {
        Noise::Kind kind;
        double rmsPerContrast;  // RMS contrast / contrast
    };
    // The RMS contrast each kind should give per unit of contrast: the standard deviation of its
    // samples. Uniform on [-1, 1] has 1/sqrt(3), binary plus or minus 1 has 1, and the Gaussian is
    // expected to have 1/3.
    const Case cases[] = {{Noise::UNIFORM, 1 / std::sqrt(3.0)}, {Noise::BINARY, 1}, {Noise::GAUSSIAN, 1 / 3.0}};
    for (const Case& c : cases) {
        randomize(77);
        Noise noise(c.kind, 128, 128);
        noise.setContrast(0.4).setMean(Color(0.5)).centering(63.5, 63.5);
        canvas->clear(background, Canvas::BACK);
        noise.draw(*canvas);
        const Levels l = region(0, 0, 128, 128);
        double sum = 0, squares = 0;
        // All three channels of the grey noise are pooled. Each channel carries the same level, so
        // the statistics match those of one channel.
        for (unsigned char v : l.rgb) {
            sum += v / 255.0;
            squares += (v / 255.0) * (v / 255.0);
        }
        // RMS contrast is the standard deviation divided by the mean. For uniform noise at
        // contrast 0.4 that is 0.4 / sqrt(3), about 0.231.
        const double n = l.rgb.size(), mean = sum / n, rms = std::sqrt(squares / n - mean * mean) / mean;
        // 16384 samples: the standard error of the mean is under 0.2 % of it.
        EXPECT_NEAR(mean, 0.5, 0.005) << c.kind;
        EXPECT_NEAR(rms, 0.4 * c.rmsPerContrast, 0.01) << c.kind;
    }
}

TEST_F(Stimuli, FilteredNoiseKeepsItsBandAndPeak) {
    randomize(9);
    Noise noise(Noise::GAUSSIAN, 64, 64);
    // Only the samples are inspected; nothing is drawn here.
    noise.setBandPass(0.1, 0.2);
    double peak = 0, sum = 0;
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) {
            peak = std::max(peak, std::fabs(noise.sample(c, r)));
            sum += noise.sample(c, r);
        }
    // After filtering, the samples are expected to be scaled so that the largest magnitude is
    // exactly 1 and their mean is 0.
    EXPECT_NEAR(peak, 1.0, 1e-6);
    EXPECT_NEAR(sum / 4096, 0.0, 1e-4);
    // A band of 0.1 to 0.2 cycles per pixel: neighbours are strongly correlated
    // (cos(2 pi f) above 0.3), unlike white noise.
    double along = 0, power = 0;
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) {
            // The neighbour of the last column is column 0, so the correlation is taken around the
            // grid.
            along += noise.sample(c, r) * noise.sample((c + 1) % 64, r);
            power += noise.sample(c, r) * noise.sample(c, r);
        }
    EXPECT_GT(along / power, 0.3);
    // After switching to 1/f filtering the samples must still be non-zero.
    noise.setOneOverF();
    EXPECT_NE(noise.sample(3, 3), 0.0);
}

// ---- dot fields -------------------------------------------------------------------------

// Read back over frames: the signal dots move by the stated displacement,
// and a count of exactly round(coherence x N) dots does so.
TEST_F(Stimuli, SignalDotsMoveByTheStatedDisplacement) {
    randomize(31);
    DotField dots(40);
    const double perFrame = 3;  // pixels: 180 per second at 60 Hz
    // The speed is given per second. Only at 60 Hz does 180 pixels a second come to the 3 pixels
    // per frame that the checks expect.
    ASSERT_DOUBLE_EQ(canvas->getRefreshRate(), 60.0);
    dots.setDotSize(1).setRound(false).setCoherence(0.5).setDirection(0).setSpeed(perFrame * 60);
    // A 400 x 100 rectangle centred at (300.25, 200.25) runs from x 100.25 to 500.25. The
    // quarter-pixel offset keeps most dot positions off pixel edges.
    dots.setAperture(DotField::RECTANGLE, 400, 100).centering(300.25, 200.25);
    dots.setColor(Color::white);
    std::vector<Point> before;
    canvas->clear(Color::black, Canvas::BACK);
    dots.draw(*canvas);
    // The pixels lit in the first frame, compared later with where each dot was before moving.
    std::set<std::pair<int, int>> litBefore;
    const Levels a = region(0, 0, 600, 300);
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 600; ++x) {
            if (a.red(x, y) == 255)
                litBefore.insert({x, y});
        }
    }
    for (int i = 0; i < dots.size(); ++i)
        before.push_back(dots.position(i));
    // The dots move only once the frame has been flipped. The draw after the flip is the one that
    // advances them.
    canvas->flip(1);
    canvas->clear(Color::black, Canvas::BACK);
    dots.draw(*canvas);
    dots.draw(*canvas);  // a second draw in the same frame does not move them again
    const Levels b = region(0, 0, 600, 300);

    int signals = 0, movedByStep = 0, litMoved = 0;
    for (int i = 0; i < dots.size(); ++i) {
        const Point p = dots.position(i);
        signals += dots.isSignal(i);
        // Moved by the step, or by the step less the aperture's width where it wrapped.
        const double dx = p.x - before[i].x, moved = dx < -200 ? dx + 400 : dx;
        if (dots.isSignal(i)) {
            EXPECT_NEAR(moved, perFrame, 1e-9) << "dot " << i;
            EXPECT_NEAR(p.y - before[i].y, 0, 1e-9) << "dot " << i;
        }
        movedByStep += std::fabs(moved - perFrame) < 1e-9 && std::fabs(p.y - before[i].y) < 1e-9;
        // The pixel of a one-pixel dot is the one whose centre it covers; a dot
        // within the rasteriser's sub-pixel precision of a pixel edge may go either way.
        const auto nearEdge = [](double v) { return std::fabs(v - std::floor(v) - 0.5) < 0.01; };
        if (nearEdge(p.x) || nearEdge(p.y) || nearEdge(before[i].x) || nearEdge(before[i].y))
            continue;
        // Rounding to the nearest pixel picks the pixel whose centre the dot's point lies on.
        const int px = static_cast<int>(std::floor(p.x + 0.5)), py = static_cast<int>(std::floor(p.y + 0.5));
        ASSERT_EQ(b.red(px, py), 255) << "dot " << i << " at " << p.x << ", " << p.y;
        const int bx = static_cast<int>(std::floor(before[i].x + 0.5));
        const int by = static_cast<int>(std::floor(before[i].y + 0.5));
        // A signal dot counts only if its old pixel was lit, and if its new pixel is 3 to the
        // right of the old one (or, after a wrap, 397 to the left) in the same row.
        litMoved += litBefore.count({bx, by}) && (px - bx == 3 || px - bx == -397) && py == by;
    }
    // round(0.5 x 40) = 20 signal dots.
    EXPECT_EQ(signals, 20);
    // Exactly 20 dots made the step, so none of the noise dots happened to take the signal's
    // displacement as well.
    EXPECT_EQ(movedByStep, 20);  // noise dots go their own ways (none wraps in one step here)
    EXPECT_GE(litMoved, 17);     // the signal dots, less any too near a pixel edge
}

TEST_F(Stimuli, DotsLeavingTheApertureWrapAndExpiredDotsAreReplotted) {
    randomize(5);
    DotField dots(300);
    // A circle of 100 across: every position must stay within radius 50 of the field's origin.
    // With a lifetime of 5, every age must stay below 5.
    dots.setCoherence(1).setDirection(30).setAperture(DotField::CIRCLE, 100).setLifetime(5);
    for (int step = 0; step < 40; ++step) {
        // advance takes a displacement in pixels, as the rectangle case below shows: ten steps of
        // 10 cross its 100-pixel width.
        dots.advance(7.0);
        for (int i = 0; i < dots.size(); ++i) {
            const Point p = dots.position(i);
            ASSERT_LE(p.x * p.x + p.y * p.y, 50.0 * 50.0 + 1e-9) << "dot " << i << " step " << step;
            ASSERT_LT(dots.age(i), 5);
        }
    }
    DotField square(50);
    square.setCoherence(1).setDirection(0).setAperture(DotField::RECTANGLE, 100, 60);
    // With coherence 1 and direction 0, the first dot moves straight along x. After 100 pixels it
    // must wrap back exactly to where it started.
    const Point start = square.position(0);
    for (int step = 0; step < 10; ++step)
        square.advance(10);  // once across the width: back where it began
    EXPECT_NEAR(square.position(0).x, start.x, 1e-9);
    EXPECT_NEAR(square.position(0).y, start.y, 1e-9);
}

// ---- images through masks --------------------------------------------------------------------

TEST_F(Stimuli, ImagesAreDrawnThroughMasks) {
    // A white 41 x 41 image, drawn three times through different masks at x 10, 60 and 110.
    Image picture(41, 41, Image::RGB, Image::UBYTE);
    picture.clear(Color(1.0));
    picture.quicken(true);
    // A circular mask on a 41-pixel image centred at (30, 30) gives radius 20.5. Pixels within one
    // unit of r squared = 20.5 x 20.5 are skipped because they may fall either way.
    ImageMask(ImageMask::CIRCLE).draw(*canvas, picture, 10, 10);
    // A luminance window that is opaque on its left 20 columns and transparent on the rest.
    Image window(41, 41, Image::LUMINANCE, Image::UBYTE);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            window.pix(x, y, Color(x < 20 ? 1.0 : 0.0));
    window.quicken(true);
    ImageMask(window).draw(*canvas, picture, 60, 10);
    // The Gaussian mask with 6 is checked against exp(-r squared / 72), that is 2 x 6 x 6: the
    // white blends into the background by that weight.
    ImageMask(ImageMask::GAUSSIAN, 6).draw(*canvas, picture, 110, 10);
    const Levels l = region(0, 0, 160, 60);
    for (int y = 10; y < 51; ++y)
        for (int x = 10; x < 51; ++x) {
            const double r2 = (x - 30) * (x - 30) + (y - 30) * (y - 30);
            if (std::fabs(r2 - 20.5 * 20.5) > 1) {
                ASSERT_EQ(l.red(x, y), r2 < 20.5 * 20.5 ? 255 : backgroundLevel) << x << ", " << y;
            }
            ASSERT_EQ(l.red(x + 50, y), x - 10 < 20 ? 255 : backgroundLevel) << x + 50 << ", " << y;
            const double alpha = std::exp(-r2 / 72);
            ASSERT_NEAR(l.red(x + 100, y), 255 * alpha + backgroundLevel * (1 - alpha), 1.0)
                << x + 100 << ", " << y;
        }
    // This image is never quickened, so the mask must refuse it with the message below.
    Image plain(8, 8, Image::RGB, Image::UBYTE);
    FovixTest::expectException([&] { ImageMask(ImageMask::CIRCLE).draw(*canvas, plain, 0, 0); }, typeid(ImageMask),
                               "ARGUMENT ERROR", "the image must be quickened (Image::quicken) for this canvas.");
}

// ---- degrees of visual angle ------------------------------------------------------------------

TEST_F(Stimuli, SizesAndFrequenciesInDegreesUseThePhysicalSettings) {
    // With a 40-wide screen of 1024 pixels at a distance of 57, one degree is 2 x 57 x tan(0.5
    // degree) x 1024 / 40, about 25.47 pixels.
    canvas->setPhysicalSettings(40, 30, 57, 1024, 768);
    const double perDegree = 2 * 57 * std::tan(FovixTest::kStimulusPi / 360) * 1024 / 40;
    EXPECT_NEAR(canvas->arcdegToPixels(1), perDegree, 1e-9);
    Grating inDegrees;
    // The size of 2 degrees is matched below by the width 2 degrees subtend as a whole, about
    // 50.94 pixels. The frequency of 2 cycles per degree is matched by 2 / 25.47, about 0.0785
    // cycles per pixel.
    inDegrees.setSize(2 | arcdeg).setSpatialFrequency(2 | cyclesPerDegree).centering(60, 60);
    inDegrees.draw(*canvas);
    const Levels a = region(0, 0, 120, 120);
    canvas->clear(background, Canvas::BACK);
    Grating inPixels;
    inPixels.setSize(2 * 57 * std::tan(FovixTest::kStimulusPi / 180) * 1024 / 40)
        .setSpatialFrequency(2 / perDegree)
        .centering(60, 60);
    inPixels.draw(*canvas);
    EXPECT_EQ(region(0, 0, 120, 120).rgb, a.rgb);
    // Zeroing the settings makes degrees unusable. The refusal comes when the grating is drawn,
    // not when its size was set.
    canvas->setPhysicalSettings(0, 0, 0, 0, 0);
    FovixTest::expectException(
        [&] { inDegrees.draw(*canvas); }, typeid(Canvas), "ARGUMENT ERROR",
        "degrees of visual angle need the canvas's physical settings (setPhysicalSettings).");
}

// ---- refusals ---------------------------------------------------------------------------------

TEST(StimulusRefusals, BadParametersAreRefusedWithClearTexts) {
    Grating g;
    // NaN and infinity must be refused like negatives or zero wherever a finite number is asked
    // for.
    const double nan = std::nan(""), inf = INFINITY;
    struct Case {
        std::function<void()> action;
        const char* message;
    };
    const Case cases[] = {
        {[&] { g.setSize(-4); }, "width must be a finite number above zero."},
        {[&] { g.setSize(10, 0); }, "height must be a finite number above zero."},
        {[&] { g.setSize(inf); }, "width must be a finite number above zero."},
        {[&] { g.setSpatialFrequency(0.0); }, "spatial frequency must be a finite number above zero."},
        {[&] { g.setSpatialFrequency(-0.1); }, "spatial frequency must be a finite number above zero."},
        {[&] { g.setSpatialFrequency(nan); }, "spatial frequency must be a finite number above zero."},
        {[&] { g.setContrast(1.01); }, "contrast must be within [0, 1]."},
        {[&] { g.setContrast(-0.2); }, "contrast must be within [0, 1]."},
        {[&] { g.setContrast(nan); }, "contrast must be within [0, 1]."},
        {[&] { g.setOrientation(nan); }, "orientation must be a finite number."},
        {[&] { g.setPhase(Angle(inf)); }, "phase must be a finite number."},
        {[&] { g.centering(nan, 0); }, "x must be a finite number."},
        {[&] {
             Color bad(0.5);
             // Color's fields are public, so a bad component is planted here without going through
             // a constructor.
             bad.g = nan;  // the fields are public
             g.setMean(bad);
         },
         "the mean colour must have finite components."},
        {[&] { g.setAperture(Grating::GAUSSIAN, 0); }, "sigma must be a finite number above zero."},
        {[&] { g.setAperture(Grating::RAISED_COSINE, -1); }, "edge must be a finite number of zero or more."},
        {[&] { g.setSize(-2 | arcdeg); }, "width must be a finite number above zero."},
    };
    for (const Case& c : cases)
        FovixTest::expectException(c.action, typeid(Grating), "ARGUMENT ERROR", c.message);
    // The grating still has its default contrast and width after all the refused calls, so a
    // refused setter leaves the grating as it was.
    EXPECT_EQ(g.getContrast(), 1);  // nothing changed
    EXPECT_EQ(g.getWidth().value(), 256);

    FovixTest::expectException([] { Noise(Noise::UNIFORM, 0, 4); }, typeid(Noise), "ARGUMENT ERROR",
                               "columns and rows must be 1 or more.");
    FovixTest::expectException([] { Noise(Noise::BINARY, 4, 4, 0); }, typeid(Noise), "ARGUMENT ERROR",
                               "the check size must be 1 pixel or more.");
    FovixTest::expectException([] { Noise(Noise::BINARY, 4, 4).setBandPass(0.3, 0.1); }, typeid(Noise),
                               "ARGUMENT ERROR", "the band's low end must not be above its high end.");
    FovixTest::expectException([] { DotField(-1); }, typeid(DotField), "ARGUMENT ERROR",
                               "the number of dots must be zero or more.");
    FovixTest::expectException([] { DotField(3).setCoherence(2); }, typeid(DotField), "ARGUMENT ERROR",
                               "coherence must be within [0, 1].");
    FovixTest::expectException([] { DotField(3).setDotSize(-1); }, typeid(DotField), "ARGUMENT ERROR",
                               "dot size must be a finite number above zero.");
    FovixTest::expectException([] { DotField(3).setSpeed(INFINITY); }, typeid(DotField), "ARGUMENT ERROR",
                               "speed must be a finite number of zero or more.");
    GratingArray array(Gabor(), 2);
    // Element fields are plain members, so a contrast of 3 is only refused when the array is
    // drawn. The message names the element's index.
    array[1].contrast = 3;
    FovixTest::expectException([&] { array.draw(*canvas); }, typeid(GratingArray), "ARGUMENT ERROR",
                               "element 1 is refused: positions, angles and sizes must be finite, sizes zero or "
                               "more and contrast within [0, 1].");
}

// A context of OpenGL 1.4 (Mesa's override) runs no shaders: the first
// stimulus says so, and the program goes on.
TEST(StimulusRefusals, ACanvasWithoutShadersIsRefused) {
    // The probe runs as a separate program, so its OpenGL context can be changed through the
    // environment without touching the shared canvas.
    const auto shaders = FovixTest::runProgram(FovixTest::testProgram("stimulus_probe"));
    ASSERT_EQ(shaders.exitStatus, 0) << shaders.errors;
    EXPECT_EQ(shaders.output, "drawn\n");
    const auto none = FovixTest::runProgram(FovixTest::testProgram("stimulus_probe"), {},
                                            {"MESA_GL_VERSION_OVERRIDE=1.4"});
    ASSERT_EQ(none.exitStatus, 0) << none.errors;
    // The rfind from position 0 checks that the output begins with the error text. The version
    // string that follows it is not fixed, so the rest is found separately.
    EXPECT_EQ(none.output.rfind("Fovix::Canvas [API ERROR] The canvas's OpenGL (1.4", 0), 0u) << none.output;
    EXPECT_NE(none.output.find(") runs no shaders: stimuli need OpenGL 2.0 or later.\n"), std::string::npos)
        << none.output;
}

// A program that fails to compile is refused with the compiler's log, and
// the layer goes on drawing.
TEST_F(Stimuli, AShaderThatFailsToCompileGivesTheCompilersLog) {
    // The shader layer of the shared canvas: the refused program is registered on the same layer
    // the other tests draw through.
    ShaderLayer& layer = ShaderLayer::of(*canvas);
    try {
        layer.program("broken", "void main() { gl_Position = vec4(0.0); }",
                      "void main() { gl_FragColor = vec4(undeclaredValue); }");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.title, "SHADER ERROR");
        EXPECT_EQ(e.message.rfind("The shader program \"broken\" failed to compile (fragment shader): ", 0), 0u)
            << e.message;
        EXPECT_NE(e.message.find("undeclaredValue"), std::string::npos) << e.message;  // Mesa names it
    }
    // After the refused program, a default Gabor at (40, 40) must still change the pixel at its
    // centre from the background level.
    Gabor().centering(40, 40).draw(*canvas);
    EXPECT_NE(region(40, 40, 1, 1).red(40, 40), backgroundLevel);
}
