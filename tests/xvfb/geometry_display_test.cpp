// Rectangles, points and figures on the default canvas (Xvfb 1024 x 768):
// drawing through Display, and centring on the display's centre.
#include <gtest/gtest.h>

#include "Canvas.h"
#include "Color.h"
#include "Display.h"
#include "Figure.h"
#include "Point.h"
#include "Rectangle.h"
#include "SharedCanvas.h"

#include <GL/gl.h>

#include <array>

using namespace Fovix;

namespace {

// The shared canvas, checked for presence and size in SetUp.
auto& theCanvas = FovixTest::sharedCanvas;

using Pixel = std::array<unsigned char, 3>;
const Pixel black{0, 0, 0};
const Pixel red{255, 0, 0};
const Pixel green{0, 255, 0};

// The back buffer's pixel at (x, y), y downwards.
Pixel pixelAt(int x, int y) {
    // Flips y, because OpenGL counts rows from the bottom. Row 0 of a 768-high canvas is read at
    // 767. Pack alignment 1 lets three bytes land in p without padding.
    Pixel p{};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, theCanvas->getHeight() - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// The centring results below depend on the 1024 x 768 size, so SetUp asserts it before each test.
class GeometryOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(theCanvas, nullptr);
        ASSERT_EQ(theCanvas->getWidth(), 1024);
        ASSERT_EQ(theCanvas->getHeight(), 768);
        theCanvas->clear(Color::black, Canvas::BACK);
    }
};

TEST_F(GeometryOnDisplay, RectangleDrawsItsInclusiveEdgesInItsOwnColour) {
    // Both corners are inclusive, so 10 to 29 covers 20 columns. The checks probe one pixel past
    // each edge.
    Rectangle r(10, 20, 29, 39);
    r.setColor(Color::red).draw();
    EXPECT_EQ(pixelAt(10, 20), red);
    EXPECT_EQ(pixelAt(29, 39), red);
    EXPECT_EQ(pixelAt(29, 20), red);
    EXPECT_EQ(pixelAt(9, 20), black);
    EXPECT_EQ(pixelAt(30, 20), black);
    EXPECT_EQ(pixelAt(10, 19), black);
    EXPECT_EQ(pixelAt(10, 40), black);
}

TEST_F(GeometryOnDisplay, DrawingInAnotherColourKeepsTheStoredOne) {
    Rectangle r(50, 50, 59, 59);
    r.setColor(Color::red);
    // A colour passed to draw is used for that draw only. The stored colour stays red, and display
    // behaves the same way.
    r.draw(Color::green);
    EXPECT_EQ(pixelAt(55, 55), green);
    EXPECT_TRUE(r.color == Color::red);

    Rectangle s(70, 50, 79, 59);
    s.setColor(Color::red).display();
    EXPECT_EQ(pixelAt(75, 55), red);
    s.display(Color::green);
    EXPECT_EQ(pixelAt(75, 55), green);
}

TEST_F(GeometryOnDisplay, CentringOnTheDisplay) {
    // Centre (511.5, 383.5) minus half of the 10 x 10 size, 4.5, gives left 507 and top 379.
    // Adding 4.5 gives right 516 and bottom 388.
    Rectangle r(10, 10);
    r.centering();
    EXPECT_EQ(r.left, 507);
    EXPECT_EQ(r.right, 516);
    EXPECT_EQ(r.top, 379);
    EXPECT_EQ(r.bottom, 388);

    Point p(1, 1);
    p.centering();
    // The display centre is ((1024 - 1) / 2, (768 - 1) / 2).
    EXPECT_EQ(p.x, 511.5);
    EXPECT_EQ(p.y, 383.5);
}

// A red dot at its own origin that records the centring it is given.
class Dot : public Figure {
public:
    // Counts the calls to the override. The using declarations keep Figure's other overloads
    // visible, since overriding one hides them.
    int centringCalls = 0;
    Figure& centering(double x, double y, double z) override {
        ++centringCalls;
        return Figure::centering(x, y, z);
    }
    using Figure::centering;

    // Puts one red point at the origin of the current model-view matrix, so any placement comes
    // from the caller's translation.
    const Figure& draw() const override {
        glColor3d(1, 0, 0);
        glBegin(GL_POINTS);
        glVertex2d(0, 0);
        glEnd();
        return *this;
    }
    using Figure::draw;
};

TEST_F(GeometryOnDisplay, FigureCentresOnTheDisplayThroughItsOwnCentring) {
    Dot dot;
    // The first call counts once. Centring with no arguments through a Figure& must reach the
    // override as the second call and set z to 0.
    dot.centering(1, 2, 3);
    Figure& figure = dot;
    figure.centering();
    EXPECT_EQ(dot.centringCalls, 2);
    EXPECT_EQ(static_cast<double>(dot.center.x), 511.5);
    EXPECT_EQ(static_cast<double>(dot.center.y), 383.5);
    EXPECT_EQ(static_cast<double>(dot.center.z), 0);
}

TEST_F(GeometryOnDisplay, FigureDrawsTranslatedAndRestoresTheTransformation) {
    Dot dot;
    // The positioned draw lands the dot at (100, 50). The plain draw that follows lands at (0, 0),
    // which shows the translation was undone.
    dot.draw(100, 50, 0);
    EXPECT_EQ(pixelAt(100, 50), red);
    EXPECT_EQ(pixelAt(0, 0), black);
    dot.draw();
    EXPECT_EQ(pixelAt(0, 0), red);
}

}  // namespace
