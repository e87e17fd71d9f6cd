#ifndef FOVIX_ANGLE_H
#define FOVIX_ANGLE_H

#include "Units.h"

namespace Fovix {

// An angle, stored in tenths of a degree with no range imposed.
//
//   Angle a(90);            // 90 degrees
//   a.at_radian();          // PI / 2
//   Angle(-10).clip();      // 350
//   Angle b = 1.0 | radian;
class Angle {
public:
    static constexpr double SCALE_TO_DEGREE = 10.0;  // stored units per degree
    static constexpr double HALF_PERIOD = 1800.0;    // stored units per half turn
    static constexpr double PERIOD = 3600.0;         // stored units per turn

    double decadegree;

    // 0 degrees.
    Angle();
    // d degrees.
    Angle(int d);
    Angle(double d);
    Angle(double d, ANGLE_DEGREE&);
    // r radians.
    Angle(double r, ANGLE_RADIAN&);
    // v tenths of a degree, stored unchanged; the int only selects this form.
    Angle(double v, int);

    Angle& set_as_degree(double d);
    Angle& set_as_radian(double r);
    Angle& set_as_decadegree(double v);

    double at_degree() const;
    operator double() const;  // in degrees
    double at_radian() const;
    // The angle reduced into [0, 360) degrees.
    double clip() const;

    Angle& operator+=(const Angle& a);
    Angle& operator-=(const Angle& a);
    Angle operator+(const Angle& a) const;
    Angle operator-(const Angle& a) const;

    double sin() const;
    double cos() const;
    double tan() const;
};

Angle operator|(double d, ANGLE_DEGREE& tag);
Angle operator|(double r, ANGLE_RADIAN& tag);

}  // namespace Fovix

#endif
