// The canvas platform layer of the Windows build on Xorg's dummy driver
// (1024 x 768 at 60 Hz, 800 x 600 also offered, real gamma ramps): take-over,
// mode switches, gamma save and restore, and power-of-two textures.
#include "APICanvasProperties.h"
#include "WinTestSupport.h"

#include <Canvas.h>
#include <Exception.h>
#include <Image.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Fovix;
using FovixWinTest::displayRamp;
using FovixWinTest::loadDisplayRamp;
using FovixWinTest::Ramp;
using FovixWinTest::screenHeight;
using FovixWinTest::screenWidth;

namespace {

// The display's ramps are 16-bit but the server keeps fewer bits.
const int ramp_tolerance = 256;

// Entries are stored channel by channel, 256 per channel. Expected values from 0 to 1 are scaled
// to 0 to 65535 before comparing. ASSERT_NEAR returns from this helper only, at the first entry
// that is off.
void expectRampNear(const Ramp& actual, const std::vector<double>& expected01, int channel) {
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR(actual.entries[channel * 256 + i], 65535.0 * expected01[i], ramp_tolerance)
            << "channel " << channel << " entry " << i;
}

// Compares all 3 × 256 entries within ramp_tolerance and stops at the first one that differs.
void expectSameRamp(const Ramp& actual, const Ramp& expected) {
    for (int i = 0; i < 3 * 256; ++i)
        ASSERT_NEAR(actual.entries[i], expected.entries[i], ramp_tolerance) << "entry " << i;
}

// Entry i is (i/255)^(1/gamma). Gamma 1 gives the identity. With gamma 2, entry 64 is about
// sqrt(0.251) ≈ 0.501.
std::vector<double> powerTable(double gamma) {
    std::vector<double> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = std::pow(i / 255.0, 1.0 / gamma);
    return table;
}

bool pointerShown() {
    // GetCursorInfo needs cbSize to be set before the call. A failed call counts as the pointer
    // being hidden.
    CURSORINFO info{};
    info.cbSize = sizeof info;
    return GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING);
}

void expectApiError(const Exception& e, const std::string& title, const std::string& message) {
    // Builds the expected text with Exception itself, so the test follows whatever format to_s
    // produces for APICanvasProperties.
    EXPECT_EQ(e.to_s(), Exception(typeid(APICanvasProperties), title, message).to_s());
}

}  // namespace

// With no mode given, the canvas keeps the current 1024 × 768, 32-bit, 60 Hz mode. It opens a
// topmost popup window over the whole screen, makes a GL context current and hides the pointer.
// After the inner scope, the window and the context are gone and the pointer shows again.
TEST(CanvasTakeOver, CoversTheScreenInItsCurrentMode) {
    {
        Canvas canvas(Canvas::FULLSCREEN);
        EXPECT_EQ(canvas.getWidth(), 1024);
        EXPECT_EQ(canvas.getHeight(), 768);
        EXPECT_EQ(canvas.getColorDepth(), 32);
        EXPECT_DOUBLE_EQ(canvas.getRefreshRate(), 60.0);
        HWND window = FindWindowA("FovixWindow", "Fovix Window");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & WS_POPUP, WS_POPUP);
        EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
        RECT area;
        GetWindowRect(window, &area);
        EXPECT_EQ(area.right - area.left, 1024);
        EXPECT_EQ(area.bottom - area.top, 768);
        EXPECT_NE(wglGetCurrentContext(), nullptr);
        EXPECT_FALSE(pointerShown());
    }
    EXPECT_EQ(FindWindowA("FovixWindow", nullptr), nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_TRUE(pointerShown());
}

// Checks that destroying a canvas leaves the platform ready for a second one.
TEST(CanvasTakeOver, ASecondCanvasAfterTheFirstComesUp) {
    { Canvas first(Canvas::FULLSCREEN); }
    Canvas second(Canvas::FULLSCREEN);
    EXPECT_NE(FindWindowA("FovixWindow", nullptr), nullptr);
    EXPECT_EQ(second.getWidth(), 1024);
}

