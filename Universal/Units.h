#ifndef FOVIX_UNITS_H
#define FOVIX_UNITS_H

namespace Fovix {

// Unit tags: written after a number they make an Angle or a Length of it.
//
//   Angle a = 45 | degree;
//   Angle b = 0.5 | radian;
//   Length l = 2.5 | pixel;
//
// Stimuli also take sizes and spatial frequencies in visual angle (Extent.h):
//
//   Extent size = 2 | arcdeg;                       // 2 degrees of visual angle
//   SpatialFrequency f = 4 | cyclesPerDegree;
//   SpatialFrequency g = 0.05 | cyclesPerPixel;
//
// The tags are taken by modifiable reference, so they are the global objects
// below rather than temporaries.
struct ANGLE_DEGREE {};
struct ANGLE_RADIAN {};
struct LENGTH_PIXEL {};
// Visual angle in degrees (an Extent, Extent.h).
struct ANGLE_ARCDEG {};
// Spatial frequency in cycles per degree of visual angle, or per pixel.
struct FREQUENCY_CPD {};
struct FREQUENCY_CPP {};

extern ANGLE_DEGREE degree;
extern ANGLE_RADIAN radian;
extern LENGTH_PIXEL pixel;
extern ANGLE_ARCDEG arcdeg;
extern FREQUENCY_CPD cyclesPerDegree;
extern FREQUENCY_CPP cyclesPerPixel;

}  // namespace Fovix

#endif
