// Text, LCD numbers and indicators on a real canvas (Xvfb, llvmpipe). The
// expected pixels are worked out from the font tables, so every glyph cell is
// checked exactly.
#include <gtest/gtest.h>

#include <fovix.h>

#include "Internal/Fonts.h"
#include "PixelGrid.h"
#include "SharedCanvas.h"

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Fovix::Canvas;
using Fovix::Color;
using Fovix::Rectangle;
using FovixTest::pixelBlock;
using FovixTest::PixelGrid;
using Pixels = PixelGrid::Pixels;

namespace {

constexpr unsigned long kRed = 0xff0000, kBlue = 0x0000ff, kCyan = 0x00ffff, kWhite = 0xffffff;

auto& canvas = FovixTest::sharedCanvas;

// Each call reads the whole back buffer at the canvas's size afresh, so a grid taken after drawing
// shows only what was drawn since the fixture's clear.
PixelGrid back() { return PixelGrid::read(GL_BACK, canvas->getWidth(), canvas->getHeight()); }

int glyphIndex(char ch) {
    // The cast to unsigned char makes bytes from 0x80 up read as 128 to 255 rather than negative,
    // so the next line sends them all to glyph 0: '\xe9' becomes 233 and then 0.
    const auto code = static_cast<unsigned char>(ch);
    return code < 128 ? code : 0;
}

// The minimum font's pixels for text starting at x with its cells' bottom row at y.
Pixels minimumFontPixels(const std::string& text, int x, int y) {
    Pixels pixels;
    for (char ch : text) {
        const int c = glyphIndex(ch);
        // Only the first `width` bits of each row byte are read, with column 0 in bit 7 (mask
        // 0x80), so set bits beyond a glyph's width never count.
        const int width = Fovix::font_minimum_proportion[c];
        // Row 0 is the top of the 7-row glyph and lands at y - 6, and row 6 lands on y. This makes
        // y the cells' bottom row, as for 94 = 100 - 6 in the message test.
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < width; ++column)
                if (Fovix::font_minimum_GEN[c][row] & (0x80 >> column))
                    pixels.insert({x + column, y - 6 + row});
        // The pen advances by the glyph's width plus a one-pixel gap: a 6-column A at x = 100 puts
        // the next glyph at 107.
        x += width + 1;
    }
    return pixels;
}

// The LCD font's pixels for a character whose cell starts at x, bottom row y:
// segments run from their first end point up to, not including, the second.
Pixels lcdPixels(char ch, int x, int y) {
    Pixels pixels;
    const int code = Fovix::lcdCodes[glyphIndex(ch)];
    // A character with no segments shows as one dot in the cell's bottom-right column: for
    // "x.\xe9" from 20 the cells start at 20, 32 and 44, giving dots at 28, 40 and 52.
    if (code == 0) {
        pixels.insert({x + 8, y});
        return pixels;
    }
    for (int s = 0; s < 7; ++s) {
        // Bit s of the character's code lights segment s of the segment table.
        if (!(code & (1 << s)))
            continue;
        const Fovix::LCDSegment& g = Fovix::lcdSegments[s];
        // A segment whose ends share a y runs across columns x + 1 to x + 7 on row y - 16 + 8 *
        // y1; any other runs down rows y1's row + 1 to + 7 at column x + 8 * x1. A cell therefore
        // spans rows y - 16 to y, and with y1 = 1 a minus at y = 300 lands on row 292.
        if (g.y1 == g.y2)
            for (int i = 1; i < 8; ++i)
                pixels.insert({x + i, y - 16 + 8 * g.y1});
        else
            for (int i = 1; i < 8; ++i)
                pixels.insert({x + 8 * g.x1, y - 16 + 8 * g.y1 + i});
    }
    return pixels;
}

Pixels lcdTextPixels(const std::string& text, int firstCell, int y) {
    Pixels pixels;
    for (std::size_t i = 0; i < text.size(); ++i)
        pixels.merge(lcdPixels(text[i], firstCell + 12 * static_cast<int>(i), y));
    return pixels;
}