TEST(CanvasTakeOver, ADefaultRateOf0Or1CountsAs60Hz) {
    // Rates of 0 and 1 count as 60 Hz. Any other rate is passed through unchanged.
    EXPECT_DOUBLE_EQ(APICanvasProperties::refreshRateOf(0), 60.0);
    EXPECT_DOUBLE_EQ(APICanvasProperties::refreshRateOf(1), 60.0);
    EXPECT_DOUBLE_EQ(APICanvasProperties::refreshRateOf(75), 75.0);
}

struct ModeCase {
    int width, height, depth;
    double rate;
};

class MissingMode : public ::testing::TestWithParam<ModeCase> {};

// Every case is a mode the driver does not offer. The constructor throws, the screen stays at 1024
// × 768, and no window is left behind.
TEST_P(MissingMode, IsRefusedAndNothingChanges) {
    const ModeCase m = GetParam();
    try {
        Canvas canvas(m.width, m.height, m.depth, m.rate, Canvas::FULLSCREEN);
        FAIL() << "no error";
    } catch (const Exception& e) {
        expectApiError(e, "API ERROR", "API Error (Failed to switch display mode)");
    }
    EXPECT_EQ(screenWidth(), 1024);
    EXPECT_EQ(screenHeight(), 768);
    EXPECT_EQ(FindWindowA("FovixWindow", nullptr), nullptr);
}

// The cases are, in order: a size that is not offered, rates of 61 and 59 Hz, and a 24-bit depth.
INSTANTIATE_TEST_SUITE_P(Windows, MissingMode,
                         ::testing::Values(ModeCase{1000, 700, 32, 60}, ModeCase{1024, 768, 32, 61},
                                           ModeCase{1024, 768, 32, 59}, ModeCase{1024, 768, 24, 60}));

TEST(CanvasModes, AnOfferedModeIsSwitchedToAndBackAtRelease) {
    {
        // 800 × 600 at 60 Hz is offered, so the display switches at construction and is expected
        // back at 1024 × 768 once the canvas is gone.
        Canvas canvas(800, 600, 32, 60, Canvas::FULLSCREEN);
        EXPECT_EQ(canvas.getWidth(), 800);
        EXPECT_EQ(canvas.getHeight(), 600);
        EXPECT_DOUBLE_EQ(canvas.getRefreshRate(), 60.0);
        EXPECT_EQ(screenWidth(), 800);
        EXPECT_EQ(screenHeight(), 600);
    }
    EXPECT_EQ(screenWidth(), 1024);
    EXPECT_EQ(screenHeight(), 768);
}

class CanvasGamma : public ::testing::Test {
protected:
    // Saves the display's ramp and loads it back in TearDown, so a failed assertion cannot leave
    // the display with a changed gamma.
    void SetUp() override { original = displayRamp(); }
    void TearDown() override { loadDisplayRamp(original); }
    Ramp original;
};

TEST_F(CanvasGamma, AValueIsLoadedAndTheDisplaysOwnRampComesBack) {
    APICanvasProperties api;
    api.generateCanvasInstance();
    // Each channel gets its own gamma: 2.2 for red, 1.8 for green, 1.0 for blue.
    api.setGammaValue(2.2, 1.8, 1.0);
    EXPECT_EQ(api.getGammaState(), APICanvasProperties::GAMMA_VALUE);
    const Ramp loaded = displayRamp();
    expectRampNear(loaded, powerTable(2.2), 0);
    expectRampNear(loaded, powerTable(1.8), 1);
    expectRampNear(loaded, powerTable(1.0), 2);

    api.setGammaValue(1.5, 1.5, 1.5);  // the saved ramp stays the display's own
    expectRampNear(displayRamp(), powerTable(1.5), 0);
    api.destroyCanvasInstance();
    // After two different gamma values, destroying the instance brings back the display's original
    // ramp, not the 2.2 ramp. The ramp is therefore saved only from the state before the first
    // change.
    expectSameRamp(displayRamp(), original);
    api.destroyCanvasInstance();  // nothing more
}

