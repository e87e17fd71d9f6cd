// The built-in fonts' tables: advance widths, the fixed glyph rows, clean
// glyph cells and the LCD segment codes.
#include <gtest/gtest.h>

#include <fovix.h>

#include "Internal/Fonts.h"

#include <array>
#include <set>
#include <string>

using Fovix::font_minimum_GEN;
using Fovix::font_minimum_proportion;

namespace {

using Rows = std::array<unsigned char, 7>;

// Copies the seven row bytes of one character so whole glyphs can be compared with == and stored
// in a set.
Rows glyph(int c) {
    Rows rows;
    for (int r = 0; r < 7; ++r)
        rows[r] = font_minimum_GEN[c][r];
    return rows;
}

}  // namespace

// Control codes are checked first and take width 4 along with the listed narrow characters; code
// 127 has width 0, "cfr" 5, "MWmw" 8, and every other code 6.
TEST(MinimumFont, AdvanceWidthsFollowTheCharacterClasses) {
    const std::string four = "!'(),-./:;<=>IJ[\\]^_`ijlt{|}";
    const std::string five = "cfr";
    const std::string eight = "MWmw";
    for (int c = 0; c < 128; ++c) {
        int expected = 6;
        if (c < 32 || four.find(static_cast<char>(c)) != std::string::npos)
            expected = 4;
        else if (c == 127)
            expected = 0;
        else if (five.find(static_cast<char>(c)) != std::string::npos)
            expected = 5;
        else if (eight.find(static_cast<char>(c)) != std::string::npos)
            expected = 8;
        EXPECT_EQ(font_minimum_proportion[c], expected) << "code " << c;
    }
}

TEST(MinimumFont, TheFixedGlyphsKeepTheirRows) {
    for (int c = 0; c < 32; ++c)
        EXPECT_EQ(glyph(c), (Rows{0x00, 0x00, 0x60, 0x60, 0x00, 0x00, 0x00})) << "code " << c;
    EXPECT_EQ(glyph(' '), Rows{});
    EXPECT_EQ(glyph(127), Rows{});
    EXPECT_EQ(glyph('0'), (Rows{0x78, 0xcc, 0xdc, 0xec, 0xcc, 0x78, 0x00}));
    EXPECT_EQ(glyph('A'), (Rows{0x78, 0xcc, 0xcc, 0xfc, 0xcc, 0xcc, 0x00}));
    EXPECT_EQ(glyph('g'), (Rows{0x00, 0x78, 0xcc, 0xcc, 0x7c, 0x0c, 0x78}));
    EXPECT_EQ(glyph('!'), (Rows{0x60, 0x60, 0x60, 0x00, 0x60, 0x60, 0x00}));
}

// A glyph of width w may use only the top w bits of each row: width 4 gives the mask (0xff << 4) &
// 0xff = 0xf0, so any bit in the low four fails. Each printable glyph must also have some ink and
// differ from every glyph before it.
TEST(MinimumFont, EveryPrintableGlyphIsDistinctVisibleAndInsideItsWidth) {
    std::set<Rows> seen;
    for (int c = 33; c < 127; ++c) {
        const unsigned mask = (0xffu << (8 - font_minimum_proportion[c])) & 0xffu;
        bool visible = false;
        for (int r = 0; r < 7; ++r) {
            EXPECT_EQ(font_minimum_GEN[c][r] & ~mask, 0u) << "'" << static_cast<char>(c) << "' row " << r;
            visible = visible || font_minimum_GEN[c][r] != 0;
        }
        EXPECT_TRUE(visible) << "'" << static_cast<char>(c) << "'";
        EXPECT_TRUE(seen.insert(glyph(c)).second) << "'" << static_cast<char>(c) << "' repeats a glyph";
    }
}

// The seven segments are checked as endpoints on a grid of x 0 to 1 and y 0 to 2; then all 128
// codes are checked, the characters of named taking the values of lit in the same order and every
// other code 0.
TEST(LCDFont, SegmentsAndCodes) {
    const int segments[7][4] = {{0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1},
                                {0, 1, 0, 2}, {1, 1, 1, 2}, {0, 2, 1, 2}};
    for (int s = 0; s < 7; ++s) {
        const Fovix::LCDSegment& g = Fovix::lcdSegments[s];
        EXPECT_EQ((std::array<int, 4>{g.x1, g.y1, g.x2, g.y2}),
                  (std::array<int, 4>{segments[s][0], segments[s][1], segments[s][2], segments[s][3]}));
    }

    const std::string named = "!-0123456789ABCDEFGHIJO";
    const int lit[] = {119, 8,   119, 36,  93, 109, 46,  107, 123, 39,  127, 47,
                       63,  122, 83,  124, 91, 27,  115, 62,  32,  100, 119};
    for (int c = 0; c < 128; ++c) {
        const auto at = named.find(static_cast<char>(c));
        EXPECT_EQ(Fovix::lcdCodes[c], at == std::string::npos ? 0 : lit[at]) << "code " << c;
    }
}