class CanvasText : public ::testing::Test {
protected:
    // The canvas is shared by every test in this file, so each test starts from a black back
    // buffer and lit pixels come only from its own drawing.
    void SetUp() override { canvas->clear(Color::black, Canvas::BACK); }
};

}  // namespace

// ---- the fonts after set-up -------------------------------------------------------------

TEST_F(CanvasText, SetUpCompilesBothFontsIntoConsecutiveDisplayLists) {
    EXPECT_EQ(Canvas::font_LCD_height, 19);
    EXPECT_EQ(Canvas::font_minimum_height, 8);
    for (int c = 0; c < 128; ++c) {
        // With every list number equal to the first plus its code, a live list at 127 (checked
        // below) together with these equalities covers the whole run of 128.
        EXPECT_EQ(Fovix::font_minimum[c], Fovix::font_minimum[0] + c);
        EXPECT_EQ(Fovix::font_LCD[c], Fovix::font_LCD[0] + c);
    }
    EXPECT_TRUE(glIsList(Fovix::font_minimum[127]));
    EXPECT_TRUE(glIsList(Fovix::font_LCD[127]));
}

// ---- messages ---------------------------------------------------------------------------

TEST_F(CanvasText, AMessageDrawsEachGlyphInItsCellFromTheBottomLeft) {
    // The return value is the number of lines, and y is the bottom row of the glyph cells, not
    // their top.
    EXPECT_EQ(canvas->message("AB", 100, 100, Color::white), 1);
    const PixelGrid grid = back();
    EXPECT_EQ(grid.litPixels(), minimumFontPixels("AB", 100, 100)) << grid.picture(98, 92, 18, 11);
    EXPECT_EQ(grid.at(101, 94), kWhite);  // A's top row: .####.
    EXPECT_EQ(grid.at(100, 100 - 6 + 1), kWhite);
    EXPECT_EQ(grid.at(107, 100 - 6 + 1), kWhite);  // B starts after A's 6 columns and the gap
}

TEST_F(CanvasText, EveryPrintableCharacterIsDrawnFromTheTable) {
    std::string all;
    for (int c = 32; c < 127; ++c)
        all += static_cast<char>(c);
    // Alignment 0 with a maximum width of -1 draws left-aligned with no width set. All 95
    // printable characters must come out as one line.
    EXPECT_EQ(canvas->msg(all, 3, 20, Color::white, 0, -1), 1);
    EXPECT_EQ(back().litPixels(), minimumFontPixels(all, 3, 20));
}

struct TextCase {
    const char* name;
    std::string text;
    // align is 0 for left, 1 for centre and 2 for right, and any other value draws as left. A
    // maxWidth of 0 or below means no width is set.
    double x, y;
    int align;
    double maxWidth;
    // lines is what msg returns, which need not match the lines drawn: ABCDEF wrapped at 20 draws
    // three lines but returns 4, and empty text returns 1.
    int lines;
    // Each drawn line: its characters and where its first cell starts.
    std::vector<std::pair<std::string, int>> drawn;
};

// gtest prints a failing parameter through this, so failures name the case instead of dumping its
// bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class MessageLayout : public CanvasText, public ::testing::WithParamInterface<TextCase> {};

TEST_P(MessageLayout, LinesBreakAndAlignAsTheRulesSay) {
    const TextCase& c = GetParam();
    EXPECT_EQ(canvas->msg(c.text, c.x, c.y, Color::white, c.align, c.maxWidth), c.lines);

    Pixels expected;
    for (std::size_t i = 0; i < c.drawn.size(); ++i)
        expected.merge(minimumFontPixels(c.drawn[i].first, c.drawn[i].second,
                                         static_cast<int>(c.y) + 10 * static_cast<int>(i)));
    EXPECT_EQ(back().litPixels(), expected);
}

const std::string kLong(150, 'A');  // 1050 pixels: wider than the canvas

