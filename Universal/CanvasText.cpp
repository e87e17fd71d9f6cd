// Canvas text: the minimum and LCD fonts, messages, numbers, the frame-rate
// indicator and the progress bar.
#include "Canvas.h"

#include "Exception.h"
#include "Internal/Fonts.h"

#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>
#include <typeinfo>

namespace Fovix {

unsigned int font_minimum[128] = {};
unsigned int font_LCD[128] = {};

int Canvas::font_minimum_height = 8;
int Canvas::font_LCD_height = 0;

namespace {

constexpr int kLineSpacing = 10;  // pixels from one text line to the next
constexpr int kLCDPitch = 12;     // pixels from one LCD cell to the next

void setColor(const Color& c) {
    glColor4f(static_cast<GLfloat>(c.r), static_cast<GLfloat>(c.g), static_cast<GLfloat>(c.b),
              static_cast<GLfloat>(c.a));
}

// Fonts cover codes 0-127; bytes 128-255 are shown as code 0, the control
// character's glyph, so no table is ever read past its end.
unsigned char glyphOf(char ch) {
    const auto code = static_cast<unsigned char>(ch);
    return code < 128 ? code : 0;
}

bool isLineBreak(char ch) { return ch == '\r' || ch == '\n'; }

// A pixel count from a double: truncated towards zero, NaN as 0, and held
// where the sums of text widths cannot overflow.
long long wholePixels(double v) {
    if (std::isnan(v))
        return 0;
    if (v > 1e15)
        return 1000000000000000LL;
    if (v < -1e15)
        return -1000000000000000LL;
    return static_cast<long long>(v);
}

// Calls the minimum-font lists of text[0 .. n) from the raster position (x, y),
// with the list base at the font's first list.
void drawTextLine(const char* text, std::size_t n, double x, double y) {
    glRasterPos2d(x, y);
    unsigned char glyphs[256];
    while (n > 0) {
        const std::size_t count = n < sizeof glyphs ? n : sizeof glyphs;
        for (std::size_t i = 0; i < count; ++i)
            glyphs[i] = glyphOf(text[i]);
        glCallLists(static_cast<GLsizei>(count), GL_UNSIGNED_BYTE, glyphs);
        text += count;
        n -= count;
    }
}

// Measures and draws in one pass. A line ends after the character that makes
// it wider than the limit, or before a line break; the test is also made once
// before the first character. CR, LF and CR LF each count as one break; a
// further break right after it is drawn as an ordinary character.
int drawText(const char* text, std::size_t n, double x, double y, const Color& c, int align, double maxWidth,
             int width) {
    const double shift = align == 1 ? 0.5 : align == 2 ? 1.0 : 0.0;
    double room = maxWidth;
    if (!(maxWidth > 0))
        room = align == 1 ? width : align == 2 ? x : width - x;
    const long long limit = wholePixels(room) - 7;
    const bool drawable = font_minimum[0] != 0;

    glPushAttrib(GL_CURRENT_BIT | GL_LIST_BIT);
    setColor(c);
    glListBase(font_minimum[0]);

    long long lineWidth = 0;
    int line = 0;
    std::size_t lineStart = 0;
    auto endLine = [&](std::size_t end) {
        if (drawable)
            drawTextLine(text + lineStart, end - lineStart, x - lineWidth * shift, y + kLineSpacing * line);
        ++line;
        lineWidth = 0;
        if (end < n && text[end] == '\r')
            ++end;
        if (end < n && text[end] == '\n')
            ++end;
        lineStart = end;
        return end;
    };

    std::size_t i = 0;
    if (lineWidth > limit || (n > 0 && isLineBreak(text[0])))
        i = endLine(0);
    while (i < n) {
        lineWidth += font_minimum_proportion[glyphOf(text[i])] + 1;
        ++i;
        if (lineWidth > limit || (i < n && isLineBreak(text[i])))
            i = endLine(i);
    }
    if (drawable)
        drawTextLine(text + lineStart, n - lineStart, x - lineWidth * shift, y + kLineSpacing * line);

    glPopAttrib();
    return line + 1;
}

std::string intText(long long v) {
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    char text[16];
    std::snprintf(text, sizeof text, "%i", static_cast<int>(v));
    return text;
}

}  // namespace

// ---- building the fonts ------------------------------------------------------------

// Segments scaled to an 8-pixel grid: a coordinate that varies along the
// segment starts one pixel in, so neighbouring segments never share a pixel;
// the cell is 9 pixels wide and spans y -16 (top) to 0 (bottom segment).
void Canvas::setfontLCD() {
    LCDSegment scaled[7];
    for (int s = 0; s < 7; ++s) {
        const LCDSegment& g = lcdSegments[s];
        scaled[s].x1 = g.x1 != g.x2 ? 8 * g.x1 + 1 : 8 * g.x1;
        scaled[s].y1 = (g.y1 != g.y2 ? 8 * g.y1 + 1 : 8 * g.y1) - 16;
        scaled[s].x2 = 8 * g.x2;
        scaled[s].y2 = 8 * g.y2 - 16;
    }

    const GLuint first = glGenLists(128);
    for (int c = 0; c < 128; ++c)
        font_LCD[c] = first == 0 ? 0 : first + c;
    if (first != 0) {
        for (int c = 0; c < 128; ++c) {
            glNewList(font_LCD[c], GL_COMPILE);
            if (lcdCodes[c] != 0) {
                glBegin(GL_LINES);
                for (int s = 0; s < 7; ++s) {
                    if (lcdCodes[c] & (1 << s)) {
                        glVertex2i(scaled[s].x1, scaled[s].y1);
                        glVertex2i(scaled[s].x2, scaled[s].y2);
                    }
                }
                glEnd();
            } else {
                glBegin(GL_POINTS);
                glVertex2i(8, 0);
                glEnd();
            }
            glEndList();
        }
    }
    font_LCD_height = 19;
}

// One glBitmap per glyph: the raster position is the glyph cell's bottom-left
// corner, and each glyph moves it on by its width plus one pixel.
void Canvas::setfontMinimum() {
    const GLuint first = glGenLists(128);
    if (first == 0)
        throw Exception(typeid(*this), "SYSTEM ERROR", "Failed to generate fonts.");

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int rows = font_minimum_height - 1;
    for (int c = 0; c < 128; ++c) {
        font_minimum[c] = first + c;
        GLubyte bottomFirst[7];
        for (int row = 0; row < rows; ++row)
            bottomFirst[row] = font_minimum_GEN[c][rows - 1 - row];
        const int width = font_minimum_proportion[c];
        glNewList(font_minimum[c], GL_COMPILE);
        glBitmap(width, rows, 0, 0, static_cast<GLfloat>(width + 1), 0, bottomFirst);
        glEndList();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// ---- messages ------------------------------------------------------------------------

int Canvas::msg(const char* text, double x, double y, Color c, int align, double maxWidth) const {
    if (text == nullptr)
        throw Exception(typeid(*this), "ARGUMENT ERROR", "message text must not be null.");
    useContext();
    return drawText(text, std::strlen(text), x, y, c, align, maxWidth, width);
}

int Canvas::msg(const std::string& text, double x, double y, Color c, int align, double maxWidth) const {
    useContext();
    return drawText(text.data(), text.size(), x, y, c, align, maxWidth, width);
}

int Canvas::showMessage(const char* text, double x, double y, Color c, int align, double maxWidth) const {
    return msg(text, x, y, c, align, maxWidth);
}

int Canvas::showMessage(const std::string& text, double x, double y, Color c, int align, double maxWidth) const {
    return msg(text, x, y, c, align, maxWidth);
}

int Canvas::message(const char* text, double x, double y, Color c) const { return msg(text, x, y, c, 0, -1); }

// ---- LCD numbers -------------------------------------------------------------------

void Canvas::var_(std::string s, double x, double y, Color c, bool fromLeft) const {
    if (s.empty())
        return;
    useContext();
    glPushMatrix();
    glPushAttrib(GL_CURRENT_BIT);
    setColor(c);
    if (fromLeft) {
        glTranslated(x - kLCDPitch, y, 0);
        for (char ch : s) {
            glTranslated(kLCDPitch, 0, 0);
            glCallList(font_LCD[glyphOf(ch)]);
        }
    } else {
        glTranslated(x, y, 0);
        for (auto it = s.rbegin(); it != s.rend(); ++it) {
            glTranslated(-kLCDPitch, 0, 0);
            glCallList(font_LCD[glyphOf(*it)]);
        }
    }
    glPopAttrib();
    glPopMatrix();
}

// Written as a default text stream writes it, whatever the program's locale.
template <typename T>
void Canvas::var(T v, double x, double y, Color c, bool fromLeft) const {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << v;
    var_(text.str(), x, y, c, fromLeft);
}

template void Canvas::var<int>(int, double, double, Color, bool) const;
template void Canvas::var<double>(double, double, double, Color, bool) const;

// ---- indicators --------------------------------------------------------------------

// A half-transparent box at the top-right corner with three right-aligned
// rows: dropped refreshes (red), refreshes passed (white) and the last frame
// interval in milliseconds (red after a drop, cyan when longer than one
// refresh, white otherwise).
void Canvas::displayFPS() const {
    const int rowHeight = font_LCD_height + 3;
    const Rectangle box(width - 100, 1, width - 2, std::trunc(rowHeight * 3.5));
    rect(box, Color(0, 0, 0, 0.5));

    const double x = box.right - 10;
    const double y = box.top + 20;
    var_(intText(FPSStatus.failed), x, y, Color::red, false);
    var_(intText(FPSStatus.elapsed), x, y + rowHeight, Color::white, false);

    const Color& intervalColor = FPSStatus.lastFailedCount > 0         ? Color::red
                                 : lastFrameInterval > refreshInterval ? Color::cyan
                                                                       : Color::white;
    var_(intText(wholePixels(lastFrameInterval)), x, y + 2 * rowHeight, intervalColor, false);
}

// Drawn on the visible buffer at once; a ratio of 0 or less (or NaN) shows
// the background only.
void Canvas::progressbar(double ratio) const {
    if (ratio > 1)
        ratio = 1;
    useContext();
    glDrawBuffer(GL_FRONT);
    rect(barRect, barBackColor);
    if (ratio > 0) {
        Rectangle filled;
        filled.set(barRect.left, barRect.top, barRect.left + std::trunc(ratio * barRect.getWidth()),
                   barRect.bottom);
        rect(filled, barColor);
    }
    glFlush();
    glDrawBuffer(GL_BACK);
}

void Canvas::progressbar(const Rectangle& r, Color fill, Color back) {
    barRect = r;
    barColor = fill;
    barBackColor = back;
}

void Canvas::progressbar(double left, double top, double right, double bottom, Color fill, Color back) {
    progressbar(Rectangle(left, top, right, bottom), fill, back);
}

}  // namespace Fovix
