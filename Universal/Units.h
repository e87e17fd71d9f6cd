#ifndef FOVIX_UNITS_H
#define FOVIX_UNITS_H

namespace Fovix {

// Unit tags: written after a number they make an Angle or a Length of it.
//
//   Angle a = 45 | degree;
//   Angle b = 0.5 | radian;
//   Length l = 2.5 | pixel;
//
// The tags are taken by modifiable reference, so they are the global objects
// below rather than temporaries.
struct ANGLE_DEGREE {};
struct ANGLE_RADIAN {};
struct LENGTH_PIXEL {};
// Visual angle in degrees; no operation takes it yet.
struct ANGLE_ARCDEG {};

extern ANGLE_DEGREE degree;
extern ANGLE_RADIAN radian;
extern LENGTH_PIXEL pixel;
extern ANGLE_ARCDEG arcdeg;

}  // namespace Fovix

#endif
