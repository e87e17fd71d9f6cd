#ifndef FOVIX_FONT_H
#define FOVIX_FONT_H

#include "Color.h"
#include "Rectangle.h"

#include <memory>
#include <string>

namespace Fovix {

// Text in an installed font at any size, from UTF-8, anti-aliased or in two
// exact levels. It stands beside the canvas's built-in bitmap fonts (msg,
// var), which stay as they are.
//
//   Canvas canvas(Canvas::FULLSCREEN);
//   Font font("DejaVu Sans", 48);                  // a font name or file; 48 pixels per em
//   canvas.clear(Canvas::BACK);
//   font.draw("Press the space bar", canvas.getHcenter(), canvas.getVcenter(), Color::white,
//             Font::CENTER | Font::MIDDLE);
//   canvas.flip(1);
//
//   Rectangle ink = font.bounds("Ωé", 100, 200);   // the pixels it would cover, without drawing
//   Font sharp("DejaVu Sans Mono", 20, false);     // no anti-aliasing: ink or background
//
// Fonts. A name is a family ("DejaVu Sans", whose regular face is taken) or
// the full name of one face ("DejaVu Sans Bold"), letter case aside; Linux
// finds it with fontconfig, Windows in its font list (the registry and the
// Fonts folder). Only that name counts: a font that merely stands in for it
// is not taken. A name that contains '/' or '\', or starts with a tag of
// File::decodePath ("%APP%fonts/Stimulus.ttf"), is a font file: TrueType,
// OpenType, Type 1 and the other formats FreeType reads (the first face of a
// collection). Linux installs come with DejaVu (fonts-dejavu-core).
//
// Size. Pixels per em, as a font size in CSS pixels: a capital letter of
// DejaVu Sans is about 0.73 of it. More than 0 and at most 1024.
//
// Glyphs. FreeType rasterises each character once per Font, the first time a
// text needs it (or at prepare), into one texture, the atlas; a text is then
// drawn as textured quads in one draw call. Every glyph's bitmap lands on
// whole pixels, so that under the canvas's own model-view matrix a pixel gets
// exactly c blended over the background by the glyph's coverage:
// c * (coverage * c.a) + background * (1 - coverage * c.a). Where the ink is
// solid the pixel is c exactly, calibration included (c is a Color like every
// colour). Without anti-aliasing the coverage is 0 or 1,
// so text and background are the only two levels. The quads follow the
// current model-view matrix, like a quickened image: a scaled or rotated
// matrix scales or rotates the text, with nearest-texel sampling. Drawing
// leaves the OpenGL state as it was (texturing off, blending, the colour).
//
// The atlas lives in the OpenGL context of the canvas it was drawn on: when
// that canvas is released its texture goes with it, and the next draw (on the
// canvas set up again, or on another) makes it anew from the glyphs kept in
// memory. When one texture cannot hold every glyph met so far (4096 pixels a
// side), it starts again with those of the text being drawn.
//
// Text. UTF-8; each character is one glyph, with the font's kerning pairs, so
// precomposed letters (é, ü, ß, Greek, Cyrillic) draw as they should, while
// scripts that need shaping (Arabic, Indic) and combining marks do not. A
// character the font lacks draws its missing-glyph box. LF, CR and CR LF
// break lines; other control characters draw nothing.
//
// Errors, each an Exception of type Font:
//   "FONT ERROR"      No installed font is called "Name".
//   "FONT ERROR"      Cannot read a font from "path".
//   "ARGUMENT ERROR"  Font size must be more than 0 and at most 1024 pixels.
//   "ARGUMENT ERROR"  Text is not valid UTF-8 (byte N).       N counts from 0
//   "ARGUMENT ERROR"  Text position must be a finite number.
//   "FONT ERROR"      The text has more characters than one texture holds at this size.
//   "NO CANVAS"       There is no canvas to draw on: set up a Canvas first.
// Invalid UTF-8 is refused, not drawn as U+FFFD, so that a broken stimulus
// list shows at its first use; nothing is drawn then.
class Font {
public:
    // Alignment of draw and bounds: one horizontal value or-ed with one
    // vertical value. Horizontally each line's ink starts at x (LEFT), is
    // centred on x (CENTER) or ends at x (RIGHT). Vertically y is the first
    // line's baseline, the lowest row of flat-bottomed letters such as x
    // (BASELINE), or the top row, the middle or the bottom row of all the ink
    // (TOP, MIDDLE, BOTTOM). Centring rounds to whole pixels, halves upwards:
    // ink of an odd width centred on 100 spans columns centred on 100, ink of
    // an even width centred on 99.5 does.
    enum Alignment { LEFT = 0, CENTER = 1, RIGHT = 2, BASELINE = 0, TOP = 4, MIDDLE = 8, BOTTOM = 12 };

    // A name or a file (see above), the size in pixels per em, and whether
    // edges are anti-aliased.
    Font(const std::string& nameOrFile, double pixelSize, bool antialiased = true);
    ~Font();
    Font(Font&& other) noexcept;
    Font& operator=(Font&& other) noexcept;  // a moved-from font may only be destroyed or assigned
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Draws text on the canvas that is set up in colour c from the anchor (x, y)
    // (see Alignment). wrapWidth > 0 also breaks lines at spaces so that no
    // line's ink is wider than wrapWidth pixels (a word wider than that alone
    // is broken between characters; the spaces at a break are not drawn);
    // otherwise lines break only at line breaks. Lines are getLineHeight()
    // apart. Returns the number of lines.
    int draw(const std::string& text, double x, double y, const Color& c, int align = LEFT,
             double wrapWidth = 0) const;
    // Draws text into an image instead of the canvas: the same layout, with
    // (x, y) in the image's pixels ((0, 0) its top-left pixel). Each pixel the
    // ink covers gets c blended over the value the image stores by the
    // glyph's coverage, as on a canvas: c * (coverage * c.a) + stored * (1 -
    // coverage * c.a), rounded to the image's precision; an RGBA image's alpha
    // becomes coverage * c.a + alpha * (1 - coverage * c.a). Ink outside the
    // image is left out. Needs no canvas; returns the number of lines.
    //
    //   Image tag(200, 40, Image::RGB, Image::UBYTE);
    //   tag.clear(Color::white);
    //   font.draw(tag, "target", 4, 30, Color::black);     // baseline at row 30
    //   tag.save("%USER_DOCUMENTS%tag.png");
    int draw(Image& image, const std::string& text, double x, double y, const Color& c, int align = LEFT,
             double wrapWidth = 0) const;
    // The pixels draw would ink, edges inclusive, without drawing; needs no
    // canvas. Text without ink (empty, or only spaces) gives the single pixel
    // of the anchor.
    Rectangle bounds(const std::string& text, double x, double y, int align = LEFT, double wrapWidth = 0) const;
    // Rasterises the glyphs of text now, so that a first draw of them only
    // copies their rows into the texture. Needs no canvas.
    void prepare(const std::string& text) const;

    double getSize() const;
    int getLineHeight() const;  // pixels from one baseline to the next
    bool isAntialiased() const;
    const std::string& getFile() const;  // the font file in use
    std::string getFamily() const;       // its family name, as the file gives it

private:
    struct Data;
    Data& data() const;

    std::unique_ptr<Data> d;
};

}  // namespace Fovix

#endif
