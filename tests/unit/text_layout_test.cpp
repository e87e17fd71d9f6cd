// Font's arithmetic without a display: UTF-8 decoding, line breaks, wrapping
// and alignment, on a made-up font whose every letter is a 4 x 7 block one
// pixel right of a 6-pixel advance.
#include <gtest/gtest.h>

#include "Exception.h"
#include "Internal/TextLayout.h"
#include "TestSupport.h"

#include <string>
#include <vector>

using namespace Fovix::TextLayout;

namespace {

constexpr int kLineHeight = 10;

GlyphBox box(char32_t c) {
    GlyphBox g;
    g.advance = 6;
    if (c == U' ' || c == U'\n' || c == U'\r')
        return g;
    g.left = 1, g.width = 4, g.top = 7, g.height = c == U'g' ? 9 : 7;  // g has a 2-row descender
    return g;
}

Result lay(const std::u32string& text, double x, double y, int align = LEFT, double wrap = 0, int kern = 0) {
    std::vector<GlyphBox> boxes;
    for (char32_t c : text) {
        boxes.push_back(box(c));
        boxes.back().kernBefore = kern;
    }
    return layOut(text, boxes, kLineHeight, x, y, align, wrap);
}

// The characters of each line as drawn, read back from the placements' rows.
std::vector<std::u32string> linesOf(const std::u32string& text, const Result& r) {
    std::vector<std::u32string> lines;
    long long row = 0;
    for (const Placement& p : r.placements) {
        if (lines.empty() || p.y != row)
            lines.emplace_back();
        row = p.y;
        lines.back() += text[p.index];
    }
    return lines;
}

}  // namespace

TEST(TextLayoutUtf8, DecodesEveryLength) {
    EXPECT_EQ(decodeUtf8("a\xC3\xA9\xC3\x9F\xD0\x96\xCE\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", typeid(int)),
              (std::u32string{U'a', 0xE9, 0xDF, 0x416, 0x3A9, 0x20AC, 0x1F600}));
    EXPECT_EQ(decodeUtf8("", typeid(int)), U"");
    EXPECT_EQ(decodeUtf8("\xF4\x8F\xBF\xBF", typeid(int)), (std::u32string{0x10FFFF}));
}

TEST(TextLayoutUtf8, RefusesInvalidSequencesNamingTheirFirstByte) {
    const struct {
        std::string text;
        int byte;
    } cases[] = {
        {"\xC3", 0},              // cut after the lead byte
        {"ab\xE2\x82", 2},        // cut at the end
        {"a\x80", 1},             // a continuation byte alone
        {"\xC3(", 0},             // a lead byte followed by no continuation
        {"\xC0\xAF", 0},          // overlong '/'
        {"\xE0\x80\xAF", 0},      // overlong, three bytes
        {"xy\xED\xA0\x80", 2},    // a surrogate
        {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
        {"ok\xFF", 2},            // never a UTF-8 byte
    };
    for (const auto& c : cases)
        FovixTest::expectException([&] { decodeUtf8(c.text, typeid(int)); }, typeid(int), "ARGUMENT ERROR",
                                   "Text is not valid UTF-8 (byte " + std::to_string(c.byte) + ").");
}

TEST(TextLayout, LeftAlignedInkStartsAtTheAnchorOnTheBaseline) {
    const Result r = lay(U"ab", 100, 50);
    ASSERT_EQ(r.placements.size(), 2u);
    EXPECT_EQ(r.placements[0].x, 100);
    EXPECT_EQ(r.placements[1].x, 106);
    EXPECT_EQ(r.placements[0].y, 44);  // rows 44-50: the letter stands on row 50
    EXPECT_EQ(r.lines, 1);
    EXPECT_TRUE(r.hasInk);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 109);
    EXPECT_EQ(r.top, 44);
    EXPECT_EQ(r.bottom, 50);
}

TEST(TextLayout, LineBreaksOfEveryKindStartANewLineOneLineHeightLower) {
    for (const std::u32string text : {U"a\nb", U"a\r\nb", U"a\rb"}) {
        const Result r = lay(text, 0, 20);
        EXPECT_EQ(r.lines, 2);
        ASSERT_EQ(r.placements.size(), 2u);
        EXPECT_EQ(r.placements[1].x, r.placements[0].x);
        EXPECT_EQ(r.placements[1].y, r.placements[0].y + kLineHeight);
    }
    EXPECT_EQ(lay(U"a\n", 0, 0).lines, 2);
    EXPECT_EQ(lay(U"\n\n", 0, 0).lines, 3);
    EXPECT_EQ(lay(U"", 0, 0).lines, 1);
    const Result blank = lay(U"a\n\nb", 0, 0);
    EXPECT_EQ(blank.lines, 3);
    EXPECT_EQ(blank.placements[1].y, blank.placements[0].y + 2 * kLineHeight);
}