// Each A to G advances 7 pixels (six columns and the gap). Right-aligned "ABC" at 200 starts at
// 200 - 21 = 179. Centred "AB" at 100 starts at 100 - 7 = 93. The first long line of 146 A's, 1022
// wide, starts at 512 - 511 = 1, and the 4 left over start at 512 - 14 = 498. Right-aligned at 30,
// "ABCD" starts at 2 and "EF" at 16. A maxWidth of 20.9 wraps like 20: two glyphs (14) fit, three
// (21) do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageLayout,
    ::testing::Values(
        TextCase{"LineFeed", "a\nb", 0, 50, 0, -1, 2, {{"a", 0}, {"b", 0}}},
        TextCase{"CarriageReturnLineFeed", "a\r\nb", 0, 50, 0, -1, 2, {{"a", 0}, {"b", 0}}},
        TextCase{"CarriageReturn", "a\rb", 0, 50, 0, -1, 2, {{"a", 0}, {"b", 0}}},
        TextCase{"TrailingLineFeedGivesAnEmptyLastLine", "a\n", 0, 50, 0, -1, 2, {{"a", 0}}},
        TextCase{"LeadingLineFeedGivesAnEmptyFirstLine", "\na", 0, 50, 0, -1, 2, {{"", 0}, {"a", 0}}},
        TextCase{
            "ASecondBreakInARowIsDrawnAsAControlCharacter", "a\n\nb", 0, 50, 0, -1, 2, {{"a", 0}, {"\nb", 0}}},
        TextCase{"CarriageReturnThenTwoLineFeeds", "a\r\n\nb", 10, 50, 0, -1, 2, {{"a", 10}, {"\nb", 10}}},
        TextCase{"RightAligned", "ABC", 200, 10, 2, -1, 1, {{"ABC", 179}}},
        TextCase{"WrapsAtMaxWidth20", "ABCDEF", 50, 100, 0, 20, 4, {{"AB", 50}, {"CD", 50}, {"EF", 50}}},
        TextCase{"MaxWidthIsTruncated", "ABCDEF", 50, 100, 0, 20.9, 4, {{"AB", 50}, {"CD", 50}, {"EF", 50}}},
        TextCase{"CentredWithMaxWidth", "ABCDEF", 100, 100, 1, 20, 4, {{"AB", 93}, {"CD", 93}, {"EF", 93}}},
        TextCase{"CentredWithoutMaxWidthWrapsAtTheCanvasWidth",
                 kLong,
                 512,
                 30,
                 1,
                 -1,
                 2,
                 {{std::string(146, 'A'), 1}, {std::string(4, 'A'), 498}}},
        TextCase{
            "LeftWithoutMaxWidthWrapsAtTheRightEdge", "ABCDEFG", 990, 30, 0, 0, 2, {{"ABCD", 990}, {"EFG", 990}}},
        TextCase{"RightWithoutMaxWidthWrapsAtTheLeftEdge", "ABCDEF", 30, 30, 2, -1, 2, {{"ABCD", 2}, {"EF", 16}}},
        TextCase{
            "MaxWidthBelowSevenEndsAnEmptyFirstLine", "AB", 20, 30, 0, 5, 4, {{"", 20}, {"A", 20}, {"B", 20}}},
        TextCase{"UnknownAlignmentIsLeft", "AB", 40, 30, 7, -1, 1, {{"AB", 40}}},
        TextCase{"EightBitBytesShowAsControlCharacters",
                 "A\xc3\xa9"
                 "B",
                 40,
                 30,
                 2,
                 -1,
                 1,
                 {{"A\xc3\xa9"
                   "B",
                   16}}},
        TextCase{"AZeroByteInAStringIsACharacter",
                 std::string("A\0B", 3),
                 40,
                 30,
                 0,
                 -1,
                 1,
                 {{std::string("A\0B", 3), 40}}},
        TextCase{"EmptyText", "", 40, 30, 0, -1, 1, {}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST_F(CanvasText, AllNamesOfMsgDrawTheSame) {
    const std::string text = "Fovix 1.0\nline two";
    const int lines = canvas->msg(text, 10, 30, Color::white, 0, -1);
    const Pixels expected = back().litPixels();
    EXPECT_EQ(lines, 2);

    // Each draw starts from a cleared back buffer, so its pixels can be compared with the first
    // call's.
    const auto drawn = [](const std::function<int()>& draw) {
        canvas->clear(Color::black, Canvas::BACK);
        EXPECT_EQ(draw(), 2);
        return back().litPixels();
    };
    EXPECT_EQ(drawn([&] { return canvas->msg(text.c_str(), 10, 30, Color::white, 0, -1); }), expected);
    EXPECT_EQ(drawn([&] { return canvas->showMessage(text, 10, 30, Color::white, 0, -1); }), expected);
    EXPECT_EQ(drawn([&] { return canvas->showMessage(text.c_str(), 10, 30, Color::white, 0, -1); }), expected);
    EXPECT_EQ(drawn([&] { return canvas->message(text.c_str(), 10, 30, Color::white); }), expected);
}

TEST_F(CanvasText, TextIsDrawnInItsColourAndLeavesTheCurrentColourAlone) {
    // An unusual current colour is set first, so the check after drawing shows message put it back
    // rather than leaving red behind.
    glColor4ub(1, 2, 3, 255);
    canvas->message("M", 10, 10, Color::red);
    EXPECT_EQ(back().pixelsOf(kRed), minimumFontPixels("M", 10, 10));
    GLfloat current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_FLOAT_EQ(current[0] * 255, 1);
    EXPECT_FLOAT_EQ(current[2] * 255, 3);
}

TEST_F(CanvasText, ANullTextIsRefused) {
    try {
        // The cast picks the C-string overload. A call that returns instead of throwing fails the
        // test.
        canvas->msg(static_cast<const char*>(nullptr), 0, 0, Color::white, 0, -1);
        FAIL() << "no exception";
    } catch (const Fovix::Exception& e) {
        EXPECT_EQ(e.title, "ARGUMENT ERROR");
        EXPECT_EQ(e.message, "message text must not be null.");
    }
}

// ---- LCD numbers ----------------------------------------------------------------------------

TEST_F(CanvasText, AnIntIsDrawnRightAlignedInTwelvePixelCells) {
    // The last argument false anchors the number at its right end: three cells of 12 put the first
    // cell at 500 - 36 = 464.
    canvas->var<int>(-42, 500, 300, Color::white, false);
    const PixelGrid grid = back();
    EXPECT_EQ(grid.litPixels(), lcdTextPixels("-42", 464, 300)) << grid.picture(460, 280, 45, 22);
    EXPECT_EQ(grid.at(465, 292), kWhite);  // the minus: the middle segment of the cell at 464
}

TEST_F(CanvasText, FromLeftTheFirstCellStartsAtX) {
    // With true the first cell starts at x itself. Letters and digits come from the same segment
    // table as numbers.
    canvas->var_("0123456789", 100, 200, Color::white, true);
    canvas->var_("ABCDEFGHIJO!", 100, 250, Color::white, true);
    Pixels expected = lcdTextPixels("0123456789", 100, 200);
    expected.merge(lcdTextPixels("ABCDEFGHIJO!", 100, 250));
    EXPECT_EQ(back().litPixels(), expected);
}

struct NumberCase {
    double value;
    std::string shown;
};

class DoubleFormat : public CanvasText, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(DoubleFormat, ADoubleIsWrittenAsADefaultStreamWritesIt) {
    // The expected strings follow the default stream format of six significant digits, with
    // exponent form for 1e-7.
    canvas->var<double>(GetParam().value, 20, 40, Color::white, true);
    EXPECT_EQ(back().litPixels(), lcdTextPixels(GetParam().shown, 20, 40));
}

INSTANTIATE_TEST_SUITE_P(Values, DoubleFormat,
                         ::testing::Values(NumberCase{60.0, "60"}, NumberCase{16.66666, "16.6667"},
                                           NumberCase{3.14159265, "3.14159"}, NumberCase{1e-7, "1e-07"},
                                           NumberCase{-0.5, "-0.5"}));

TEST_F(CanvasText, OtherCharactersAndEightBitBytesShowAsADot) {
    canvas->var_("x.\xe9", 20, 40, Color::white, true);
    EXPECT_EQ(back().litPixels(), (Pixels{{28, 40}, {40, 40}, {52, 40}}));
}

TEST_F(CanvasText, AnEmptyStringDrawsNothing) {
    canvas->var_("", 20, 40, Color::white, true);
    canvas->var_("", 20, 40, Color::white, false);
    EXPECT_TRUE(back().litPixels().empty());
}

// ---- the frame-rate indicator -----------------------------------------------------------------

TEST_F(CanvasText, TheFrameRateIndicatorShowsThreeRowsInAHalfDarkBoxAtTheTopRight) {
    canvas->clear(Color::white, Canvas::BACK);
    // The indicator's counters are set directly, so the drawn text is known: 3 dropped and 120
    // passed.
    canvas->FPSStatus.failed = 3;
    canvas->FPSStatus.elapsed = 120;
    canvas->displayFPS();
    const PixelGrid grid = back();

    // The box (924, 1)-(1022, 77), black at half opacity over white.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{924, 1}, {1022, 1}, {924, 77}, {1022, 77}}) {
        const unsigned long grey = grid.at(x, y);
        EXPECT_GE(grey & 0xff, 0x7fu) << x << "," << y;
        EXPECT_LE(grey & 0xff, 0x80u) << x << "," << y;
        EXPECT_EQ(grey, (grey & 0xff) * 0x010101);
    }
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{923, 1}, {1023, 1}, {924, 0}, {924, 78}})
        EXPECT_EQ(grid.at(x, y), kWhite) << x << "," << y;

    // Row 1: dropped refreshes in red, ending at 1012 on row 21.
    EXPECT_EQ(grid.pixelsOf(kRed), lcdTextPixels("3", 1000, 21));
    // Row 2: refreshes passed in white on row 43.
    Pixels white;
    // White pixels are taken only inside the box, because everything outside it is the white
    // background.
    for (const auto& p : grid.pixelsOf(kWhite))
        if (p.first >= 924 && p.first <= 1022 && p.second >= 1 && p.second <= 77)
            white.insert(p);
    Pixels secondRow, thirdRow;
    for (const auto& p : white)
        (p.second <= 43 ? secondRow : thirdRow).insert(p);
    // The last cell of "120" ends at 1012 like the first row's, so the first cell is 1012 - 36 =
    // 976.
    EXPECT_EQ(secondRow, lcdTextPixels("120", 976, 43));
    // Row 3: the last frame interval, in white (no drop, not longer than a refresh)
    // or cyan, its last cell ending at 1012 on row 65.
    const Pixels cyan = grid.pixelsOf(kCyan);
    // The third row's colour and digits depend on real frame timing, so whichever colour is
    // present is used, and it is only bounded to rows 49 to 65 and columns up to 1008.
    const Pixels& interval = thirdRow.empty() ? cyan : thirdRow;
    ASSERT_FALSE(interval.empty());
    for (const auto& p : interval) {
        EXPECT_LE(p.first, 1008);
        EXPECT_GE(p.second, 65 - 16);
        EXPECT_LE(p.second, 65);
    }
}