TEST_F(CanvasGamma, TablesAreLoadedAndRestored) {
    APICanvasProperties api;
    api.generateCanvasInstance();
    std::vector<double> half(256), full(256);
    for (int i = 0; i < 256; ++i) {
        // half runs from 0 to 0.5, so red ends at about 32767. full is the identity ramp.
        half[i] = i / 510.0;
        full[i] = i / 255.0;
    }
    api.setGammaTable(half, full, powerTable(2.0));
    EXPECT_EQ(api.getGammaState(), APICanvasProperties::GAMMA_TABLE);
    const Ramp loaded = displayRamp();
    expectRampNear(loaded, half, 0);
    expectRampNear(loaded, full, 1);
    expectRampNear(loaded, powerTable(2.0), 2);
    // destroyGammaSettings alone is enough to restore the ramp and set the state back to
    // GAMMA_NONE.
    api.destroyGammaSettings();
    EXPECT_EQ(api.getGammaState(), APICanvasProperties::GAMMA_NONE);
    expectSameRamp(displayRamp(), original);
}

TEST_F(CanvasGamma, GivingBackWithoutAChangeLeavesTheRamp) {
    std::vector<double> marked = powerTable(1.3);
    std::vector<double> identity = powerTable(1.0);
    Ramp custom{};
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            custom.entries[c * 256 + i] = static_cast<WORD>(std::lround(65535 * (c == 0 ? marked : identity)[i]));
    loadDisplayRamp(custom);
    { Canvas canvas(Canvas::FULLSCREEN); }
    expectSameRamp(displayRamp(), custom);
}

struct GammaInputCase {
    const char* name;
    std::vector<double> r, g, b;
    const char* message;
};

class CanvasGammaInput : public ::testing::TestWithParam<GammaInputCase> {};

TEST_P(CanvasGammaInput, IsRefusedWithGammaTableError) {
    const GammaInputCase& c = GetParam();
    APICanvasProperties api;
    api.generateCanvasInstance();
    try {
        api.setGammaTable(c.r, c.g, c.b);
        FAIL() << "no error";
    } catch (const Exception& e) {
        expectApiError(e, "Gamma Table Error", c.message);
    }
    // A refused table leaves the state at GAMMA_NONE.
    EXPECT_EQ(api.getGammaState(), APICanvasProperties::GAMMA_NONE);
}

// short gives green only 255 entries. above puts 1.5 on blue, above the largest allowed value of
// 1. nan fills red with NaN, which also fails the range check.
INSTANTIATE_TEST_SUITE_P(
    Windows, CanvasGammaInput,
    ::testing::Values(GammaInputCase{"short", std::vector<double>(256, 0.5), std::vector<double>(255, 0.5),
                                     std::vector<double>(256, 0.5), "Table size is out of order (not 256)."},
                      GammaInputCase{"above", std::vector<double>(256, 0.5), std::vector<double>(256, 0.5),
                                     std::vector<double>(256, 1.5), "Out of Range"},
                      GammaInputCase{"nan", std::vector<double>(256, NAN), std::vector<double>(256, 0.5),
                                     std::vector<double>(256, 0.5), "Out of Range"}),
    [](const ::testing::TestParamInfo<GammaInputCase>& info) { return std::string(info.param.name); });

TEST(CanvasGammaChecks, ATableOfAnotherSizeIsRefusedEvenWhenInactive) {
    APICanvasProperties api;
    try {
        // The size check happens even before generateCanvasInstance has been called.
        api.setGammaTable(std::vector<double>(256, 0), std::vector<double>(255, 0), std::vector<double>(256, 0));
        FAIL() << "no error";
    } catch (const Exception& e) {
        expectApiError(e, "Gamma Table Error", "Table size is out of order (not 256).");
    }
    EXPECT_NO_THROW(
        api.setGammaTable(std::vector<double>(256, 0), std::vector<double>(256, 0), std::vector<double>(256, 0)));
    // A gamma of 0, refused once the instance exists, passes here because an inactive instance
    // does nothing.
    EXPECT_NO_THROW(api.setGammaValue(0, 0, 0));  // inactive: nothing happens
}

