// Images on a real canvas (Xvfb, llvmpipe): the pixel path and the textured
// path drawn exactly, blending, rotation under the model-view matrix, and
// reading the back buffer into images.
#include <gtest/gtest.h>

#include <fovix.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Fovix;

namespace {

using RGB = std::array<int, 3>;

// 0.2, 0.4 and 0.6 times 255 give exactly 51, 102 and 153.
const Color background(0.2, 0.4, 0.6, 1);
const RGB backgroundBytes = {51, 102, 153};

// The back buffer, read once, addressed with y downwards.
class BackBuffer {
public:
    // Reads with pack alignment 1 so the rows are packed at width * 3 bytes, then puts back 4, the
    // OpenGL default.
    explicit BackBuffer(const Canvas& canvas)
        : width(canvas.getWidth()), height(canvas.getHeight()), pixels(width * height * 3) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    RGB at(int x, int y) const {
        // Flips y: row y from the top is row height - 1 - y in the buffer.
        const unsigned char* p = &pixels[((height - 1 - y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }

private:
    int width, height;
    std::vector<unsigned char> pixels;
};

std::string show(const RGB& c) {
    std::ostringstream s;
    s << "(" << c[0] << ", " << c[1] << ", " << c[2] << ")";
    return s.str();
}

// Byte-exact levels k / 255 that differ from pixel to pixel.
Color patternColor(int x, int y) {
    // Integer levels modulo 256 over 255 round back to whole bytes. At (1, 2) the levels are 13,
    // 64 and 121.
    return Color((x * 7 + y * 3) % 256 / 255.0, (x * 2 + y * 11 + 40) % 256 / 255.0,
                 (x * 5 + y * 13 + 90) % 256 / 255.0, 1);
}

Image patternImage(int w, int h, Image::PixelComponentsCnt cnt, Image::PixelComponentsPrecision prec) {
    Image img(w, h, cnt, prec);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.pix(x, y, patternColor(x, y));
    return img;
}

// What an opaque pattern pixel looks like on the screen.
RGB expectedOnScreen(int x, int y, Image::PixelComponentsCnt cnt) {
    const Color c = patternColor(x, y);
    // Adding 0.5 before truncating rounds to the nearest byte. A luminance image is expected to
    // show its red level in all three channels.
    const int r = static_cast<int>(c.r * 255 + 0.5);
    if (cnt == Image::LUMINANCE)
        return {r, r, r};
    return {r, static_cast<int>(c.g * 255 + 0.5), static_cast<int>(c.b * 255 + 0.5)};
}

class ImageScreen : public testing::Test {
protected:
    // The suite makes its own fullscreen canvas once. Each test starts on the cleared background
    // with no OpenGL error pending, and must end with none.
    static void SetUpTestSuite() { canvas = std::make_unique<Canvas>(Canvas::FULLSCREEN); }
    static void TearDownTestSuite() { canvas.reset(); }
    void SetUp() override {
        canvas->clear(background, Canvas::BACK);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    static std::unique_ptr<Canvas> canvas;
};

std::unique_ptr<Canvas> ImageScreen::canvas;

}  // namespace

// ---- both paths place every pixel exactly ---------------------------------------------------

struct PathCase {
    bool quickened;
    Image::PixelComponentsCnt cnt;
    Image::PixelComponentsPrecision prec;
};

std::string pathCaseName(const testing::TestParamInfo<PathCase>& info) {
    const char* layouts[] = {"Luminance", "Rgb", "Rgba"};
    // Indexes by cnt's enum value, so the names read like "TextureRgbBytes".
    return std::string(info.param.quickened ? "Texture" : "Pixels") + layouts[info.param.cnt] +
           (info.param.prec == Image::UBYTE ? "Bytes" : "Floats");
}

class ImageDrawing : public ImageScreen, public testing::WithParamInterface<PathCase> {};

TEST_P(ImageDrawing, A100By50ImageAt10And20CoversExactlyItsPixels) {
    const PathCase& c = GetParam();
    Image img = patternImage(100, 50, c.cnt, c.prec);
    if (c.quickened)
        img.quicken(true);
    canvas->drawImage(img, 10, 20);
    const BackBuffer screen(*canvas);
    for (int y = 15; y < 75; ++y)
        for (int x = 5; x < 115; ++x) {
            // Drawn at (10, 20), the 100 x 50 image covers columns 10 to 109 and rows 20 to 69.
            // The 5-pixel margin around it must stay background.
            const bool inside = x >= 10 && x <= 109 && y >= 20 && y <= 69;
            const RGB expected = inside ? expectedOnScreen(x - 10, y - 20, c.cnt) : backgroundBytes;
            ASSERT_EQ(screen.at(x, y), expected) << "at (" << x << ", " << y << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ImageDrawing,
    testing::Values(PathCase{false, Image::RGB, Image::UBYTE}, PathCase{true, Image::RGB, Image::UBYTE},
                    PathCase{false, Image::LUMINANCE, Image::UBYTE},
                    PathCase{true, Image::LUMINANCE, Image::UBYTE}, PathCase{false, Image::RGBA, Image::UBYTE},
                    PathCase{true, Image::RGBA, Image::UBYTE}, PathCase{false, Image::RGB, Image::FLOAT},
                    PathCase{true, Image::RGB, Image::FLOAT}, PathCase{true, Image::LUMINANCE, Image::FLOAT}),
    pathCaseName);

class ImageBlending : public ImageScreen, public testing::WithParamInterface<bool> {};

TEST_P(ImageBlending, HalfTransparentPixelsBlendWithTheBackground) {
    // Pixel (0, 0) is fully transparent and must leave the background unchanged.
    Image img(8, 8, Image::RGBA, Image::UBYTE);
    img.clear(Color(1, 0, 0, 0.5));  // alpha byte 128
    img.pix(0, 0, Color(0, 1, 0, 0));
    if (GetParam())
        img.quicken(true);
    canvas->drawImage(img, 100, 100);
    const BackBuffer screen(*canvas);
    // With a = 128 / 255, red is 128 + 51 * 127 / 255 = 153.4, green 50.8 and blue 76.2, which
    // round to 153, 51 and 76.
    const double a = 128 / 255.0;
    const RGB blended = {static_cast<int>(std::lround(255 * a + 51 * (1 - a))),
                         static_cast<int>(std::lround(102 * (1 - a))),
                         static_cast<int>(std::lround(153 * (1 - a)))};
    const RGB got = screen.at(103, 104);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], blended[i], 1) << show(got);
    EXPECT_EQ(screen.at(100, 100), backgroundBytes);  // alpha 0
}

INSTANTIATE_TEST_SUITE_P(Paths, ImageBlending, testing::Values(false, true));

// ---- the textured path -----------------------------------------------------------------------------

TEST_F(ImageScreen, TexturesTurnWithTheModelViewMatrix) {
    Image img = patternImage(64, 32, Image::RGB, Image::UBYTE);
    img.quicken(true);
    glPushMatrix();
    // Translating by (-32, -16) first centres the 64 x 32 image on its origin. The rotation then
    // turns it to 32 wide and 64 high around (512, 384).
    glTranslated(512, 384, 0);
    glRotated(90, 0, 0, 1);
    glTranslated(-32, -16, 0);
    img.draw();  // its targetArea starts at (0, 0)
    glPopMatrix();
    const BackBuffer screen(*canvas);
    // Turned clockwise on the screen: image pixel (x, y) lands at (527 - y, 352 + x).
    for (int py = 348; py < 420; ++py)
        for (int px = 492; px < 532; ++px) {
            // That covers columns 512 - 16 = 496 to 527 and rows 384 - 32 = 352 to 415.
            const bool inside = px >= 496 && px <= 527 && py >= 352 && py <= 415;
            const RGB expected = inside ? expectedOnScreen(py - 352, 527 - px, Image::RGB) : backgroundBytes;
            ASSERT_EQ(screen.at(px, py), expected) << "at (" << px << ", " << py << ")";
        }
}

TEST_F(ImageScreen, ATargetAreaOfAnotherSizeStretchesTheTexture) {
    Image img = patternImage(10, 10, Image::RGB, Image::UBYTE);
    img.quicken(true);
    // A 20 x 30 area from a 10 x 10 image makes screen offset (x, y) show image pixel (x / 2, y /
    // 3), so (5, 7) shows (2, 2).
    img.getTargetArea().set(0, 0, 19, 29);  // twice as wide, three times as high
    img.draw(200, 300);
    const BackBuffer screen(*canvas);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(screen.at(200 + x, 300 + y), expectedOnScreen(x / 2, y / 3, Image::RGB));
    EXPECT_EQ(screen.at(220, 300), backgroundBytes);
    EXPECT_EQ(screen.at(200, 330), backgroundBytes);
}

TEST_F(ImageScreen, ATextureShowsItsPixelsUntilQuickenedAgain) {
    Image img(4, 4, Image::RGB, Image::UBYTE);
    img.clear(Color::red);
    img.quicken(true);
    EXPECT_TRUE(img.isQuickened());
    // The texture keeps the pixels it had when quickened. A change shows only after quickening
    // again, or on the pixel path once quicken(false) is called.
    img.pix(1, 1, Color::green);
    img.draw(50, 60);
    EXPECT_EQ(BackBuffer(*canvas).at(51, 61), (RGB{255, 0, 0}));
    img.quicken(true);
    img.draw(50, 60);
    EXPECT_EQ(BackBuffer(*canvas).at(51, 61), (RGB{0, 255, 0}));
    img.quicken(false);
    EXPECT_FALSE(img.isQuickened());
    img.pix(1, 1, Color::blue);
    img.draw(50, 60);  // the pixel path again
    EXPECT_EQ(BackBuffer(*canvas).at(51, 61), (RGB{0, 0, 255}));
}

TEST_F(ImageScreen, QuickeningLeavesThePictureAndStateAlone) {
    GLint bound = -1;
    // Quickening must neither change the bound texture nor draw anything.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    Image img = patternImage(30, 30, Image::RGBA, Image::UBYTE);
    img.quicken(true);
    GLint after = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &after);
    EXPECT_EQ(after, bound);
    const BackBuffer screen(*canvas);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(screen.at(x, y), backgroundBytes);
}

// ---- placement --------------------------------------------------------------------------------------

TEST_F(ImageScreen, DrawUsesTheTargetAreaWhichCenteringAndShiftMove) {
    Image img = patternImage(100, 100, Image::RGB, Image::UBYTE);
    img.centering();  // as a rectangle of its size centred on the display
    Rectangle centred(100, 100);
    centred.centering();
    EXPECT_EQ(img.getTargetArea().left, centred.left);
    EXPECT_EQ(img.getTargetArea().top, centred.top);
    EXPECT_EQ(img.getTargetArea().right, centred.right);
    EXPECT_EQ(img.getTargetArea().bottom, centred.bottom);
    EXPECT_EQ(img.getTargetArea().getCenter().x, Display::getCenter().x);

    // Centring on (49.5, 49.5) puts the 100 x 100 area at 0 to 99, and the shift moves it to 300
    // to 399 across and 400 to 499 down.
    img.centering(49.5, 49.5).shift(300, 400);  // top-left (300, 400)
    for (bool quickened : {false, true}) {
        canvas->clear(background, Canvas::BACK);
        img.quicken(quickened);
        img.draw();
        const BackBuffer screen(*canvas);
        EXPECT_EQ(screen.at(300, 400), expectedOnScreen(0, 0, Image::RGB));
        EXPECT_EQ(screen.at(399, 499), expectedOnScreen(99, 99, Image::RGB));
        EXPECT_EQ(screen.at(299, 400), backgroundBytes);
        EXPECT_EQ(screen.at(400, 499), backgroundBytes);
        canvas->clear(background, Canvas::BACK);
        img.display(20, 30);
        Display::drawImage(img, 20, 30);
        EXPECT_EQ(BackBuffer(*canvas).at(20, 30), expectedOnScreen(0, 0, Image::RGB));
        canvas->clear(background, Canvas::BACK);
        // Without a position, the image is drawn in its target area at (300, 400).
        Display::drawImage(img);
        EXPECT_EQ(BackBuffer(*canvas).at(300, 400), expectedOnScreen(0, 0, Image::RGB));
    }
}

TEST_F(ImageScreen, DrawingAnImageWithoutPixelsFails) {
    // A default Image has no pixels, so drawing it and quickening it on both fail, while
    // quicken(false) has nothing to undo.
    Image empty;
    try {
        canvas->drawImage(empty, 0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.title, "Memory Error");
        EXPECT_EQ(e.message, "The Image does not have bitmap instance.");
    }
    EXPECT_THROW(empty.quicken(true), Exception);
    EXPECT_NO_THROW(empty.quicken(false));
}

// ---- reading back ------------------------------------------------------------------------------------

TEST_F(ImageScreen, ToAnEmptyImageTakesTheRectanglesSize) {
    const Image drawn = patternImage(64, 48, Image::RGB, Image::UBYTE);
    canvas->drawImage(drawn, 0, 0);
    Image img;
    // Reading into an empty image gives it the rectangle's size, in RGB bytes.
    canvas->to(img, Rectangle(64, 48));
    EXPECT_EQ(img.getWidth(), 64);
    EXPECT_EQ(img.getHeight(), 48);
    EXPECT_EQ(img.getPixelComponents(), Image::RGB);
    EXPECT_EQ(img.getPrecision(), Image::UBYTE);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(img.getPix(x, y), drawn.getPix(x, y)) << x << ", " << y;

    canvas->clear(Color::white, Canvas::BACK);  // reading again refills it
    Display::to(img, Rectangle(64, 48));
    EXPECT_EQ(img.getPix(10, 10), Color::white);
}

TEST_F(ImageScreen, ToReadsAnyRectangleOfTheCanvasInEveryFormat) {
    const Image drawn = patternImage(40, 30, Image::RGB, Image::UBYTE);
    canvas->drawImage(drawn, 300, 200);
    Image rgba(40, 30, Image::RGBA, Image::UBYTE);
    Image floats(40, 30, Image::RGB, Image::FLOAT);
    // The same region is read into RGBA bytes and into RGB floats. The floats must equal the byte
    // levels within 1e-6.
    canvas->to(rgba, Rectangle(300, 200, 339, 229));
    canvas->to(floats, Rectangle(300, 200, 339, 229));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const Color d = drawn.getPix(x, y);
            ASSERT_EQ(rgba.getPix(x, y), d);
            const Color f = floats.getPix(x, y);
            ASSERT_NEAR(f.r, d.r, 1e-6);
            ASSERT_NEAR(f.b, d.b, 1e-6);
        }
    Image grey(1, 1, Image::LUMINANCE, Image::UBYTE);
    canvas->clear(Color(0.2, 0.2, 0.2, 1), Canvas::BACK);
    // The set call turns the rectangle into the single pixel (5, 5).
    canvas->to(grey, Rectangle(0, 0, 1, 1).set(5, 5, 5, 5));
    EXPECT_GT(grey.getPix(0, 0).r, 0.0);  // the library's luminance of the pixel
}

TEST_F(ImageScreen, ALargerRectangleReadsItsCentrePart) {
    const Image drawn = patternImage(60, 40, Image::RGB, Image::UBYTE);
    canvas->drawImage(drawn, 100, 100);
    Image img(20, 10, Image::RGB, Image::UBYTE);
    // The margins are (60 - 20) / 2 = 20 columns and (40 - 10) / 2 = 15 rows, so image pixel (x,
    // y) is drawn pixel (20 + x, 15 + y).
    canvas->to(img, Rectangle(100, 100, 159, 139));  // centre part: (120, 115)-(139, 124)
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(img.getPix(x, y), drawn.getPix(20 + x, 15 + y)) << x << ", " << y;
}

TEST_F(ImageScreen, ASmallerRectangleLandsCentredInTheImageRowForRow) {
    const Image drawn = patternImage(30, 20, Image::RGB, Image::UBYTE);
    canvas->drawImage(drawn, 100, 100);
    Image img(37, 27, Image::RGB, Image::UBYTE);  // odd sizes: rows padded
    img.clear(Color::magenta);
    canvas->to(img, Rectangle(100, 100, 129, 119));
    // (37 - 30) / 2 = 3 columns and (27 - 20) / 2 = 3 rows from the top-left
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 37; ++x) {
            const bool inside = x >= 3 && x < 33 && y >= 3 && y < 23;
            ASSERT_EQ(img.getPix(x, y), inside ? drawn.getPix(x - 3, y - 3) : Color::magenta) << x << ", " << y;
        }
    // Wider but lower than the image on each axis.
    Image wide(10, 40, Image::RGB, Image::UBYTE);
    wide.clear(Color::magenta);
    canvas->to(wide, Rectangle(100, 100, 129, 119));  // reads (110, 100)-(119, 119)
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 10; ++x) {
            // The 20 read rows start (40 - 20) / 2 = 10 rows down, and the columns start (30 - 10)
            // / 2 = 10 into the drawn image.
            const bool inside = y >= 10 && y < 30;
            ASSERT_EQ(wide.getPix(x, y), inside ? drawn.getPix(10 + x, y - 10) : Color::magenta) << x << ", " << y;
        }
}
