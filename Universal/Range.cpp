/*
 * Implements the comparison-chain interval, with every operator rewriting a Range's ends through
 * the setLower and setUpper helpers. A chain with the range on the right takes two steps. The free
 * operator sets one end, clears the other and returns a Range_acc pointing at the variable, whose
 * operator then sets only the remaining end, so both survive. With the range on the left, one
 * member operator sets one end and clears the other. int_floor and int_ceil turn the ends into
 * whole-number bounds, held within int by toInt.
 */
#include "Range.h"

#include <cmath>
#include <limits>

namespace Fovix {

namespace {

// Writes all three fields of the end, so no earlier kind, closedness or value is left behind.
void setEnd(Range::_RANGE& end, Range::_MINMAX kind, Range::_CLOSEDNESS closedness, double value) {
    end.kind = kind;
    end.closedness = closedness;
    end.value = value;
}

void setLower(Range& r, Range::_MINMAX kind, Range::_CLOSEDNESS closedness, double value = 0) {
    setEnd(r.lower, kind, closedness, value);
}

void setUpper(Range& r, Range::_MINMAX kind, Range::_CLOSEDNESS closedness, double value = 0) {
    setEnd(r.upper, kind, closedness, value);
}

// Used by the one-sided comparisons, so the end a comparison does not name becomes absent.
void clearLower(Range& r) { setLower(r, Range::MIN, Range::INCLUSIVE); }
void clearUpper(Range& r) { setUpper(r, Range::MAX, Range::INCLUSIVE); }

Range::_CLOSEDNESS inclusiveIf(bool inclusive) { return inclusive ? Range::INCLUSIVE : Range::EXCLUSIVE; }

// Whole numbers beyond int (and NaN) must not reach a conversion to int, whose
// result would be undefined: they are held at the nearest end of int.
int toInt(double whole) {
    if (std::isnan(whole))
        return 0;
    if (whole >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}

}  // namespace

// The thrown object is the bare enum value, not an Exception, so a catch has to name
// Range::_MINMAX.
Range::_RANGE::operator double() const {
    if (kind != VALUE)
        throw kind;
    return value;
}

Range::Range() {
    setLower(*this, VALUE, EXCLUSIVE, 2.0);
    setUpper(*this, VALUE, EXCLUSIVE, 3.0);
}

Range::~Range() = default;

// Both ends are rewritten, so r < 5 after 1 <= r <= 3 leaves (-inf, 5), not [1, 5).
Range& Range::operator<(double x) {
    clearLower(*this);
    setUpper(*this, VALUE, EXCLUSIVE, x);
    return *this;
}
Range& Range::operator<=(double x) {
    clearLower(*this);
    setUpper(*this, VALUE, INCLUSIVE, x);
    return *this;
}
Range& Range::operator>(double x) {
    setLower(*this, VALUE, EXCLUSIVE, x);
    clearUpper(*this);
    return *this;
}
Range& Range::operator>=(double x) {
    setLower(*this, VALUE, INCLUSIVE, x);
    clearUpper(*this);
    return *this;
}
Range& Range::operator<(_MINMAX m) {
    clearLower(*this);
    setUpper(*this, m, EXCLUSIVE);
    return *this;
}
Range& Range::operator<=(_MINMAX m) {
    clearLower(*this);
    setUpper(*this, m, INCLUSIVE);
    return *this;
}
Range& Range::operator>(_MINMAX m) {
    setLower(*this, m, EXCLUSIVE);
    clearUpper(*this);
    return *this;
}
Range& Range::operator>=(_MINMAX m) {
    setLower(*this, m, INCLUSIVE);
    clearUpper(*this);
    return *this;
}

bool Range::includes(double x) const {
    if (lower.kind != MIN) {
        // A NaN x fails every comparison here and below, so no end excludes it and the result is
        // true.
        if (lower.closedness == EXCLUSIVE ? x <= lower.value : x < lower.value)
            return false;
    }
    if (upper.kind != MAX) {
        if (upper.closedness == EXCLUSIVE ? x >= upper.value : x > upper.value)
            return false;
    }
    return true;
}

int Range::int_floor() const {
    // Example: an exclusive lower end of 2.0 gives ceil 2, equal to the value, so 3; an inclusive
    // 2.5 gives 3; an inclusive 2.0 gives 2.
    double c = std::ceil(lower.value);
    if (lower.closedness == EXCLUSIVE && lower.value == c)
        c += 1;
    return toInt(c);
}

int Range::int_floor(int n) const {
    // "not at or above n" also takes a NaN end, which excludes nothing.
    if (lower.kind == MIN || !(lower.value >= n))
        return n;
    const int c = int_floor();
    return c < n ? n : c;
}

int Range::int_ceil() const {
    // Example: an exclusive upper end of 3.0 gives floor 3, equal to the value, so 2; 3.7, either
    // way, gives 3.
    double f = std::floor(upper.value);
    if (upper.closedness == EXCLUSIVE && upper.value == f)
        f -= 1;
    return toInt(f);
}

int Range::int_ceil(int n) const {
    // Example with n 5: r <= 10 gives 5, r < 3 gives 2, and r > 1 (upper end absent) gives 5.
    if (upper.kind == MAX || !(upper.value <= n))
        return n;
    const int f = int_ceil();
    return f > n ? n : f;
}

// Copies r's ends and keeps a pointer to r; the operators below never touch the copy and write
// only through target.
Range_acc::Range_acc(Range& r) : Range(r), target(&r) {}

Range_acc::~Range_acc() = default;

// Sets only the upper end and keeps the lower one from the first comparison: in 1 <= r < 3,
// operator<=(1, r) sets [1 and this call sets 3).
Range& Range_acc::operator<(double x) {
    setUpper(*target, VALUE, EXCLUSIVE, x);
    return *target;
}
Range& Range_acc::operator<=(double x) {
    setUpper(*target, VALUE, INCLUSIVE, x);
    return *target;
}
Range& Range_acc::operator>(double x) {
    setLower(*target, VALUE, EXCLUSIVE, x);
    return *target;
}
Range& Range_acc::operator>=(double x) {
    setLower(*target, VALUE, INCLUSIVE, x);
    return *target;
}
Range& Range_acc::operator<(_MINMAX m) {
    setUpper(*target, m, EXCLUSIVE);
    return *target;
}
Range& Range_acc::operator<=(_MINMAX m) {
    setUpper(*target, m, INCLUSIVE);
    return *target;
}
Range& Range_acc::operator>(_MINMAX m) {
    setLower(*target, m, EXCLUSIVE);
    return *target;
}
Range& Range_acc::operator>=(_MINMAX m) {
    setLower(*target, m, INCLUSIVE);
    return *target;
}

namespace {

// Clears the upper end before wrapping, so a chain that stops after one comparison, such as 0 < r,
// is already a complete range.
Range_acc lowerBound(Range& r, Range::_MINMAX kind, bool inclusive, double value) {
    setLower(r, kind, inclusiveIf(inclusive), value);
    clearUpper(r);
    return Range_acc(r);
}

Range_acc upperBound(Range& r, Range::_MINMAX kind, bool inclusive, double value) {
    clearLower(r);
    setUpper(r, kind, inclusiveIf(inclusive), value);
    return Range_acc(r);
}

}  // namespace

// x < r means r > x, so the number becomes the lower end; the > and >= forms make it the upper
// end, as in 3 >= r > 1.
Range_acc operator<(double x, Range& r) { return lowerBound(r, Range::VALUE, false, x); }
Range_acc operator<=(double x, Range& r) { return lowerBound(r, Range::VALUE, true, x); }
Range_acc operator>(double x, Range& r) { return upperBound(r, Range::VALUE, false, x); }
Range_acc operator>=(double x, Range& r) { return upperBound(r, Range::VALUE, true, x); }
Range_acc operator<(Range::_MINMAX m, Range& r) { return lowerBound(r, m, false, 0); }
Range_acc operator<=(Range::_MINMAX m, Range& r) { return lowerBound(r, m, true, 0); }
Range_acc operator>(Range::_MINMAX m, Range& r) { return upperBound(r, m, false, 0); }
Range_acc operator>=(Range::_MINMAX m, Range& r) { return upperBound(r, m, true, 0); }

}  // namespace Fovix
