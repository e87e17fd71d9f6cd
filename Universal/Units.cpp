/*
 * Defines the global unit tags and the `|` operators that turn a number written before a tag into
 * the matching Angle, Length, Extent or SpatialFrequency.
 */
#include "Units.h"

#include "Angle.h"
#include "Extent.h"
#include "Length.h"

namespace Fovix {

ANGLE_DEGREE degree;
ANGLE_RADIAN radian;
LENGTH_PIXEL pixel;
ANGLE_ARCDEG arcdeg;
FREQUENCY_CPD cyclesPerDegree;
FREQUENCY_CPP cyclesPerPixel;

// Angle receives the tag itself, which selects degrees or radians.
Angle operator|(double d, ANGLE_DEGREE& tag) { return Angle(d, tag); }
Angle operator|(double r, ANGLE_RADIAN& tag) { return Angle(r, tag); }
Length operator|(double v, LENGTH_PIXEL&) { return Length(v); }
Extent operator|(double degrees, ANGLE_ARCDEG&) { return Extent::degrees(degrees); }
SpatialFrequency operator|(double f, FREQUENCY_CPD&) { return SpatialFrequency::perDegree(f); }
SpatialFrequency operator|(double f, FREQUENCY_CPP&) { return SpatialFrequency::perPixel(f); }

}  // namespace Fovix
