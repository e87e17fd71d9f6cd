#ifndef FOVIX_TEXT_LAYOUT_H
#define FOVIX_TEXT_LAYOUT_H

// The arithmetic behind Font: UTF-8 decoding, line breaking, wrapping and
// alignment on whole pixels. Used by Font; it knows nothing of FreeType or
// OpenGL, so every rule here is checked without a display.

#include <cstddef>
#include <string>
#include <typeinfo>
#include <vector>

namespace Fovix {
namespace TextLayout {

// The code points of UTF-8 text. Overlong forms, surrogates, values past
// U+10FFFF and cut sequences throw Exception(raiser, "ARGUMENT ERROR",
// "Text is not valid UTF-8 (byte N).") with N the offset, from 0, of the
// sequence's first byte.
std::u32string decodeUtf8(const std::string& text, const std::type_info& raiser);

// One character as the font draws it, in pixels. The ink is the bitmap:
// columns pen + left ... pen + left + width - 1 and rows baseline + 1 - top
// ... baseline - top + height, where baseline is the lowest row of
// flat-bottomed letters such as x (FreeType's bitmap_left and bitmap_top). kernBefore moves the pen before this
// character when it follows another on the same line.
struct GlyphBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int advance = 0;
    int kernBefore = 0;
};

// Horizontal and vertical alignment, or-ed together as Font takes them.
enum Alignment { LEFT = 0, CENTER = 1, RIGHT = 2, BASELINE = 0, TOP = 4, MIDDLE = 8, BOTTOM = 12 };

// Where each inked character goes: its bitmap's top-left pixel.
struct Placement {
    std::size_t index;  // into the text
    long long x;
    long long y;
};

struct Result {
    std::vector<Placement> placements;
    int lines = 0;
    bool hasInk = false;
    // The ink's pixels, edges inclusive; meaningful when hasInk.
    long long left = 0, top = 0, right = 0, bottom = 0;
};

// Lays text out from the anchor (x, y): lines end at LF, CR or CR LF; with
// wrapWidth > 0 a line also ends at the space before the first word that
// would make its ink wider than wrapWidth (the spaces at that break are not
// drawn), and a word wider than that alone is broken between characters.
// Horizontally each line's ink starts at, is centred on, or ends at x;
// vertically y is the first line's baseline, or the top, middle or bottom
// row of all the ink. Centring rounds to the nearest pixel, halves upwards.
// boxes holds one GlyphBox per character of text.
Result layOut(const std::u32string& text, const std::vector<GlyphBox>& boxes, int lineHeight, double x, double y,
              int align, double wrapWidth);

}  // namespace TextLayout
}  // namespace Fovix

#endif