TEST_F(CanvasText, TheThirdRowTurnsRedAfterADroppedRefresh) {
    canvas->FPSStatus.failed = 0;
    canvas->FPSStatus.elapsed = 0;
    canvas->FPSStatus.lastFailedCount = 1;
    canvas->displayFPS();
    // The count is put back at once because the canvas is shared with the tests that follow.
    canvas->FPSStatus.lastFailedCount = 0;
    Pixels firstRow, thirdRow;
    for (const auto& p : back().pixelsOf(kRed))
        (p.second <= 21 ? firstRow : thirdRow).insert(p);
    EXPECT_EQ(firstRow, lcdTextPixels("0", 1000, 21));
    EXPECT_FALSE(thirdRow.empty());
    for (const auto& p : thirdRow)
        EXPECT_GE(p.second, 65 - 16);
}

// ---- the progress bar ---------------------------------------------------------------------------

class ProgressBar : public CanvasText {
protected:
    void SetUp() override {
        CanvasText::SetUp();
        // The bar is drawn on the front buffer, so that buffer is cleared as well as the back one.
        canvas->clear(Color::black, Canvas::FRONT);
    }
    void TearDown() override {
        // The bar's place and colours persist on the shared canvas, so every test ends by setting
        // the defaults (0, 0)-(101, 11), blue on grey 0.25, which the other tests expect.
        canvas->progressbar(Rectangle(0, 0, 101, 11), Color::blue, Color(0.25, 0.25, 0.25, 1));
    }

