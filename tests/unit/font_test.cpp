// Fonts without a display: finding them by name and file, their sizes and
// boxes, and every refusal with its exact words.
#include <gtest/gtest.h>

#include <fovix.h>

#include "TestSupport.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

using Fovix::Font;
using Fovix::Rectangle;

namespace {

// The folder where these tests expect the DejaVu font files to be installed.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// The size check comes first, so compare never gets a start before the beginning of s.
bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Families and full names match regardless of letter case; the chosen file is checked only by its
// file name, since the folder may differ.
TEST(Font, FindsFamiliesAndFullNamesLetterCaseAside) {
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"DejaVu Sans", "DejaVuSans.ttf"},           {"dejavu sans", "DejaVuSans.ttf"},
        {"DejaVu Sans Mono", "DejaVuSansMono.ttf"},  {"DejaVu Serif", "DejaVuSerif.ttf"},
        {"DejaVu Sans Bold", "DejaVuSans-Bold.ttf"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(endsWith(Font(c.name, 20).getFile(), c.file)) << c.name << ": " << Font(c.name, 20).getFile();
    EXPECT_EQ(Font("DejaVu Sans", 20).getFamily(), "DejaVu Sans");
}

TEST(Font, TakesAFontFileByPath) {
    // A path is read as a file and the family comes from the font itself; the third argument false
    // shows up as isAntialiased false.
    const Font serif(kDejaVu + "DejaVuSerif.ttf", 30, false);
    EXPECT_EQ(serif.getFile(), kDejaVu + "DejaVuSerif.ttf");
    EXPECT_EQ(serif.getFamily(), "DejaVu Serif");
    EXPECT_EQ(serif.getSize(), 30);
    EXPECT_FALSE(serif.isAntialiased());
}

TEST(Font, RefusesWhatItCannotUse) {
    FovixTest::TemporaryFolder folder;
    const std::string notAFont = folder.path() + "/notes.ttf";
    std::ofstream(notAFont) << "not a font";

    // Every refusal must be an exception of type Font with exactly this title and message.
    const auto refused = [](const std::string& name, double size, const std::string& title,
                            const std::string& message) {
        FovixTest::expectException([&] { Font(name, size); }, typeid(Font), title, message);
    };
    refused("No Such Family 4711", 20, "FONT ERROR", "No installed font is called \"No Such Family 4711\".");
    refused("", 20, "FONT ERROR", "No installed font is called \"\".");
    refused("/no/such/folder/Font.ttf", 20, "FONT ERROR", "Cannot read a font from \"/no/such/folder/Font.ttf\".");
    refused(notAFont, 20, "FONT ERROR", "Cannot read a font from \"" + notAFont + "\".");
    // Sizes must be finite, above 0 and at most 1024; the next two lines show that 1024 itself and
    // a fraction such as 0.5 are accepted.
    for (double size : {0.0, -12.0, 1024.5, std::nan(""), std::numeric_limits<double>::infinity()})
        refused("DejaVu Sans", size, "ARGUMENT ERROR", "Font size must be more than 0 and at most 1024 pixels.");
    EXPECT_NO_THROW(Font("DejaVu Sans", 1024));
    EXPECT_NO_THROW(Font("DejaVu Sans", 0.5));
}

TEST(Font, RefusesInvalidUtf8AndPositionsThatAreNoNumbers) {
    const Font font("DejaVu Sans", 20);
    // The last byte opens a two-byte sequence that is cut off; the message names its zero-based
    // offset, 3.
    const std::string broken = "Caf\xC3";
    const std::string message = "Text is not valid UTF-8 (byte 3).";
    FovixTest::expectException([&] { font.bounds(broken, 0, 0); }, typeid(Font), "ARGUMENT ERROR", message);
    FovixTest::expectException([&] { font.prepare(broken); }, typeid(Font), "ARGUMENT ERROR", message);
    FovixTest::expectException([&] { font.draw(broken, 0, 0, Fovix::Color::white); }, typeid(Font),
                               "ARGUMENT ERROR", message);
    // A position of NaN or infinity is refused before any measuring.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()})
        FovixTest::expectException([&] { font.bounds("a", bad, 0); }, typeid(Font), "ARGUMENT ERROR",
                                   "Text position must be a finite number.");
}

TEST(Font, DrawingNeedsACanvas) {
    // Drawing without a Canvas is refused with its own title rather than failing later.
    FovixTest::expectException([] { Font("DejaVu Sans", 20).draw("a", 0, 0, Fovix::Color::white); }, typeid(Font),
                               "NO CANVAS", "There is no canvas to draw on: set up a Canvas first.");
}

TEST(Font, SizeIsPixelsPerEm) {
    // DejaVu Sans's capitals are 0.729 em high.
    for (double size : {12.0, 48.0, 100.0}) {
        // Measured at the origin, so the height and bottom can be compared directly with the font
        // size.
        const Rectangle h = Font("DejaVu Sans", size).bounds("H", 0, 0);
        EXPECT_NEAR(h.getHeight(), 0.729 * size, 1.0) << size;
        EXPECT_EQ(h.bottom, 0) << size;  // H stands on the baseline row
    }
    EXPECT_EQ(Font("DejaVu Sans", 100).getLineHeight(), 116);  // ascent + descent: 1.164 em
}

TEST(Font, BoundsCentreTheInkOnThePoint) {
    const Font font("DejaVu Sans", 37);
    for (const char* text : {"Press the space bar", "i", "W", "\xD0\x96 \xCE\xA9", "two\nlines"}) {
        // With CENTER and MIDDLE the centre of the ink box lies within half a pixel of the anchor,
        // for narrow, wide, non-Latin and two-line text alike.
        const Rectangle box = font.bounds(text, 511.5, 383.5, Font::CENTER | Font::MIDDLE);
        EXPECT_LE(std::abs(box.getHcenter() - 511.5), 0.5) << text;
        EXPECT_LE(std::abs(box.getVcenter() - 383.5), 0.5) << text;
    }
    // Text without ink: the anchor's pixel.
    const Rectangle none = font.bounds("  ", 10.4, 20.6);
    // The anchor is rounded to the nearest pixel: 10.4 becomes 10 and 20.6 becomes 21.
    EXPECT_EQ(none.left, 10);
    EXPECT_EQ(none.right, 10);
    EXPECT_EQ(none.top, 21);
    EXPECT_EQ(none.bottom, 21);
}

TEST(Font, AMovedFontAnswersWithAnException) {
    Font first("DejaVu Sans", 20);
    Font second = std::move(first);
    EXPECT_EQ(second.getSize(), 20);
    // A moved-from Font refuses every use, but assigning a new Font to it makes it usable again.
    FovixTest::expectException([&] { first.getSize(); }, typeid(Font), "FONT ERROR",
                               "The font was moved to another Font object.");
    first = Font("DejaVu Serif", 10);
    EXPECT_EQ(first.getFamily(), "DejaVu Serif");
}
