// Drawing primitives on a real canvas (Xvfb, llvmpipe): the back buffer is
// read before any swap and checked pixel by pixel.
#include <gtest/gtest.h>

#include <fovix.h>

#include "PixelGrid.h"
#include "SharedCanvas.h"

#include <GL/gl.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

using Fovix::Canvas;
using Fovix::Color;
using Fovix::Point;
using Fovix::Rectangle;
using FovixTest::pixelBlock;
using FovixTest::PixelGrid;
using Pixels = PixelGrid::Pixels;

namespace {

// Colours packed as 0xRRGGBB, the form PixelGrid::at and pixelsOf compare against.
constexpr unsigned long kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kWhite = 0xffffff;

// Builds a rectangle from its four edges; the canvas fills edges inclusively, so box(0, 0, 0, 0)
// is exactly one pixel.
Rectangle box(double left, double top, double right, double bottom) {
    return Rectangle().set(left, top, right, bottom);
}

auto& canvas = FovixTest::sharedCanvas;

// Every test starts from a black back buffer, so litPixels holds only what that test drew.
class CanvasDrawing : public ::testing::Test {
protected:
    void SetUp() override { canvas->clear(Color::black, Canvas::BACK); }

    // Reads the whole back buffer without a swap, so what is checked is exactly what was drawn.
    static PixelGrid back() { return PixelGrid::read(GL_BACK, canvas->getWidth(), canvas->getHeight()); }
};

}  // namespace

// ---- rectangles: inclusive edges ------------------------------------------------------

TEST_F(CanvasDrawing, ARectangleOfOnePixelFillsExactlyThatPixel) {
    canvas->rect(box(0, 0, 0, 0), Color::red);
    EXPECT_EQ(back().litPixels(), (Pixels{{0, 0}}));
}

// Edges 10..19 and 20..29 give a 10 × 10 block of 100 pixels, with both corners included.
TEST_F(CanvasDrawing, ARectangleFillsItsEdgesInclusively) {
    canvas->fillRect(Rectangle(10, 20, 19, 29), Color::red);
    const PixelGrid grid = back();
    EXPECT_EQ(grid.litPixels(), pixelBlock(10, 20, 19, 29));
    EXPECT_EQ(grid.at(10, 20), kRed);
}

// Three array forms: one colour per rectangle, one colour for the first count rectangles, and a
// half-open index range [first, last).
TEST_F(CanvasDrawing, TheArrayFormsFillEachRectangleInItsColour) {
    const Rectangle rs[3] = {box(0, 0, 1, 1), box(10, 0, 11, 1), box(20, 0, 21, 1)};
    const Color cs[3] = {Color::red, Color::green, Color::blue};

    canvas->rect(3, rs, cs);
    PixelGrid grid = back();
    EXPECT_EQ(grid.pixelsOf(kRed), pixelBlock(0, 0, 1, 1));
    EXPECT_EQ(grid.pixelsOf(kGreen), pixelBlock(10, 0, 11, 1));
    EXPECT_EQ(grid.pixelsOf(kBlue), pixelBlock(20, 0, 21, 1));

    canvas->clear(Color::black, Canvas::BACK);
    // A count of 2 draws only the first two of the three rectangles.
    canvas->fillRect(2, rs, Color::white);
    EXPECT_EQ(back().litPixels(), [] {
        Pixels both = pixelBlock(0, 0, 1, 1);
        both.merge(pixelBlock(10, 0, 11, 1));
        return both;
    }());

    canvas->clear(Color::black, Canvas::BACK);
    canvas->rect(1u, 3u, rs, cs);  // indices 1 and 2 only
    grid = back();
    EXPECT_TRUE(grid.pixelsOf(kRed).empty());
    EXPECT_EQ(grid.pixelsOf(kGreen), pixelBlock(10, 0, 11, 1));
    EXPECT_EQ(grid.pixelsOf(kBlue), pixelBlock(20, 0, 21, 1));
}