TEST(CanvasGammaChecks, AGammaThatIsNoPositiveNumberIsOutOfRange) {
    APICanvasProperties api;
    api.generateCanvasInstance();
    // Zero, a negative number, NaN and infinity are all refused with the same message.
    for (double gamma : {0.0, -1.0, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
        try {
            api.setGammaValue(gamma, 1, 1);
            ADD_FAILURE() << "no error for " << gamma;
        } catch (const Exception& e) {
            expectApiError(e, "Gamma Table Error", "Out of Range");
        }
    }
}

// ---- power-of-two textures ---------------------------------------------------------

namespace {

// The colour component that stores as byte v, whether bytes are rounded or truncated.
double level(int v) { return (v + 0.25) / 255.0; }

// A picture whose every pixel differs from its neighbours.
Image patternImage(int width, int height) {
    // Red is x mod 251, green y mod 241 and blue (x + 2y) mod 253. All three stay below 256, so
    // each is exactly one byte.
    Image image;
    image.set(width, height, Image::RGB, Image::UBYTE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pix(x, y, Color(level(x % 251), level(y % 241), level((x + 2 * y) % 253), 1));
    return image;
}

struct Rgb {
    int r, g, b;
};

// The back buffer as the canvas has drawn it, rows top first.
std::vector<unsigned char> readBackBuffer(int width, int height) {
    std::vector<unsigned char> rows(static_cast<size_t>(width) * height * 3);
    // A pack alignment of 1 keeps rows of width × 3 bytes free of padding. Afterwards the
    // alignment goes back to 4, the GL default.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<unsigned char> topFirst(rows.size());
    // GL returns rows bottom first. Copying row height − 1 − y into row y turns them top first.
    for (int y = 0; y < height; ++y)
        std::copy_n(&rows[static_cast<size_t>(height - 1 - y) * width * 3], width * 3,
                    &topFirst[static_cast<size_t>(y) * width * 3]);
    return topFirst;
}

Rgb pixelAt(const std::vector<unsigned char>& buffer, int width, int x, int y) {
    // Pixels are 3 bytes each, stored row after row with no gap.
    const unsigned char* p = &buffer[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
}

// Width and height of every texture the current context has.
std::vector<std::pair<int, int>> textureSizes() {
    std::vector<std::pair<int, int>> sizes;
    // Saving the texture attributes undoes the binding changes made by the scan below. Only
    // texture names 1 to 255 are examined.
    glPushAttrib(GL_TEXTURE_BIT);
    for (GLuint name = 1; name < 256; ++name) {
        if (!glIsTexture(name))
            continue;
        glBindTexture(GL_TEXTURE_2D, name);
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        sizes.emplace_back(w, h);
    }
    glPopAttrib();
    return sizes;
}

}  // namespace

TEST(PowerOfTwoTexture, A300By200ImageMakesA512By256TextureAndDraws300By200) {
    Canvas canvas(Canvas::FULLSCREEN);
    Image image = patternImage(300, 200);
    // quicken(true) makes one texture: 300 rounds up to 512 and 200 to 256.
    image.quicken(true);
    const auto sizes = textureSizes();
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], std::make_pair(512, 256));

    const Color background(0, 0, 0.5, 1);
    canvas.clear(background, Canvas::BACK);
    canvas.drawImage(image, 10, 20);
    const std::vector<unsigned char> screen = readBackBuffer(1024, 768);
    // The pixel at (0, 0) lies outside the image, which starts at (10, 20), so it gives the clear
    // colour as read back from the buffer.
    const Rgb clear = pixelAt(screen, 1024, 0, 0);
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 330; ++x) {
            const Rgb seen = pixelAt(screen, 1024, x, y);
            // The check covers 330 × 240 pixels from the top-left. That includes a margin of at
            // least 10 pixels past the image on each side, so drawing beyond 300 × 200 would be
            // caught.
            const bool inside = x >= 10 && x < 310 && y >= 20 && y < 220;
            Rgb expected = clear;
            if (inside) {
                const int ix = x - 10, iy = y - 20;
                expected = {ix % 251, iy % 241, (ix + 2 * iy) % 253};
            }
            if (seen.r != expected.r || seen.g != expected.g || seen.b != expected.b) {
                // Only the first 5 wrong pixels are reported, so a broken draw does not flood the
                // log.
                if (++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << seen.r << "," << seen.g << ","
                                  << seen.b << " instead of " << expected.r << "," << expected.g << ","
                                  << expected.b;
            }
        }
    EXPECT_EQ(wrong, 0);
}

TEST(PowerOfTwoTexture, SidesAreTheNextPowersOfTwoAndAtLeast2) {
    Canvas canvas(Canvas::FULLSCREEN);
    // 1 × 3 becomes 2 × 4, since each side is at least 2. 256 × 257 becomes 256 × 512. 2 × 2 stays
    // as it is.
    const std::pair<int, int> cases[][2] = {{{1, 3}, {2, 4}}, {{256, 257}, {256, 512}}, {{2, 2}, {2, 2}}};
    for (const auto& c : cases) {
        Image image = patternImage(c[0].first, c[0].second);
        image.quicken(true);
        const auto sizes = textureSizes();
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0], c[1]) << c[0].first << " x " << c[0].second;
        // quicken(false) removes the texture, so each case sees exactly one and none are left at
        // the end.
        image.quicken(false);
    }
    EXPECT_TRUE(textureSizes().empty());
}

