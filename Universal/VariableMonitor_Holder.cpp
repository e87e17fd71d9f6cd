/*
 * Implements the console's lines. The shared value holder keeps the label, the prefix of it that
 * fits, the range and both steps. increment and decrement choose a step by the shift flag and pass
 * it to the type's stepBy, which clamps against bounds computed by the helpers below. Drawing
 * writes the label, has formatValue fill the holder's text buffer, and picks the LCD or minimum
 * font for the value.
 */
#include "VariableMonitor.h"

#include "Canvas.h"
#include "Display.h"
#include "Exception.h"
#include "Rectangle.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <typeinfo>

// The holders of the variable monitor console: one line each, and stepping
// that never leaves the variable's range.

namespace Fovix {

namespace {

// Line layout, relative to the line's top-left corner.
const double textLeft = 6;
const double labelBaseline = 16;  // bottom of the label's glyph cells
const double valueRightEdge = 194;
const double valueBaseline = 41;  // bottom row of the value's digits
// Width of one LCD character: 15 characters take 180 of the 188 text pixels, while 16 would take
// 192.
const int lcdPitch = 12;

// An end of kind MIN or MAX is absent, and its value is then ignored.
bool lowerAbsent(const Range& r) { return r.lower.kind == Range::MIN; }
bool upperAbsent(const Range& r) { return r.upper.kind == Range::MAX; }
bool excludes(const Range::_RANGE& end) { return end.closedness == Range::EXCLUSIVE; }

// The smallest and largest doubles the range admits, finite ones only.
double lowestDouble(const Range& r) {
    if (lowerAbsent(r))
        return -DBL_MAX;
    // An excluded end becomes the next double inside it, so an excluded lower end of 0 gives the
    // smallest positive double. An absent end gives the largest finite double, so clamped results
    // stay finite.
    return excludes(r.lower) ? std::nextafter(r.lower.value, DBL_MAX) : r.lower.value;
}
double highestDouble(const Range& r) {
    if (upperAbsent(r))
        return DBL_MAX;
    return excludes(r.upper) ? std::nextafter(r.upper.value, -DBL_MAX) : r.upper.value;
}

// The smallest and largest whole numbers the range admits, held within int.
double lowestWhole(const Range& r) {
    double whole = INT_MIN;
    if (!lowerAbsent(r)) {
        // Rounds inward: an included lower end of 2.5 gives 3, and an excluded lower end of 3
        // gives 4. fmax raises anything below int's range to INT_MIN.
        whole = std::ceil(r.lower.value);
        if (excludes(r.lower) && whole == r.lower.value)
            whole += 1;
    }
    return std::fmax(whole, INT_MIN);
}
double highestWhole(const Range& r) {
    double whole = INT_MAX;
    if (!upperAbsent(r)) {
        // An upper end of 7.9 gives 7, and an excluded upper end of 7 gives 6.
        whole = std::floor(r.upper.value);
        if (excludes(r.upper) && whole == r.upper.value)
            whole -= 1;
    }
    return std::fmin(whole, INT_MAX);
}

// True when every character is one the LCD font shows as itself.
bool lcdShows(const char* text) {
    // strspn counts the leading characters from the set, so equality with the length means every
    // character is in it. "-1e+06" fails at 'e'.
    return text[0] != '\0' && std::strspn(text, "0123456789-.") == std::strlen(text);
}

// Glyph width plus one pixel, looked up by the character's low seven bits.
int minimumFontWidth(unsigned char c) { return font_minimum_proportion[c & 0x7f] + 1; }

}  // namespace

// ---- VariableMonitor_Holder -------------------------------------------------------

Color VariableMonitor_Holder::fgcolor_(1, 1, 1, 0.5);
Color VariableMonitor_Holder::bgcolor_(0, 0, 0, 0.5);

VariableMonitor_Holder::~VariableMonitor_Holder() = default;

// ---- VariableMonitor_Value ----------------------------------------------------------

VariableMonitor_Value::VariableMonitor_Value()
    : range_(VariableMonitor_Console::unlimited()), majorStep_(1), minorStep_(1), valueText_() {}

void VariableMonitor_Value::setLabel(const std::string& label) {
    std::string shown;
    int width = 0;
    // Widths add up character by character, and the loop stops before the first character that
    // would take the total past 188. shownLabel_ is thus a prefix with unprintable bytes as '?',
    // while label_ keeps the text as given.
    for (const char ch : label) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const char printable = (c >= 32 && c < 127) ? ch : '?';
        width += minimumFontWidth(static_cast<unsigned char>(printable));
        if (width > textWidth)
            break;
        shown += printable;
    }
    label_ = label;
    shownLabel_ = shown;
}

void VariableMonitor_Value::setRange(const Range& range) {
    range_.lower = range.lower;
    range_.upper = range.upper;
}

