/*
 * Turns UTF-8 text into code points and places per-character glyph boxes into lines of pixels.
 * layOut splits the text at line breaks, and wrapParagraph breaks each paragraph greedily by ink
 * width, using measure. Each line is then aligned horizontally by its own ink and placed k *
 * lineHeight rows down. Glyph boxes are indexed by character position, so boxes needs an entry for
 * every character of text. Last, the ink box of all placements is found, and every placement is
 * shifted vertically so that the chosen edge, the middle or the baseline lands on y.
 */
#include "Internal/TextLayout.h"

#include "Exception.h"

#include <algorithm>
#include <cmath>

namespace Fovix {
namespace TextLayout {

// Each lead byte fixes how many continuation bytes follow and the smallest code that length may
// encode. Overlong forms, codes above U+10FFFF, surrogates, stray continuation bytes, leads from
// 0xF8 and cut-off sequences all throw with the lead's byte offset. Example: C3 A9 gives (0x03 <<
// 6) | 0x29 = U+00E9.
std::u32string decodeUtf8(const std::string& text, const std::type_info& raiser) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::u32string codes;
    codes.reserve(n);
    for (std::size_t i = 0; i < n;) {
        const unsigned char lead = s[i];
        if (lead < 0x80) {
            codes.push_back(lead);
            ++i;
            continue;
        }
        std::size_t extra = 0;
        char32_t code = 0, least = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, code = lead & 0x07, least = 0x10000;
        }
        // n - i counts the lead too, so every continuation byte must lie inside the string; extra
        // stays 0 for a continuation byte or a 0xF8+ lead, which fails here.
        bool valid = extra > 0 && n - i > extra;
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            valid = (s[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        if (!valid || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            throw Exception(raiser, "ARGUMENT ERROR", "Text is not valid UTF-8 (byte " + std::to_string(i) + ").");
        codes.push_back(code);
        i += extra + 1;
    }
    return codes;
}

namespace {

// Only U+0020 separates words; tabs and other spaces are ordinary characters.
bool isSpace(char32_t c) { return c == U' '; }

// The ink columns of text[from, to) with the pen starting at 0, and where the
// pen ends.
struct Extent {
    long long inkLeft = 0;
    long long inkRight = -1;
    bool hasInk = false;
    long long pen = 0;

    long long inkWidth() const { return hasInk ? inkRight - inkLeft + 1 : 0; }
};

// Kerning is added only between characters of the range, never before its first one, and boxes
// with no width or height move the pen without ink. Example: a box at left 1 with width 5 inks
// columns 1 to 5; an advance of 6 and a kern of -1 put the next pen at 5, and a box there at left
// 0 with width 4 inks 5 to 8, for an ink width of 8.
Extent measure(const std::vector<GlyphBox>& boxes, std::size_t from, std::size_t to) {
    Extent e;
    for (std::size_t i = from; i < to; ++i) {
        const GlyphBox& g = boxes[i];
        if (i > from)
            e.pen += g.kernBefore;
        if (g.width > 0 && g.height > 0) {
            const long long left = e.pen + g.left, right = left + g.width - 1;
            e.inkLeft = e.hasInk ? std::min(e.inkLeft, left) : left;
            e.inkRight = e.hasInk ? std::max(e.inkRight, right) : right;
            e.hasInk = true;
        }
        e.pen += g.advance;
    }
    return e;
}

struct Line {
    std::size_t from, to;
};

// Breaks the paragraph text[from, to) into lines whose ink is at most wrap
// pixels wide.
void wrapParagraph(const std::u32string& text, const std::vector<GlyphBox>& boxes, std::size_t from,
                   std::size_t to, double wrap, std::vector<Line>& lines) {
    // A width of zero, a negative width or NaN turns wrapping off, and the paragraph becomes one
    // line.
    if (!(wrap > 0)) {
        lines.push_back({from, to});
        return;
    }
    const auto fits = [&](std::size_t a, std::size_t b) { return measure(boxes, a, b).inkWidth() <= wrap; };
    std::size_t start = from;
    for (;;) {
        std::size_t end = start;
        while (end < to) {
            std::size_t next = end;  // the spaces and the word that follow
            while (next < to && isSpace(text[next]))
                ++next;
            while (next < to && !isSpace(text[next]))
                ++next;
            // A line grows by whole space-plus-word steps and ends after a word, and only ink is
            // measured, so the spaces at a break never make a line too wide.
            if (fits(start, next)) {
                end = next;
            } else {
                if (end == start) {  // one word too wide: as many characters as fit, at least one
                    // Taking at least one character keeps the outer loop moving even when a single
                    // glyph is wider than wrap.
                    end = start + 1;
                    while (end < next && fits(start, end + 1))
                        ++end;
                }
                break;
            }
        }
        lines.push_back({start, end});
        start = end;
        // The spaces after a break are skipped so the next line starts with a word; an empty
        // paragraph still gives one empty line.
        while (start < to && isSpace(text[start]))
            ++start;
        if (start >= to)
            return;
    }
}

// Rounds halves upward (2.5 to 3, -2.5 to -2) after clamping to plus or minus 1e12, so the cast
// cannot overflow.
long long nearest(double v) { return static_cast<long long>(std::floor(std::clamp(v, -1e12, 1e12) + 0.5)); }

}  // namespace

Result layOut(const std::u32string& text, const std::vector<GlyphBox>& boxes, int lineHeight, double x, double y,
              int align, double wrapWidth) {
    std::vector<Line> lines;
    std::size_t from = 0;
    // Runs one past the end so the last paragraph is wrapped too. \r, \n and the pair \r\n each
    // end a paragraph, so a trailing break adds an empty last line.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != U'\n' && text[i] != U'\r')
            continue;
        wrapParagraph(text, boxes, from, i, wrapWidth, lines);
        if (i + 1 < text.size() && text[i] == U'\r' && text[i + 1] == U'\n')
            ++i;
        from = i + 1;
    }

    Result result;
    result.lines = static_cast<int>(lines.size());
    const int horizontal = align & 3, vertical = align & 12;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const Line& line = lines[k];
        const Extent e = measure(boxes, line.from, line.to);
        const long long left = e.hasInk ? e.inkLeft : 0;
        const long long width = e.hasInk ? e.inkWidth() : e.pen;
        // A line without ink is aligned by its pen advance instead. Example with width 10 and x =
        // 100: centred, 100 - 4.5 rounds to 96 and the ink spans 96 to 105; right, 100 - 10 + 1 =
        // 91 and the ink spans 91 to 100; otherwise the ink starts at 100.
        const long long target = horizontal == CENTER  ? nearest(x - (width - 1) / 2.0)
                                 : horizontal == RIGHT ? nearest(x) - width + 1
                                                       : nearest(x);
        // Moving the pen back by the line's leftmost ink offset puts that ink column exactly on
        // target.
        long long pen = target - left;
        const long long baseline = static_cast<long long>(k) * lineHeight;
        for (std::size_t i = line.from; i < line.to; ++i) {
            const GlyphBox& g = boxes[i];
            if (i > line.from)
                pen += g.kernBefore;
            if (g.width > 0 && g.height > 0)
                result.placements.push_back({i, pen + g.left, baseline + 1 - g.top});
            pen += g.advance;
        }
    }

    for (const Placement& p : result.placements) {
        const GlyphBox& g = boxes[p.index];
        const bool first = !result.hasInk;
        result.left = first ? p.x : std::min(result.left, p.x);
        result.top = first ? p.y : std::min(result.top, p.y);
        result.right = first ? p.x + g.width - 1 : std::max(result.right, p.x + g.width - 1);
        result.bottom = first ? p.y + g.height - 1 : std::max(result.bottom, p.y + g.height - 1);
        result.hasInk = true;
    }
    // With no vertical choice, or with no ink, only y is rounded, so the first line's baseline
    // maps to it. TOP puts the top ink row on y and BOTTOM the bottom row; MIDDLE centres the ink
    // rows on y the same way lines are centred on x.
    long long shift = nearest(y);
    if (result.hasInk) {
        if (vertical == TOP)
            shift -= result.top;
        else if (vertical == BOTTOM)
            shift -= result.bottom;
        else if (vertical == MIDDLE)
            shift = nearest(y - (result.bottom - result.top) / 2.0) - result.top;
    }
    for (Placement& p : result.placements)
        p.y += shift;
    result.top += shift;
    result.bottom += shift;
    return result;
}

}  // namespace TextLayout
}  // namespace Fovix