// The array forms draw exactly what single calls draw, in any colour (a
// rasteriser's faster paths may round colour levels differently).
TEST_F(CanvasDrawing, ManyColouredRectanglesMatchSingleCallsPixelForPixel) {
    // 500 rectangles 4 to 10 pixels wide and 3 to 7 tall; x stays below 1000 and y below 740, so
    // every rectangle lies on the 1024 × 768 canvas. The colour divisors give levels below 1 that
    // fall between framebuffer steps, where rounding could differ.
    std::vector<Rectangle> rs;
    std::vector<Color> cs;
    for (int i = 0; i < 500; ++i) {
        const double x = (i * 37) % 1000, y = (i * 53) % 740;
        rs.push_back(box(x, y, x + 3 + i % 7, y + 2 + i % 5));
        cs.push_back(Color((i % 17) / 16.3, (i % 11) / 10.7, (i % 5) / 4.1, 1));
    }
    for (int i = 0; i < 500; ++i)
        canvas->rect(rs[i], cs[i]);
    const PixelGrid singles = back();

    canvas->clear(Color::black, Canvas::BACK);
    canvas->rect(500, rs.data(), cs.data());
    const PixelGrid array = back();
    canvas->clear(Color::black, Canvas::BACK);
    canvas->rect(0u, 500u, rs.data(), cs.data());
    const PixelGrid range = back();

    // Counts every pixel where either the count form or the range form differs from the single
    // calls, over the full canvas.
    int differences = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            differences += (array.at(x, y) != singles.at(x, y)) + (range.at(x, y) != singles.at(x, y));
    EXPECT_EQ(differences, 0);
    // The array forms leave the shade model flat.
    GLint shading = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shading);
    EXPECT_EQ(shading, GL_FLAT);
}

// Counts of zero or below, an empty range (1, 1), a reversed range (2, 1) and a polygon of zero
// points must all leave the buffer black.
TEST_F(CanvasDrawing, ArrayFormsWithNoElementsDrawNothing) {
    const Rectangle rs[1] = {box(0, 0, 9, 9)};
    const Color cs[1] = {Color::red};
    double xs[1] = {5}, ys[1] = {5};
    const Point ps[1] = {Point(5, 5)};
    canvas->rect(0, rs, Color::red);
    canvas->rect(-1, rs, Color::red);
    canvas->rect(0, rs, cs);
    canvas->rect(-3, rs, cs);
    canvas->rect(1u, 1u, rs, cs);
    canvas->rect(2u, 1u, rs, cs);
    canvas->pix(0, xs, ys, Color::red);
    canvas->pix(-1, xs, ys, cs);
    canvas->pix(0, ps, cs);
    canvas->polygon(ps, 0, Color::red);
    EXPECT_TRUE(back().litPixels().empty());
}

// ---- points and lines --------------------------------------------------------------------

TEST_F(CanvasDrawing, PointsLightExactlyTheirPixels) {
    double xs[2] = {100, 101}, ys[2] = {200, 205};
    const Color cs[2] = {Color::green, Color::blue};
    const Point ps[2] = {Point(300, 1), Point(1023, 767)};
    const Color pcs[2] = {Color::white, Color::red};

    canvas->pix(5, 6, Color::red);
    canvas->drawPixel(Point(0, 767), Color::red);
    canvas->pix(2, xs, ys, Color::white);
    canvas->drawPixel(2, xs, ys, cs);  // the same places, now in their own colours
    canvas->pix(2, ps, pcs);

    const PixelGrid grid = back();
    // Six lit pixels, including the bottom-left (0, 767) and bottom-right (1023, 767) corners; the
    // two drawPixel points keep the colours they were redrawn in, not white.
    EXPECT_EQ(grid.litPixels(), (Pixels{{5, 6}, {0, 767}, {100, 200}, {101, 205}, {300, 1}, {1023, 767}}));
    EXPECT_EQ(grid.at(100, 200), kGreen);
    EXPECT_EQ(grid.at(101, 205), kBlue);
    EXPECT_EQ(grid.at(300, 1), kWhite);
    EXPECT_EQ(grid.at(1023, 767), kRed);
}