TEST(TextLayout, HorizontalAlignmentPlacesEachLinesInk) {
    // "ab" has ink 10 wide, "abc" 16 wide.
    const struct {
        int align;
        double x;
        long long firstLeft, secondLeft;
    } cases[] = {
        {LEFT, 100, 100, 100},   {RIGHT, 100, 91, 85},  // ink ends on column 100
        {CENTER, 99.5, 95, 92},                         // even widths centre exactly on 99.5
        {CENTER, 100, 96, 93},                          // and on 100 half a pixel to the right
        {CENTER, 100.2, 96, 93}, {CENTER, 99.9, 95, 92},
    };
    for (const auto& c : cases) {
        const Result r = lay(U"ab\nabc", c.x, 0, c.align);
        ASSERT_EQ(r.placements.size(), 5u);
        EXPECT_EQ(r.placements[0].x, c.firstLeft) << c.align << " " << c.x;
        EXPECT_EQ(r.placements[2].x, c.secondLeft) << c.align << " " << c.x;
    }
    // An odd width centres exactly on a whole number.
    const Result three = layOut(U"i", {GlyphBox{0, 7, 3, 7, 4, 0}}, kLineHeight, 100, 0, CENTER, 0);
    EXPECT_EQ(three.left, 99);
    EXPECT_EQ(three.right, 101);
}

TEST(TextLayout, VerticalAlignmentPlacesAllTheInk) {
    // "ag\nb": ink rows 44-52 on the first line (g's descender), 54-60 on the second.
    const struct {
        int align;
        double y;
        long long top, bottom;
    } cases[] = {
        {BASELINE, 50, 44, 60}, {TOP, 50, 50, 66},
        {BOTTOM, 50, 34, 50},   {MIDDLE, 50, 42, 58},  // 17 rows centred on row 50
        {MIDDLE, 49.5, 42, 58},                        // an odd height on a half: half a row lower
    };
    for (const auto& c : cases) {
        const Result r = lay(U"ag\nb", 0, c.y, c.align);
        EXPECT_EQ(r.top, c.top) << c.align;
        EXPECT_EQ(r.bottom, c.bottom) << c.align;
    }
}

TEST(TextLayout, WrapsAtSpacesSoThatNoLineIsWiderThanTheWidth) {
    const std::u32string text = U"aa bb cc";
    // "aa bb" is 28 pixels of ink, "aa bb cc" 46.
    EXPECT_EQ(linesOf(text, lay(text, 0, 0, LEFT, 28)), (std::vector<std::u32string>{U"aabb", U"cc"}));
    EXPECT_EQ(lay(text, 0, 0, LEFT, 28).lines, 2);
    EXPECT_EQ(linesOf(text, lay(text, 0, 0, LEFT, 27)), (std::vector<std::u32string>{U"aa", U"bb", U"cc"}));
    EXPECT_EQ(lay(text, 0, 0, LEFT, 46).lines, 1);
    EXPECT_EQ(lay(text, 0, 0, LEFT, 0).lines, 1);
    EXPECT_EQ(lay(text, 0, 0, LEFT, -5).lines, 1);

    // The spaces at a break are not drawn: the next line's ink starts at x.
    const Result spaced = lay(U"aa     bb", 10, 0, LEFT, 12);
    EXPECT_EQ(spaced.lines, 2);
    EXPECT_EQ(spaced.placements[2].x, 10);
    EXPECT_EQ(spaced.placements[2].y, spaced.placements[0].y + kLineHeight);
    // Wrapped lines are aligned one by one.
    const Result right = lay(text, 200, 0, RIGHT, 27);
    for (const Placement& p : {right.placements[1], right.placements[3], right.placements[5]})
        EXPECT_EQ(p.x + 3, 200);
}

TEST(TextLayout, AWordWiderThanTheLineIsBrokenBetweenCharacters) {
    const std::u32string text = U"abcdefgh";
    // n characters are 6n - 2 pixels of ink: three fit in 20.
    EXPECT_EQ(linesOf(text, lay(text, 0, 0, LEFT, 20)), (std::vector<std::u32string>{U"abc", U"def", U"gh"}));
    // Even a width below one character's makes progress, one per line.
    EXPECT_EQ(lay(text, 0, 0, LEFT, 1).lines, 8);
    // A wide word after a short one starts on its own line first.
    EXPECT_EQ(linesOf(U"a bcdefg", lay(U"a bcdefg", 0, 0, LEFT, 20)),
              (std::vector<std::u32string>{U"a", U"bcd", U"efg"}));
}

TEST(TextLayout, KerningMovesTheFollowingCharacter) {
    const Result r = lay(U"ab\nc", 0, 0, LEFT, 0, -2);
    EXPECT_EQ(r.placements[1].x, r.placements[0].x + 4);
    EXPECT_EQ(r.placements[2].x, r.placements[0].x);  // a line's first character is not kerned
}

TEST(TextLayout, TextWithoutInkHasNoneAndStillCountsItsLines) {
    const Result r = lay(U"   \n ", 10, 10, CENTER | MIDDLE);
    EXPECT_FALSE(r.hasInk);
    EXPECT_TRUE(r.placements.empty());
    EXPECT_EQ(r.lines, 2);
}