void VariableMonitor_Value::setMajorStep(double step) {
    requireValidStep(step);
    majorStep_ = step;
}

void VariableMonitor_Value::setMinorStep(double step) {
    requireValidStep(step);
    minorStep_ = step;
}

void VariableMonitor_Value::requireValidStep(double step) const {
    // NaN and infinities fail isfinite; -0.0 passes because it does not compare below 0.
    if (!std::isfinite(step) || step < 0)
        throw Exception(typeid(*this), "ARGUMENT ERROR", "step must be a finite number of zero or more.");
}

// Decrement negates the chosen step, so the sign of delta gives the direction to stepBy.
void VariableMonitor_Value::decrement(bool shift) { stepBy(-(shift ? majorStep_ : minorStep_)); }
void VariableMonitor_Value::increment(bool shift) { stepBy(shift ? majorStep_ : minorStep_); }

void VariableMonitor_Value::draw(double x, double y, bool active, int) {
    // The band covers x to x + 199 and y to y + 49 inclusive.
    if (active)
        Display::rect(Rectangle().set(x, y, x + lineWidth - 1, y + VariableMonitor_Console::lineHeight - 1),
                      fgcolor_);
    const Color& text = active ? bgcolor_ : fgcolor_;
    Display::msg(shownLabel_.c_str(), x + textLeft, y + labelBaseline, text, 0, 1e6);
    drawValue(x + valueRightEdge, y + valueBaseline, text);
}

// Digits in the LCD font where they fit, anything else in the minimum font.
void VariableMonitor_Value::drawValue(double right, double bottom, const Color& c) const {
    // valueText_ is rewritten on every draw and holds at most 31 characters plus the terminator.
    formatValue(valueText_, sizeof valueText_);
    const int characters = static_cast<int>(std::strlen(valueText_));
    Canvas* canvas = Display::the_canvas;
    // Without a default canvas the minimum-font path is taken.
    if (lcdShows(valueText_) && characters * lcdPitch <= textWidth && canvas)
        canvas->var_(valueText_, right, bottom, c, false);  // 15 characters at most: no allocation
    else
        Display::msg(valueText_, right, bottom, c, 2, 1e6);
}

// ---- VariableMonitor_Int ----------------------------------------------------------------

VariableMonitor_Int::VariableMonitor_Int(int& variable) : variable_(&variable) {}

void VariableMonitor_Int::stepBy(double delta) {
    const double lowest = lowestWhole(range_);
    const double highest = highestWhole(range_);
    // A range holding no whole number, such as 3 < x < 4, gives lowest 4 above highest 3, and the
    // variable is left alone.
    if (lowest > highest)
        return;
    // The sum is taken in double, so INT_MAX plus 10 is clamped back to INT_MAX without
    // overflowing int. round sends 2.5 to 3 and -2.5 to -3.
    const double target = std::fmin(std::fmax(*variable_ + std::round(delta), lowest), highest);
    *variable_ = static_cast<int>(target);
}

void VariableMonitor_Int::formatValue(char* text, int size) const {
    std::snprintf(text, static_cast<std::size_t>(size), "%d", *variable_);
}

// ---- VariableMonitor_Double --------------------------------------------------------------

VariableMonitor_Double::VariableMonitor_Double(double& variable) : variable_(&variable) {}

void VariableMonitor_Double::stepBy(double delta) {
    const double lowest = lowestDouble(range_);
    const double highest = highestDouble(range_);
    const double target = *variable_ + delta;
    // Written as a negation so a NaN end also stops the step. A NaN variable gives a NaN target
    // and stays unchanged; an infinite one is clamped to DBL_MAX or -DBL_MAX.
    if (!(lowest <= highest) || std::isnan(target))
        return;
    *variable_ = std::fmin(std::fmax(target, lowest), highest);
}

// As a default text stream writes a double: six significant digits.
void VariableMonitor_Double::formatValue(char* text, int size) const {
    // 1234567 becomes "1.23457e+06", which the LCD test rejects.
    std::snprintf(text, static_cast<std::size_t>(size), "%g", *variable_);
}

// ---- VariableMonitor_Bool -----------------------------------------------------------------

VariableMonitor_Bool::VariableMonitor_Bool(bool& variable) : variable_(&variable) {}

void VariableMonitor_Bool::stepBy(double delta) {
    if (delta == 0)
        return;
    // A positive delta asks for true and a negative one for false; the range is tested with 1 or
    // 0.
    const bool target = delta > 0;
    if (range_.includes(target ? 1 : 0))
        *variable_ = target;
}

void VariableMonitor_Bool::formatValue(char* text, int size) const {
    std::snprintf(text, static_cast<std::size_t>(size), "%s", *variable_ ? "true" : "false");
}

}  // namespace Fovix