// A segment starts on its first end point and stops just short of the second.
TEST_F(CanvasDrawing, LinesRunFromTheFirstEndPointUpToTheSecond) {
    // From (10, 10) to (20, 10) lights x 10..19; the vertical segment lights y 12..19; the
    // diagonal lights (30, 10) to (34, 14), five pixels.
    canvas->line(10, 10, 20, 10, Color::white);
    canvas->drawLine(Point(10, 12), Point(10, 20), Color::white);
    canvas->line(Point(30, 10), Point(35, 15), Color::white);

    Pixels expected = pixelBlock(10, 10, 19, 10);
    expected.merge(pixelBlock(10, 12, 10, 19));
    for (int i = 0; i < 5; ++i)
        expected.insert({30 + i, 10 + i});
    EXPECT_EQ(back().litPixels(), expected);
}

// ---- ovals -----------------------------------------------------------------------------

TEST_F(CanvasDrawing, TheOvalListsAreFourConsecutiveDisplayLists) {
    // List k is the first list's name plus k, and each name is a live display list.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Fovix::fillOvalPrimitives[k], Fovix::fillOvalPrimitives[0] + k);
        EXPECT_TRUE(glIsList(Fovix::fillOvalPrimitives[k]));
    }
}

// box(10, 10, 29, 29) is 20 wide and 20 tall, but the lit rows run 10..30, one more; the corners
// stay dark and the area is about pi × 10 × 10.5 ≈ 330, between 300 and 360.
TEST_F(CanvasDrawing, AnOvalFillsTheEllipseInscribedInItsRectangleOneRowTaller) {
    canvas->oval(box(10, 10, 29, 29), Color::white);
    const PixelGrid grid = back();
    const Pixels lit = grid.litPixels();
    ASSERT_FALSE(lit.empty());
    // 1 << 20 starts the minimums above any coordinate on the canvas.
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    for (const auto& [x, y] : lit) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    EXPECT_EQ(left, 10);
    EXPECT_EQ(right, 29);
    EXPECT_EQ(top, 10);
    EXPECT_EQ(bottom, 30);  // the disc is scaled to height + 1
    EXPECT_EQ(grid.at(20, 20), kWhite);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 10}, {29, 10}, {10, 30}, {29, 30}})
        EXPECT_FALSE(grid.lit(x, y)) << x << "," << y;
    EXPECT_GT(lit.size(), 300u);  // about pi * 10 * 10.5
    EXPECT_LT(lit.size(), 360u);
}

// Each list is replaced by a unit square in a colour of its own, so the colour
// on screen tells which list an oval called.
class OvalSizeClass : public CanvasDrawing, public ::testing::WithParamInterface<std::tuple<int, int, int>> {
protected:
    // Replaces list k with a unit square whose red level is 10, 20, 30 or 40, so the red at (0, 0)
    // names the list an oval called.
    void SetUp() override {
        CanvasDrawing::SetUp();
        for (int k = 0; k < 4; ++k) {
            glNewList(Fovix::fillOvalPrimitives[k], GL_COMPILE);
            glColor4ub(static_cast<GLubyte>(10 * (k + 1)), 0, 0, 255);
            glRectf(0, 0, 1, 1);
            glEndList();
        }
    }

    // Rebuilds the real oval lists; without this, later tests would draw the unit squares in place
    // of ovals.
    void TearDown() override { canvas->setFillOvalPrimitives(); }
};

// Expects (10 × (list + 1)) << 16, the list's red level in the red byte; for list 2 that is 30 <<
// 16.
TEST_P(OvalSizeClass, TheWidthAloneChoosesTheList) {
    const auto [width, height, list] = GetParam();
    canvas->oval(box(0, 0, width - 1, height - 1), Color::white);
    EXPECT_EQ(back().at(0, 0), static_cast<unsigned long>(10 * (list + 1)) << 16);
}

