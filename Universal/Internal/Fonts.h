#ifndef FOVIX_FONTS_H
#define FOVIX_FONTS_H

// The tables behind the canvas's two built-in fonts. Canvas set-up compiles
// them into display lists (font_minimum, font_LCD, declared in Canvas.h); text
// is then drawn with one display-list call per character.

namespace Fovix {

// The minimum font: a 7-row proportional bitmap font for messages.
// Entry c holds the glyph of character code c, one byte per pixel row, top
// row first; bit 7 is the leftmost column and only the leftmost
// font_minimum_proportion[c] columns are drawn. Capitals and digits use rows
// 0-5, small letters rows 1-5, descenders reach row 6. Codes 0-31 share one
// small centred dot; code 127 is blank.
extern const unsigned char font_minimum_GEN[128][7];

// The LCD font: seven line segments in a 1 x 2 grid, as (x1, y1, x2, y2):
// 0 top, 1 upper left, 2 upper right, 3 middle, 4 lower left, 5 lower right,
// 6 bottom.
struct LCDSegment {
    int x1;
    int y1;
    int x2;
    int y2;
};
extern const LCDSegment lcdSegments[7];

// For each character code, the segments it lights (bit s = segment s);
// 0 means the character is shown as a dot at the cell's bottom-right corner.
extern const int lcdCodes[128];

}  // namespace Fovix

#endif