TEST(PowerOfTwoTexture, RequickeningRefreshesThePicture) {
    Canvas canvas(Canvas::FULLSCREEN);
    Image image = patternImage(5, 3);
    image.quicken(true);
    image.pix(0, 0, Color::white);
    canvas.clear(Color::black, Canvas::BACK);
    canvas.drawImage(image, 100, 100);
    // The pattern's red at (0, 0) is 0. Reading 0 shows the draw still uses the texture made
    // before pix changed the image.
    Rgb seen = pixelAt(readBackBuffer(1024, 768), 1024, 100, 100);
    EXPECT_EQ(seen.r, 0);  // the old pixel until quicken(true) again
    image.quicken(true);
    canvas.drawImage(image, 100, 100);
    seen = pixelAt(readBackBuffer(1024, 768), 1024, 100, 100);
    // The second quicken(true) uploads the white pixel.
    EXPECT_EQ(seen.r, 255);
    EXPECT_EQ(seen.g, 255);
    EXPECT_EQ(seen.b, 255);
}

// The texture holds the image's own bytes: under software calibration the
// stored (already calibrated) values are not calibrated a second time, so the
// textured picture equals the copied one.
TEST(PowerOfTwoTexture, SoftwareCalibrationIsNotAppliedTwice) {
    // Sets the software gamma when constructed and undoes it when destroyed. Because it is created
    // after the canvas, it is undone before the canvas goes away.
    struct SoftwareGamma {
        SoftwareGamma() {
            Color::forceSoftwareCalibration(true);
            Color::setGammaValue(2.2, 2.2, 2.2);
        }
        ~SoftwareGamma() {
            Color::setGammaValue(1, 1, 1);
            Color::forceSoftwareCalibration(false);
        }
    };
    Canvas canvas(Canvas::FULLSCREEN);
    const SoftwareGamma calibrated;
    Image image = patternImage(40, 30);

    canvas.clear(Color::black, Canvas::BACK);
    canvas.drawImage(image, 0, 0);  // copied pixels
    const std::vector<unsigned char> copied = readBackBuffer(1024, 768);
    image.quicken(true);
    canvas.clear(Color::black, Canvas::BACK);
    canvas.drawImage(image, 0, 0);  // textured quad
    const std::vector<unsigned char> textured = readBackBuffer(1024, 768);
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const Rgb a = pixelAt(copied, 1024, x, y), b = pixelAt(textured, 1024, x, y);
            differing += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_EQ(differing, 0);
    // The pattern's red at x = 20 is 20. A different value read back shows that the calibration
    // changed the copied bytes.
    EXPECT_NE(pixelAt(copied, 1024, 20, 10).r, 20 % 251);  // the calibration did act on the bytes
}