// Widths below 8 take list 0, 8 to 63 list 1, 64 to 511 list 2, and 512 up list 3; the pairs 7 ×
// 600, 8 × 1, 511 × 3 and 512 × 2 show the height has no say.
INSTANTIATE_TEST_SUITE_P(Widths, OvalSizeClass,
                         ::testing::Values(std::make_tuple(1, 1, 0), std::make_tuple(7, 7, 0),
                                           std::make_tuple(7, 600, 0), std::make_tuple(8, 8, 1),
                                           std::make_tuple(8, 1, 1), std::make_tuple(63, 63, 1),
                                           std::make_tuple(64, 64, 2), std::make_tuple(511, 511, 2),
                                           std::make_tuple(511, 3, 2), std::make_tuple(512, 512, 3),
                                           std::make_tuple(512, 2, 3), std::make_tuple(1024, 768, 3)));

// With the unit square in place, a 100 × 100 oval fills columns 0..99 and rows 0..100, which
// exposes the scale the oval applies.
TEST_F(OvalSizeClass, TheUnitDiscIsScaledToTheWidthAndOneMoreThanTheHeight) {
    canvas->fillOval(box(0, 0, 99, 99), Color::white);
    EXPECT_EQ(back().litPixels(), pixelBlock(0, 0, 99, 100));
}

// Sets a current colour that no drawing uses, draws an oval in white, and reads the current colour
// back.
TEST_F(OvalSizeClass, AnOvalLeavesTheCurrentColourAsItFoundIt) {
    glColor4ub(1, 2, 3, 255);
    canvas->oval(box(0, 0, 9, 9), Color::white);
    GLfloat current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_FLOAT_EQ(current[0] * 255, 1);
    EXPECT_FLOAT_EQ(current[1] * 255, 2);
    EXPECT_FLOAT_EQ(current[2] * 255, 3);
}

// ---- polygons --------------------------------------------------------------------------

TEST_F(CanvasDrawing, APolygonIsFilled) {
    // The square's corners (10, 10) and (20, 20) fill 10..19 both ways, 100 pixels. The triangle's
    // legs are 40, so its area is 800, checked within 40; (121, 121) lies beyond the hypotenuse x
    // + y = 240, while (101, 137) and (137, 101) sum to 238, inside.
    const Point square[4] = {Point(10, 10), Point(20, 10), Point(20, 20), Point(10, 20)};
    canvas->polygon(square, 4, Color::green);
    const Point triangle[3] = {Point(100, 100), Point(140, 100), Point(100, 140)};
    canvas->drawPolygon(triangle, 3, Color::blue);

    const PixelGrid grid = back();
    EXPECT_EQ(grid.pixelsOf(kGreen), pixelBlock(10, 10, 19, 19));
    const Pixels blue = grid.pixelsOf(kBlue);
    // Each lit pixel is green or blue, so nothing else was drawn.
    EXPECT_EQ(blue.size() + grid.pixelsOf(kGreen).size(), grid.litPixels().size());
    EXPECT_TRUE(blue.count({100, 100}));
    EXPECT_TRUE(blue.count({101, 137}));
    EXPECT_TRUE(blue.count({137, 101}));
    EXPECT_FALSE(blue.count({121, 121}));  // beyond the hypotenuse
    EXPECT_NEAR(static_cast<double>(blue.size()), 800.0, 40.0);
}

// ---- copying the back buffer --------------------------------------------------------------

// A 10 x 10 source, red with a green top-left and a blue bottom-right pixel.
void drawCopySource(const Canvas& canvas) {
    // Draws the source with the given canvas, not the shared one.
    canvas.rect(box(10, 10, 19, 19), Color::red);
    canvas.pix(10, 10, Color::green);
    canvas.pix(19, 19, Color::blue);
}

// The copy's bottom-left pixel lands on the target's bottom-left pixel; the
// target's size is not used.
class CopyTarget : public CanvasDrawing, public ::testing::WithParamInterface<Rectangle> {};

