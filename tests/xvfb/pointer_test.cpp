// The software pointer that the canvas draws on every flip, checked pixel by
// pixel on a real canvas (Xvfb, GLX).
#include <gtest/gtest.h>

#include <fovix.h>

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

using Fovix::Canvas;
using Fovix::Color;
using Fovix::Mouse;
using Fovix::Point;

namespace {

const int half = 7;  // the 15 x 15 square around the pointer that is checked

// What the cross looks like around its centre: 'W' white, 'K' black, '.' the
// background. A white cross nine pixels across inside a one-pixel black border.
char expectedAt(int dx, int dy) {
    if ((dy == 0 && dx >= -4 && dx <= 4) || (dx == 0 && dy >= -4 && dy <= 4))
        return 'W';
    if ((dy >= -1 && dy <= 1 && dx >= -5 && dx <= 5) || (dx >= -1 && dx <= 1 && dy >= -5 && dy <= 5))
        return 'K';
    return '.';
}

char classify(unsigned char r, unsigned char g, unsigned char b) {
    if (r == 255 && g == 255 && b == 255)
        return 'W';
    if (r == 0 && g == 0 && b == 0)
        return 'K';
    if (r == 0 && g == 0 && b == 255)
        return '.';
    return '?';
}

std::string expectedPicture(bool shown) {
    std::string picture;
    for (int dy = -half; dy <= half; ++dy) {
        for (int dx = -half; dx <= half; ++dx)
            picture += shown ? expectedAt(dx, dy) : '.';
        picture += '\n';
    }
    return picture;
}

// The back buffer around (x, y), read before the swap.
std::string backBufferAround(const Canvas& canvas, int x, int y) {
    glFinish();
    glReadBuffer(GL_BACK);
    std::string picture;
    for (int dy = -half; dy <= half; ++dy) {
        for (int dx = -half; dx <= half; ++dx) {
            unsigned char rgb[3] = {};
            glReadPixels(x + dx, canvas.getHeight() - 1 - (y + dy), 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
            picture += classify(rgb[0], rgb[1], rgb[2]);
        }
        picture += '\n';
    }
    return picture;
}

// The screen around (x, y) as another client sees it after a flip.
std::string screenAround(int x, int y) {
    ::Display* display = XOpenDisplay(nullptr);
    XImage* image = XGetImage(display, DefaultRootWindow(display), x - half, y - half, 2 * half + 1, 2 * half + 1,
                              AllPlanes, ZPixmap);
    std::string picture;
    for (int row = 0; row <= 2 * half; ++row) {
        for (int column = 0; column <= 2 * half; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            picture += classify((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
        }
        picture += '\n';
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    return picture;
}

class SoftwarePointer : public ::testing::TestWithParam<Point> {
protected:
    static void SetUpTestSuite() { Fovix::initialize(); }
    void TearDown() override { Mouse::hide(); }
};

TEST_P(SoftwarePointer, IsAWhiteCrossWithABlackBorderOnlyWhileShown) {
    Canvas canvas(Canvas::FULLSCREEN);
    const Point at = GetParam();
    Mouse::position = at;
    const int x = static_cast<int>(at.x);
    const int y = static_cast<int>(at.y);

    canvas.clear(Color::blue, Canvas::BACK);
    Mouse::drawPointer();
    EXPECT_EQ(backBufferAround(canvas, x, y), expectedPicture(false)) << "drawn before show()";

    Mouse::show();
    Mouse::drawPointer();
    EXPECT_EQ(backBufferAround(canvas, x, y), expectedPicture(true));

    Mouse::hide();
    canvas.clear(Color::blue, Canvas::BACK);
    Mouse::drawPointer();
    EXPECT_EQ(backBufferAround(canvas, x, y), expectedPicture(false)) << "drawn after hide()";
}

TEST_P(SoftwarePointer, FlipDrawsItAboveEverythingElse) {
    Canvas canvas(Canvas::FULLSCREEN);
    const Point at = GetParam();
    Mouse::position = at;
    const int x = static_cast<int>(at.x);
    const int y = static_cast<int>(at.y);

    Mouse::show();
    canvas.clear(Color::blue, Canvas::BACK);
    canvas.flip(1);
    EXPECT_EQ(screenAround(x, y), expectedPicture(true));

    Mouse::hide();
    canvas.clear(Color::blue, Canvas::BACK);
    canvas.flip(1);
    EXPECT_EQ(screenAround(x, y), expectedPicture(false));
}

INSTANTIATE_TEST_SUITE_P(Positions, SoftwarePointer, ::testing::Values(Point(100, 200), Point(511, 383)));

}  // namespace