    static PixelGrid front() { return PixelGrid::read(GL_FRONT, canvas->getWidth(), canvas->getHeight()); }

    // The default background, grey 0.25: 63.75 of 255, which the rasteriser
    // may round either way depending on the path it takes.
    static Pixels greyPixels(const PixelGrid& grid) {
        Pixels grey = grid.pixelsOf(0x404040);
        grey.merge(grid.pixelsOf(0x3f3f3f));
        return grey;
    }
};

TEST_F(ProgressBar, HalfwayFillsHalfTheDefaultBarOnTheVisibleBuffer) {
    // The fill ends at left + trunc(ratio * width), with width = right - left + 1 and both ends
    // inclusive: 0 + trunc(0.5 * 102) = 51.
    canvas->progressbar(0.5);
    const PixelGrid grid = front();
    EXPECT_EQ(grid.pixelsOf(kBlue), pixelBlock(0, 0, 51, 11));
    EXPECT_EQ(greyPixels(grid), pixelBlock(52, 0, 101, 11));
    EXPECT_EQ(grid.litPixels().size(), 102u * 12u);
    EXPECT_TRUE(back().litPixels().empty());  // nothing on the back buffer
    GLint drawBuffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    // Drawing the bar on the front buffer must leave the draw buffer set back to GL_BACK
    // afterwards.
    EXPECT_EQ(drawBuffer, GL_BACK);
}

