/*
 * Implements Angle, which keeps a single value in tenths of a degree and converts it to degrees or
 * radians only when read. Every constructor and setter scales its input into that unit, while
 * arithmetic and trigonometry read it back.
 */
#include "Angle.h"

#include "Math/Numeric.h"

#include <cmath>

namespace Fovix {

Angle::Angle() : decadegree(0) {}
Angle::Angle(int d) : decadegree(d * SCALE_TO_DEGREE) {}
Angle::Angle(double d) : decadegree(d * SCALE_TO_DEGREE) {}
Angle::Angle(double d, ANGLE_DEGREE&) : decadegree(d * SCALE_TO_DEGREE) {}
// For example, PI radians gives PI * 1800 / PI = 1800 tenths, which is 180 degrees.
Angle::Angle(double r, ANGLE_RADIAN&) : decadegree(r * HALF_PERIOD / PI) {}
Angle::Angle(double v, int) : decadegree(v) {}

Angle& Angle::set_as_degree(double d) {
    decadegree = d * SCALE_TO_DEGREE;
    return *this;
}

Angle& Angle::set_as_radian(double r) {
    decadegree = r * HALF_PERIOD / PI;
    return *this;
}

Angle& Angle::set_as_decadegree(double v) {
    decadegree = v;
    return *this;
}

double Angle::at_degree() const { return decadegree / SCALE_TO_DEGREE; }
Angle::operator double() const { return at_degree(); }
double Angle::at_radian() const { return decadegree * PI / HALF_PERIOD; }
// A tiny negative angle has a floored remainder that rounds up to the whole
// turn: that is 0.
double Angle::clip() const {
    // For example, -10 degrees is -100 tenths. The floored mod gives 3500, so clip() returns 350.
    const double degrees = Math::mod(decadegree, PERIOD) / SCALE_TO_DEGREE;
    return degrees < PERIOD / SCALE_TO_DEGREE ? degrees : 0.0;
}

Angle& Angle::operator+=(const Angle& a) {
    decadegree += a.decadegree;
    return *this;
}

Angle& Angle::operator-=(const Angle& a) {
    decadegree -= a.decadegree;
    return *this;
}

// The sum is turned back into degrees because the double constructor scales by 10 again. For
// example, 3 + 4 degrees gives 70 / 10 = 7, which is stored as 70.
Angle Angle::operator+(const Angle& a) const { return Angle((decadegree + a.decadegree) / SCALE_TO_DEGREE); }
Angle Angle::operator-(const Angle& a) const { return Angle((decadegree - a.decadegree) / SCALE_TO_DEGREE); }

double Angle::sin() const { return std::sin(at_radian()); }
double Angle::cos() const { return std::cos(at_radian()); }
double Angle::tan() const { return std::tan(at_radian()); }

}  // namespace Fovix
