// Fonts on a real canvas (Xvfb, llvmpipe), pixels read back: where the ink
// lands, how its coverage blends (checked against FreeType's own bitmap),
// the exact calibrated colour of solid ink, two levels without
// anti-aliasing, letters beyond ASCII, refusals, the atlas texture's reuse
// and lifetime, and the OpenGL state left behind.
#include <gtest/gtest.h>

#include <fovix.h>

#include "PixelGrid.h"
#include "SharedCanvas.h"
#include "TestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>

using Fovix::Canvas;
using Fovix::Color;
using Fovix::Font;
using Fovix::Rectangle;
using FovixTest::PixelGrid;
using Pixels = PixelGrid::Pixels;

namespace {

// Every test draws on this one shared canvas, so each test clears the back buffer before it draws
// and reads back.
auto& canvas = FovixTest::sharedCanvas;
// The coverage test opens this same file twice, once through Font and once directly with FreeType,
// so both rasterize the same outlines.
const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Reads the whole back buffer at the canvas's current size, with no swap in between.
PixelGrid back() { return PixelGrid::read(GL_BACK, canvas->getWidth(), canvas->getHeight()); }

// Every pixel that is not the background.
Pixels inkOf(const PixelGrid& grid, unsigned long background) {
    // Pixels are compared in the packed 0xRRGGBB form that grid.at returns and rgbOf builds, so a
    // black background is passed as 0.
    Pixels ink;
    for (int y = 0; y < canvas->getHeight(); ++y)
        for (int x = 0; x < canvas->getWidth(); ++x)
            if (grid.at(x, y) != background)
                ink.insert({x, y});
    return ink;
}

// Starts inverted (left and top huge, right and bottom -1) so that the first pixel sets all four
// sides. An empty set leaves it inverted, with left above right.
struct Extent {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Takes the minimum and maximum over the set. For example, pixels (3, 5) and (7, 2) give left 3,
// right 7, top 2 and bottom 5.
Extent extentOf(const Pixels& ink) {
    Extent e;
    for (const auto& [x, y] : ink) {
        e.left = std::min(e.left, x), e.right = std::max(e.right, x);
        e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
    }
    return e;
}

// The shape alone, moved to its top-left corner.
Pixels shapeOf(const Pixels& ink) {
    // Subtracting the extent's left and top makes two drawings at different places comparable. For
    // example, (103, 110) with left 100 and top 105 becomes (3, 5).
    const Extent e = extentOf(ink);
    Pixels shape;
    for (const auto& [x, y] : ink)
        shape.insert({x - e.left, y - e.top});
    return shape;
}

// Rounds to the nearest byte, with halves rounded away from zero: 0.5 gives 127.5, which becomes
// 128.
unsigned long byteOf(double v) { return static_cast<unsigned long>(std::lround(v * 255)); }
// Packs the components as 0xRRGGBB, the form grid.at returns. Components 1, 0.5 and 0 give
// 0xff8000.
unsigned long rgbOf(const Color& c) { return byteOf(c.r) << 16 | byteOf(c.g) << 8 | byteOf(c.b); }

// The name a new texture gets now; asking leaves no texture behind.
GLuint nextTextureName() {
    // Generating a name and deleting it at once reveals which name the next new texture would get.
    // Comparing probes taken before and after some calls shows whether those calls made a texture.
    GLuint name = 0;
    glGenTextures(1, &name);
    glDeleteTextures(1, &name);
    return name;
}

}  // namespace

TEST(FontDisplay, CentredInkLiesInItsBoundsAndIsCentredOnThePoint) {
    const double x = canvas->getHcenter(), y = canvas->getVcenter();
    // Both rendering modes, at a small and a large size, must keep their ink inside the reported
    // box.
    for (const bool antialiased : {true, false}) {
        for (const double size : {13.0, 48.0}) {
            const Font font("DejaVu Sans", size, antialiased);
            const std::string text = "Press the space bar";
            canvas->clear(Color::black, Canvas::BACK);
            // draw returns the number of lines. No width limit is given, so the text stays on one
            // line.
            EXPECT_EQ(font.draw(text, x, y, Color::white, Font::CENTER | Font::MIDDLE), 1);
            // The canvas is cleared to black, so any pixel other than 0 is ink.
            const Extent ink = extentOf(inkOf(back(), 0));
            const Rectangle box = font.bounds(text, x, y, Font::CENTER | Font::MIDDLE);
            // Names the size and mode in any failure message from this iteration.
            SCOPED_TRACE(std::to_string(size) + (antialiased ? " anti-aliased" : " two levels"));
            EXPECT_GE(ink.left, box.left);
            EXPECT_LE(ink.right, box.right);
            EXPECT_GE(ink.top, box.top);
            EXPECT_LE(ink.bottom, box.bottom);
            // The box is tight, so the ink itself is centred within a pixel.
            EXPECT_LE(ink.left - box.left + box.right - ink.right, 1);
            EXPECT_LE(ink.top - box.top + box.bottom - ink.bottom, 1);
            // The midpoint of the ink's outermost pixels lies within one pixel of the point.
            EXPECT_LE(std::abs((ink.left + ink.right) / 2.0 - x), 1.0);
            EXPECT_LE(std::abs((ink.top + ink.bottom) / 2.0 - y), 1.0);
            // The box's own centre must be within half a pixel of the point, which is stricter
            // than the ink check.
            EXPECT_LE(std::abs(box.getHcenter() - x), 0.5);
            EXPECT_LE(std::abs(box.getVcenter() - y), 0.5);
        }
    }
}

// Each pixel of the glyph's box is the colour blended over the background by
// the coverage FreeType gives for that pixel, and nothing outside it changes.
TEST(FontDisplay, CoverageBlendsTheColourOverTheBackground) {
    // At 72 dpi one point is one pixel, so FreeType below renders at the same size that Font is
    // given here.
    const double size = 60;
    const Color background(0.25), ink(1, 0.5, 0, 1);
    const Font font(kDejaVuSans, size);
    canvas->clear(background, Canvas::BACK);
    // The default alignment is used, so (200, 300) is the ink's left edge on the baseline, as the
    // checks below expect.
    font.draw("\xD0\x96", 200, 300, ink);  // Ж
    const Rectangle box = font.bounds("\xD0\x96", 200, 300);
    const PixelGrid grid = back();

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kDejaVuSans.c_str(), 0, &face), 0);
    // FreeType takes the size in 26.6 fixed point, so 60 becomes 60 * 64 = 3840.
    ASSERT_EQ(FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72), 0);
    // The code point of the letter drawn above. FT_LOAD_TARGET_NORMAL renders one 8-bit coverage
    // byte per pixel.
    ASSERT_EQ(FT_Load_Char(face, 0x416, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // The box matches the bitmap pixel for pixel, so a row and column measured from the box's
    // top-left index the bitmap directly.
    ASSERT_EQ(box.getWidth(), bitmap.width);
    ASSERT_EQ(box.getHeight(), bitmap.rows);
    EXPECT_EQ(box.left, 200 + 0);  // left-aligned: the ink starts at x
    EXPECT_EQ(box.bottom, 300);    // Ж stands on the baseline row

    const unsigned long bg = rgbOf(background);
    int worst = 0, partial = 0, full = 0;
    // Scans the box with a 3-pixel margin. Outside the bitmap the coverage is 0, so those pixels
    // must still be the background.
    for (int y = static_cast<int>(box.top) - 3; y <= box.bottom + 3; ++y) {
        for (int x = static_cast<int>(box.left) - 3; x <= box.right + 3; ++x) {
            const int row = y - static_cast<int>(box.top), column = x - static_cast<int>(box.left);
            const bool inside = row >= 0 && column >= 0 && row < static_cast<int>(bitmap.rows) &&
                                column < static_cast<int>(bitmap.width);
            // pitch is the number of bytes per bitmap row, so rows are stepped by pitch rather
            // than by width.
            const double coverage = inside ? bitmap.buffer[row * bitmap.pitch + column] / 255.0 : 0;
            // Counts pixels of partial and full coverage so the test fails if the glyph had only
            // one kind.
            partial += coverage > 0 && coverage < 1;
            full += coverage == 1;
            const unsigned long got = grid.at(x, y);
            for (int shift : {16, 8, 0}) {
                // Each channel blends linearly. A channel going from 64 to 255 at coverage 0.5
                // expects 159.5, so both 159 and 160 give an error of 1.
                const double from = (bg >> shift) & 0xff, to = (rgbOf(ink) >> shift) & 0xff;
                const double expected = from + (to - from) * coverage;
                // The rounded absolute difference. worst keeps the largest over all channels and
                // pixels.
                const int error = static_cast<int>(std::lround(std::abs(((got >> shift) & 0xff) - expected)));
                worst = std::max(worst, error);
            }
        }
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(partial, 50);  // anti-aliased edges were checked, and solid ink
    EXPECT_GT(full, 100);
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Any changed pixel anywhere on the canvas, not only in the scanned margin, must lie between
    // the box's left and right columns.
    const Pixels changed = inkOf(grid, bg);
    const Extent e = extentOf(changed);
    EXPECT_GE(e.left, box.left);
    EXPECT_LE(e.right, box.right);
}

TEST(FontDisplay, NoAntialiasingGivesExactlyTwoLevels) {
    // Without anti-aliasing, every pixel must be exactly the background or exactly the ink.
    const Color background(0.2), ink(0.9, 0.8, 0.1, 1);
    const std::string text = "Press \xC3\xA9 \xC3\x9F \xD0\x96 \xCE\xA9 0";  // é ß Ж Ω
    // The anti-aliased pass is a control: the same text and colours must give many levels, so the
    // two levels of the first pass come from the mode.
    for (const bool antialiased : {false, true}) {
        canvas->clear(background, Canvas::BACK);
        Font("DejaVu Sans", 31, antialiased).draw(text, 20, 100, ink);
        const PixelGrid grid = back();
        std::set<unsigned long> levels;
        // The text is drawn on baseline 100 at size 31, so rows 0 to 199 hold all of its ink.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < canvas->getWidth(); ++x)
                levels.insert(grid.at(x, y));
        if (antialiased)
            EXPECT_GT(levels.size(), 10u);
        else
            EXPECT_EQ(levels, (std::set<unsigned long>{rgbOf(background), rgbOf(ink)}));
    }
}

TEST(FontDisplay, SolidInkIsExactlyTheCalibratedColour) {
    // The calibration must be in force before c is built, because c keeps the components that the
    // calibration produces.
    Color::forceSoftwareCalibration(true);
    Color::setGammaValue(2.2, 2.2, 2.2);
    const Color c(0.5, 0.3, 0.7, 1);  // stored through the calibration
    canvas->clear(Color::black, Canvas::BACK);
    Font("DejaVu Sans", 120).draw("H", 300, 300, c);
    const PixelGrid grid = back();
    // Restored before any assertion, so a failing ASSERT below cannot leave gamma 2.2 for later
    // tests.
    Color::setGammaValue(1, 1, 1);
    Color::forceSoftwareCalibration(false);

    // Reads c's stored components, which are already calibrated.
    const unsigned long calibrated = rgbOf(c);
    EXPECT_EQ(calibrated, 0xba94d9ul);  // 0.5, 0.3 and 0.7 to the power 1 / 2.2
    const Pixels ink = inkOf(grid, 0);
    int exact = 0;
    // Edge pixels blend from black toward the colour, so no channel may exceed the calibrated
    // value. Only the stems must match it exactly.
    for (const auto& [x, y] : ink) {
        const unsigned long got = grid.at(x, y);
        exact += got == calibrated;
        for (int shift : {16, 8, 0})
            ASSERT_LE((got >> shift) & 0xff, (calibrated >> shift) & 0xff) << x << "," << y;
    }
    EXPECT_GT(exact, 2 * 10 * 80);  // two stems, each over 10 pixels wide and 80 high
}

TEST(FontDisplay, LettersBeyondAsciiDrawTheirOwnGlyphs) {
    const Font font("DejaVu Sans", 40);
    // Draws the text alone and returns its shape moved to the origin, so glyphs compare regardless
    // of where their ink starts.
    const auto shapeOfText = [&](const std::string& text) {
        canvas->clear(Color::black, Canvas::BACK);
        font.draw(text, 100, 100, Color::white);
        return shapeOf(inkOf(back(), 0));
    };
    const Pixels missing = shapeOfText("\xF4\x8F\xBF\xBF");  // U+10FFFF: the missing-glyph box
    // An empty shape would make the comparisons against it meaningless.
    ASSERT_FALSE(missing.empty());
    std::map<std::string, Pixels> shapes;
    // Each letter must leave real ink and a shape other than the missing-glyph box, which shows
    // that Font found a glyph of its own.
    for (const std::string letter : {"\xC3\xA9", "\xC3\x9F", "\xD0\x96", "\xCE\xA9"}) {  // é ß Ж Ω
        const Pixels shape = shapeOfText(letter);
        EXPECT_GT(shape.size(), 60u) << letter;
        EXPECT_NE(shape, missing) << letter;
        shapes[letter] = shape;
    }
    // Four distinct keys, and the pairs of similar size below must differ from each other too.
    EXPECT_EQ(shapes.size(), 4u);
    EXPECT_NE(shapes["\xC3\xA9"], shapes["\xC3\x9F"]);
    EXPECT_NE(shapes["\xD0\x96"], shapes["\xCE\xA9"]);
}

TEST(FontDisplay, InvalidUtf8IsRefusedAndNothingIsDrawn) {
    const Font font("DejaVu Sans", 20);
    canvas->clear(Color::black, Canvas::BACK);
    // Bytes are counted from zero: "fine until " fills bytes 0 to 10, so byte 11 starts the
    // cut-off sequence.
    FovixTest::expectException([&] { font.draw("fine until \xE2\x82", 10, 50, Color::white); }, typeid(Font),
                               "ARGUMENT ERROR", "Text is not valid UTF-8 (byte 11).");
    // The refusal comes before any drawing, so the cleared buffer stays unlit.
    EXPECT_TRUE(back().litPixels().empty());
}

TEST(FontDisplay, TheAtlasTextureIsMadeOnceAndReused) {
    // A font used only here gives the reference picture of "World" drawn from a new atlas.
    const Font fresh("DejaVu Sans", 33);
    canvas->clear(Color::black, Canvas::BACK);
    fresh.draw("World", 50, 100, Color::white);
    const PixelGrid firstDrawn = back();

    // This font's atlas is made by its first draw, before the name probes. Everything it does
    // after that must add no texture.
    const Font font("DejaVu Sans", 33);
    canvas->clear(Color::black, Canvas::BACK);
    font.draw("Hello", 50, 100, Color::white);
    // The probes are taken after the atlas exists. With step known, the name expected after more
    // probes is second + step, unless some call in between made a texture.
    const GLuint first = nextTextureName();
    const GLuint second = nextTextureName();
    const GLuint step = second - first;  // 0 where freed names are given again, 1 where they are not
    canvas->clear(Color::black, Canvas::BACK);
    font.draw("Hello", 50, 100, Color::white);
    font.prepare("0123456789");
    font.bounds("Hello World", 0, 0);
    canvas->clear(Color::black, Canvas::BACK);
    font.draw("World", 50, 100, Color::white);  // new glyphs go into the same texture
    // A texture made by draw, prepare or bounds would take the name this probe expects.
    EXPECT_EQ(nextTextureName(), second + step);
    // Glyphs added later to the existing texture must draw exactly as they do from a fresh atlas,
    // in both lit pixels and colours.
    EXPECT_EQ(back().litPixels(), firstDrawn.litPixels());
    const PixelGrid reused = back();
    for (const auto& [x, y] : firstDrawn.litPixels())
        ASSERT_EQ(reused.at(x, y), firstDrawn.at(x, y)) << x << "," << y;
}

// At 1024 pixels one 4096 x 4096 texture holds a few dozen glyphs: when it is
// full it starts again with the glyphs of the text at hand, and a text with
// more than it can hold is refused.
TEST(FontDisplay, AFullAtlasStartsAgainWithTheGlyphsOfTheText) {
    const Font font("DejaVu Sans", 1024);
    canvas->clear(Color::black, Canvas::BACK);
    // The reference "A" is drawn at the top-left. At this size it lights well over 100000 pixels.
    font.draw("A", 100, 0, Color::white, Font::LEFT | Font::TOP);
    const Pixels before = back().litPixels();
    ASSERT_GT(before.size(), 100000u);
    // Fifty distinct characters, drawn in batches far off the screen, overflow the atlas several
    // times.
    for (const char* batch : {"BCDEFGHIJK", "LMNOPQRSTU", "VWXYZ01234", "56789abcde", "fghijklmno"})
        font.draw(batch, 0, -5000, Color::white);  // off the screen
    canvas->clear(Color::black, Canvas::BACK);
    // After the restarts, "A" has to be loaded again and must draw identically.
    font.draw("A", 100, 0, Color::white, Font::LEFT | Font::TOP);
    EXPECT_EQ(back().litPixels(), before);

    // 26 capitals, 10 digits and 26 small letters give 62 distinct characters in one text, which
    // is more than one texture holds at this size.
    FovixTest::expectException(
        [&] { font.bounds("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz", 0, 0); }, typeid(Font),
        "FONT ERROR", "The text has more characters than one texture holds at this size.");
    // After the refusal the font still draws as before.
    canvas->clear(Color::black, Canvas::BACK);
    font.draw("A", 100, 0, Color::white, Font::LEFT | Font::TOP);
    EXPECT_EQ(back().litPixels(), before);
}

TEST(FontDisplay, TheAtlasIsMadeAgainAfterTheCanvasIsReleasedAndSetAgain) {
    const Font font("DejaVu Sans", 28);
    canvas->clear(Color::black, Canvas::BACK);
    font.draw("Again", 40, 60, Color::white);
    const Pixels before = back().litPixels();
    ASSERT_FALSE(before.empty());
    {
        // This font is created and drawn while the context exists and destroyed after it is
        // released, at the closing brace.
        const Font gone("DejaVu Sans Mono", 20);
        gone.draw("x", 0, 50, Color::white);
        canvas->release();
        FovixTest::expectException([&] { font.draw("Again", 40, 60, Color::white); }, typeid(Font), "NO CANVAS",
                                   "There is no canvas to draw on: set up a Canvas first.");
    }  // a font outliving its canvas's context goes quietly
    // Setting the canvas again makes a new context. The surviving font must rebuild its atlas
    // there and draw the same pixels.
    canvas->set(Canvas::FULLSCREEN);
    canvas->clear(Color::black, Canvas::BACK);
    font.draw("Again", 40, 60, Color::white);
    EXPECT_EQ(back().litPixels(), before);
}

TEST(FontDisplay, DrawingLeavesTheCanvasStateAsItWas) {
    // Flattens the state into one vector: model-view at 0 to 15, colour at 16 to 19, blend source,
    // blend destination, texture binding and env mode at 20 to 23, then the four enable flags at
    // 24 to 27.
    const auto state = [] {
        std::array<GLfloat, 16> modelView{};
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());
        std::array<GLfloat, 4> colour{};
        glGetFloatv(GL_CURRENT_COLOR, colour.data());
        GLint source = 0, target = 0, binding = 0, envMode = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        glGetIntegerv(GL_BLEND_DST, &target);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
        std::vector<double> all(modelView.begin(), modelView.end());
        all.insert(all.end(), colour.begin(), colour.end());
        for (GLint v : {source, target, binding, envMode})
            all.push_back(v);
        for (GLenum flag : {GL_TEXTURE_2D, GL_BLEND, GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY})
            all.push_back(glIsEnabled(flag));
        return all;
    };
    const std::vector<double> before = state();
    // Element 12 of the column-major model-view matrix is the x translation.
    ASSERT_EQ(before[12], 0.375f);     // the canvas's shift is there to keep
    EXPECT_EQ(before[20 + 4 + 0], 0);  // texturing off,
    EXPECT_EQ(before[20 + 4 + 1], 1);  // blending on

    const Font font("DejaVu Sans", 24);
    canvas->clear(Color::black, Canvas::BACK);
    // Right and top alignment in red exercises texturing, blending and arrays. Afterwards every
    // element of the state must match.
    font.draw("State", 300, 300, Color::red, Font::RIGHT | Font::TOP);
    EXPECT_EQ(state(), before);

    // Drawing after text hits its pixels exactly.
    canvas->clear(Color::black, Canvas::BACK);
    // Shapes drawn after text land on exactly their pixels, so no texture, colour or matrix is
    // left over from the text.
    canvas->pix(3, 4, Color::white);
    canvas->rect(Rectangle(10, 10, 12, 11), Color::white);
    Pixels expected = FovixTest::pixelBlock(10, 10, 12, 11);
    expected.insert({3, 4});
    EXPECT_EQ(back().litPixels(), expected);
}

TEST(FontDisplay, WrappedAndAlignedLinesStayInsideTheirBounds) {
    const Font font("DejaVu Serif", 22);
    const std::string text = "The quick brown fox jumps over the lazy dog.\nZw\xC3\xB6lf Boxk\xC3\xA4mpfer";
    // The centred case uses (511.5, 383.5), the display centre of the 1024 x 768 canvas.
    const struct {
        int align;
        double x, y;
    } cases[] = {
        {Font::LEFT | Font::BASELINE, 20, 60},
        {Font::CENTER | Font::MIDDLE, 511.5, 383.5},
        {Font::RIGHT | Font::BOTTOM, 1000, 700},
        {Font::RIGHT | Font::TOP, 700, 20},
    };
    for (const auto& c : cases) {
        canvas->clear(Color::black, Canvas::BACK);
        // A width of 180 wraps the sentence, and the explicit newline adds a line of its own,
        // giving at least four lines.
        const int lines = font.draw(text, c.x, c.y, Color::white, c.align, 180);
        EXPECT_GE(lines, 4);
        const Rectangle box = font.bounds(text, c.x, c.y, c.align, 180);
        const Extent ink = extentOf(inkOf(back(), 0));
        EXPECT_LE(box.getWidth(), 180);
        EXPECT_GE(ink.left, box.left);
        EXPECT_LE(ink.right, box.right);
        EXPECT_GE(ink.top, box.top);
        EXPECT_LE(ink.bottom, box.bottom);
        // The box must be at least as tall as (lines - 1) line heights.
        EXPECT_GE(box.getHeight(), (lines - 1) * font.getLineHeight());
    }
}
