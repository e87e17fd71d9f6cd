#include "Units.h"

#include "Angle.h"
#include "Length.h"

namespace Fovix {

ANGLE_DEGREE degree;
ANGLE_RADIAN radian;
LENGTH_PIXEL pixel;
ANGLE_ARCDEG arcdeg;

Angle operator|(double d, ANGLE_DEGREE& tag) { return Angle(d, tag); }
Angle operator|(double r, ANGLE_RADIAN& tag) { return Angle(r, tag); }
Length operator|(double v, LENGTH_PIXEL&) { return Length(v); }

}  // namespace Fovix