TEST_F(ProgressBar, RatiosAreHeldAtOneAndNothingFillsAtZeroOrBelow) {
    canvas->progressbar(2.0);
    EXPECT_EQ(front().pixelsOf(kBlue), pixelBlock(0, 0, 102, 11));  // one column past the bar, as at 1
    // Zero, negative and NaN ratios all leave the bar as background only.
    for (double ratio : {0.0, -1.0, std::nan("")}) {
        canvas->clear(Color::black, Canvas::FRONT);
        canvas->progressbar(ratio);
        const PixelGrid grid = front();
        EXPECT_TRUE(grid.pixelsOf(kBlue).empty()) << ratio;
        EXPECT_EQ(greyPixels(grid), pixelBlock(0, 0, 101, 11)) << ratio;
    }
}

TEST_F(ProgressBar, ThePlaceAndColoursCanBeSet) {
    canvas->progressbar(200, 300, 299, 309, Color::red, Color::white);
    // Here the bar spans 200 to 299, a width of 100, so 200 + 25 = 225 is the last red column.
    canvas->progressbar(0.25);  // trunc(0.25 * 100) = 25 columns past the left edge
    PixelGrid grid = front();
    EXPECT_EQ(grid.pixelsOf(kRed), pixelBlock(200, 300, 225, 309));
    EXPECT_EQ(grid.pixelsOf(kWhite), pixelBlock(226, 300, 299, 309));

    canvas->clear(Color::black, Canvas::FRONT);
    canvas->progressbar(Rectangle(10, 10, 19, 12), Color::green, Color::blue);
    // At 1.0 the fill reaches 10 + 10 = 20, one column past the bar, so none of the blue
    // background shows.
    canvas->progressbar(1.0);
    grid = front();
    EXPECT_EQ(grid.pixelsOf(0x00ff00), pixelBlock(10, 10, 20, 12));
    EXPECT_TRUE(grid.pixelsOf(kBlue).empty());
}

TEST_F(ProgressBar, ABarWithoutSizeIsRefused) {
    try {
        // Equal x ends give a bar with no width, which is refused with a SIZE ERROR exception.
        canvas->progressbar(10, 10, 10, 20, Color::red, Color::white);
        FAIL() << "no exception";
    } catch (const Fovix::Exception& e) {
        EXPECT_EQ(e.title, "SIZE ERROR");
    }
}