// Every target's bottom-left pixel is (40, 59), so the copy covers 40..49 by 50..59 whatever the
// target's size. The source stays as drawn, giving 200 lit pixels: two blocks of 100, each with a
// green and a blue corner.
TEST_P(CopyTarget, CopyPutsTheSourceAtTheTargetPositionAndLeavesTheSource) {
    drawCopySource(*canvas);
    canvas->copy(box(10, 10, 19, 19), GetParam(), false, Color::white);

    const PixelGrid grid = back();
    Pixels red = pixelBlock(10, 10, 19, 19);
    red.merge(pixelBlock(40, 50, 49, 59));
    for (const auto& p : Pixels{{10, 10}, {19, 19}, {40, 50}, {49, 59}})
        red.erase(p);
    EXPECT_EQ(grid.pixelsOf(kRed), red);
    EXPECT_EQ(grid.pixelsOf(kGreen), (Pixels{{10, 10}, {40, 50}}));
    EXPECT_EQ(grid.pixelsOf(kBlue), (Pixels{{19, 19}, {49, 59}}));
    EXPECT_EQ(grid.litPixels().size(), 200u);
}

// A full 10 × 10 target, a single pixel, a 2 × 2 block and a 61 × 60 block, all with (40, 59) as
// the bottom-left pixel.
INSTANTIATE_TEST_SUITE_P(Targets, CopyTarget,
                         ::testing::Values(box(40, 50, 49, 59), box(40, 59, 40, 59), box(40, 58, 41, 59),
                                           box(40, 0, 100, 59)));

// The copy to 15..24 overlaps the source; filling the source with white afterwards covers the
// overlap, so the whole source is white and only the copy's part outside it stays red, with its
// blue corner at (24, 24).
TEST_F(CanvasDrawing, CopyWithFillSourceFillsTheSourceAfterCopyingSoTheFillWinsWhereTheyOverlap) {
    drawCopySource(*canvas);
    canvas->copy(box(10, 10, 19, 19), box(15, 15, 24, 24), true, Color::white);

    const PixelGrid grid = back();
    Pixels white = pixelBlock(10, 10, 19, 19);
    Pixels copied = pixelBlock(15, 15, 24, 24);
    for (const auto& p : white)
        copied.erase(p);
    EXPECT_EQ(grid.pixelsOf(kWhite), white);
    EXPECT_EQ(grid.pixelsOf(kBlue), (Pixels{{24, 24}}));
    copied.erase({24, 24});
    EXPECT_EQ(grid.pixelsOf(kRed), copied);
    EXPECT_TRUE(grid.pixelsOf(kGreen).empty());  // its copy fell inside the filled source
}

// First copies to the bottom-right corner and blacks out the source; then a one-pixel target at
// (0, 9) puts the copy back at 0..9 by 0..9, touching both canvas edges.
TEST_F(CanvasDrawing, CopyReachesTheCanvasEdges) {
    drawCopySource(*canvas);
    canvas->copy(box(10, 10, 19, 19), box(1014, 758, 1023, 767), false, Color::white);
    canvas->rect(box(10, 10, 19, 19), Color::black);
    canvas->copy(box(1014, 758, 1023, 767), box(0, 9, 0, 9), false, Color::white);

    const PixelGrid grid = back();
    EXPECT_EQ(grid.at(1014, 758), kGreen);
    EXPECT_EQ(grid.at(1023, 767), kBlue);
    EXPECT_EQ(grid.at(0, 0), kGreen);
    EXPECT_EQ(grid.at(9, 9), kBlue);
    EXPECT_EQ(grid.litPixels().size(), 200u);
}

// ---- a new set-up ---------------------------------------------------------------------------

TEST_F(CanvasDrawing, ANewSetUpBuildsTheOvalListsAgain) {
    // Release and set rebuild the oval lists, so an oval still fills at its centre after the new
    // set-up.
    canvas->release();
    canvas->set(Canvas::FULLSCREEN);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(glIsList(Fovix::fillOvalPrimitives[k]));
    canvas->clear(Color::black, Canvas::BACK);
    canvas->oval(box(100, 100, 199, 199), Color::white);
    EXPECT_EQ(back().at(150, 150), kWhite);
}
