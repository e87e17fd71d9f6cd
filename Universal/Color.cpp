/*
 * Color components are clamped to 0..1 and always stored and read through the swappable function
 * pointers set_ and get_, so every constructor and setter passes through whichever conversion is
 * active. The conversions are direct clamping, gamma correction (stored = input^(1/gamma)) and
 * table lookup; the matching readers undo gamma with a power or map stored values back through a
 * restore table. All calibration state is static and shared by every Color: the gamma pairs, the
 * per-channel tables and their size, and strict_match, which turns clamping into an exception.
 */
#include "Color.h"

#include "Exception.h"
#include "Math/Numeric.h"

#include <cmath>
#include <typeinfo>

namespace Fovix {

namespace {

const char* const emptyMessage = "Failed to set color calibration table because a table had no entries.";

}  // namespace

// The pointers start at the direct pair, so until they are changed a component is stored clamped
// and read back unchanged.
Color::SetFunction Color::set_ = &Color::set_direct;
Color::GetFunction Color::get_ = &Color::get_direct;

std::int32_t Color::calibration_mode_ = NO_CALIBRATION;
bool Color::force_software_calibration_ = false;
bool Color::strict_match = false;
double Color::gamma_r_ = 1.0;
double Color::gamma_g_ = 1.0;
double Color::gamma_b_ = 1.0;
double Color::gamma_r_inversed_ = 1.0;
double Color::gamma_g_inversed_ = 1.0;
double Color::gamma_b_inversed_ = 1.0;
std::int32_t Color::table_size_ = 0;
std::vector<double> Color::table_r_;
std::vector<double> Color::table_g_;
std::vector<double> Color::table_b_;
Color::RestoreTable Color::restore_table_r_;
Color::RestoreTable Color::restore_table_g_;
Color::RestoreTable Color::restore_table_b_;

// Constant-initialised, so that they hold their values before any other
// static object of the program is built.
Color Color::white(1, 1, 1, 1, Uncalibrated{});
Color Color::black(0, 0, 0, 1, Uncalibrated{});
Color Color::gray(0.5, 0.5, 0.5, 1, Uncalibrated{});
Color Color::red(1, 0, 0, 1, Uncalibrated{});
Color Color::green(0, 1, 0, 1, Uncalibrated{});
Color Color::blue(0, 0, 1, 1, Uncalibrated{});
Color Color::cyan(0, 1, 1, 1, Uncalibrated{});
Color Color::magenta(1, 0, 1, 1, Uncalibrated{});
Color Color::yellow(1, 1, 0, 1, Uncalibrated{});

// The correction active at construction is baked into the stored fields; a Color built before a
// switch of set_ keeps its old stored values.
Color::Color() { set_(this, 0, 0, 0, 1); }
Color::Color(double v) { set_(this, v, v, v, 1); }
Color::Color(double r, double g, double b, double a) { set_(this, r, g, b, a); }

Color& Color::set(double r, double g, double b, double a) {
    set_(this, r, g, b, a);
    return *this;
}

Color& Color::set(double v) {
    set_(this, v, v, v, 1);
    return *this;
}

void Color::get(double& r, double& g, double& b, double& a) const { get_(*this, r, g, b, a); }

double Color::getR() const {
    double r, g, b, a;
    get_(*this, r, g, b, a);
    return r;
}

double Color::getG() const {
    double r, g, b, a;
    get_(*this, r, g, b, a);
    return g;
}

double Color::getB() const {
    double r, g, b, a;
    get_(*this, r, g, b, a);
    return b;
}

// Alpha is never corrected by any setter, so it is read straight from the field rather than
// through get_.
double Color::getA() const { return a; }

Color Color::dup() const { return *this; }

// Compares the stored, corrected components, not the values get() returns.
bool Color::operator==(const Color& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
bool Color::operator!=(const Color& c) const { return !(*this == c); }

// Only the operand is clamped, not the sum, and set_ is not applied: 0.8 += 0.5 leaves 1.3 stored
// in that component.
Color& Color::operator+=(const Color& c) {
    r += limitvalue(c.r);
    g += limitvalue(c.g);
    b += limitvalue(c.b);
    a += limitvalue(c.a);
    return *this;
}

Color& Color::operator-=(const Color& c) {
    r -= limitvalue(c.r);
    g -= limitvalue(c.g);
    b -= limitvalue(c.b);
    a -= limitvalue(c.a);
    return *this;
}

Color Color::operator+(const Color& c) const { return dup() += c; }
Color Color::operator-(const Color& c) const { return dup() -= c; }

double Color::limitvalue(double x) {
    // NaN counts as below range, so that no stored component is ever NaN.
    if (x < 0 || std::isnan(x)) {
        if (strict_match)
            throw Exception(typeid(Color), "STRICT MATCH FAILED", "Argument was under 0.0 .");
        return 0;
    }
    if (x > 1) {
        if (strict_match)
            throw Exception(typeid(Color), "STRICT MATCH FAILED", "Argument was over 1.0 .");
        return 1;
    }
    return x;
}

// ---- conversions ----

void Color::set_direct(Color* c, double r, double g, double b, double a) {
    c->r = limitvalue(r);
    c->g = limitvalue(g);
    c->b = limitvalue(b);
    c->a = limitvalue(a);
}

void Color::set_correct_value(Color* c, double r, double g, double b, double a) {
    // Each input is clamped before the power so pow never sees a negative base; with a gamma of
    // 2.2 an input of 0.5 is stored as about 0.73.
    c->r = limitvalue(std::pow(limitvalue(r), gamma_r_inversed_));
    c->g = limitvalue(std::pow(limitvalue(g), gamma_g_inversed_));
    c->b = limitvalue(std::pow(limitvalue(b), gamma_b_inversed_));
    c->a = limitvalue(a);
}

void Color::set_correct_table(Color* c, double r, double g, double b, double a) {
    c->r = tableEntry(table_r_, limitvalue(r));
    c->g = tableEntry(table_g_, limitvalue(g));
    c->b = tableEntry(table_b_, limitvalue(b));
    c->a = limitvalue(a);
}

void Color::get_direct(const Color& c, double& r, double& g, double& b, double& a) {
    r = c.r;
    g = c.g;
    b = c.b;
    a = c.a;
}

// Undoes set_correct_value: 0.73 raised to 2.2 gives back about 0.5.
void Color::get_restore_gamma(const Color& c, double& r, double& g, double& b, double& a) {
    r = std::pow(c.r, gamma_r_);
    g = std::pow(c.g, gamma_g_);
    b = std::pow(c.b, gamma_b_);
    a = c.a;
}

void Color::get_restore_table(const Color& c, double& r, double& g, double& b, double& a) {
    r = restoredLevel(restore_table_r_, c.r);
    g = restoredLevel(restore_table_g_, c.g);
    b = restoredLevel(restore_table_b_, c.b);
    a = c.a;
}

// An empty table passes the level through. The index is last * level rounded, so with 256 entries
// a level of 0.2 reads entry 51; the clamps keep the index inside the table.
double Color::tableEntry(const std::vector<double>& table, double level) {
    if (table.empty())
        return level;
    const int last = static_cast<int>(table.size()) - 1;
    int k = Math::round(last * level);
    if (k < 0)
        k = 0;
    if (k > last)
        k = last;
    return table[k];
}

// The level of the entry whose key equals stored (the first inserted of equal
// keys); a stored value that is no key answers with the nearest key's level.
double Color::restoredLevel(const RestoreTable& table, double stored) {
    if (table.empty() || std::isnan(stored))
        return stored;
    // lower_bound gives the first key not below stored. For keys 0.2 and 0.4 and a stored 0.29,
    // the lower key is 0.09 away and the upper 0.11, so 0.2's level is returned; an exact tie also
    // goes to the lower key.
    auto above = table.lower_bound(stored);
    if (above == table.begin())
        return above->second;
    // Past the largest key, that key is looked up again so the first of its equal entries answers.
    if (above == table.end())
        return table.lower_bound(std::prev(above)->first)->second;
    if (above->first == stored)
        return above->second;
    const double below = std::prev(above)->first;
    if (stored - below <= above->first - stored)
        return table.lower_bound(below)->second;
    return above->second;
}

std::int32_t Color::getCalibrationMode() { return calibration_mode_; }

void Color::interpolateDiscreteSamplesInLinearFunction(const std::vector<double>& samples,
                                                       std::vector<double>& table) {
    if (samples.empty())
        throw Exception(typeid(Color), "API ERROR", emptyMessage);
    const std::size_t n = samples.size();
    // A table size of zero or below yields an empty table.
    const std::size_t size = table_size_ > 0 ? static_cast<std::size_t>(table_size_) : 0;
    std::vector<double> resampled(size, 0.0);
    // With at least as many samples as entries the first samples are kept and the rest dropped.
    // Otherwise, for 3 samples and 5 entries, entry 1 has p = 0.5 and takes the mean of samples 0
    // and 1, and entry 4 has p = 2 and takes the last sample.
    if (n >= size) {
        for (std::size_t i = 0; i < size; ++i)
            resampled[i] = limitvalue(samples[i]);
    } else {
        for (std::size_t i = 0; i < size; ++i) {
            const double p = (static_cast<double>(i) / (size - 1)) * (n - 1);
            const std::size_t k = static_cast<std::size_t>(p);
            const double f = p - k;
            const double value = k >= n - 1 ? samples[n - 1] : (1 - f) * samples[k] + f * samples[k + 1];
            resampled[i] = limitvalue(value);
        }
    }
    // The table is replaced only once resampling has finished, so a strict-match exception leaves
    // the old table in place.
    table.swap(resampled);
}

}  // namespace Fovix
