#ifndef FOVIX_EXTENT_H
#define FOVIX_EXTENT_H

#include "Length.h"
#include "Units.h"

namespace Fovix {

class Canvas;

// A size on the display for stimuli: pixels, or degrees of visual angle.
//
//   Extent a = 64;                 // 64 pixels (plain numbers are pixels)
//   Extent b = 2 | arcdeg;         // 2 degrees of visual angle
//   canvas.setPhysicalSettings(40, 30, 57, 1024, 768);   // cm, cm, cm, pixels
//   b.toPixels(canvas);            // 35.7...: 2 x 57 x tan(1 deg) x 1024 / 40
//
// Degrees become pixels when a stimulus is drawn, with the physical settings
// of the canvas it is drawn on (Canvas::arcdegToPixels): the extent is taken
// as centred on the line of sight, and horizontal pixels are used (square
// pixels). Degrees on a canvas whose physical settings were never given
// throw "ARGUMENT ERROR".
class Extent {
public:
    Extent(double pixels = 0) : amount(pixels) {}
    Extent(int pixels) : amount(pixels) {}
    Extent(const Length& pixels) : amount(pixels.value) {}

    static Extent pixels(double n) { return Extent(n); }
    static Extent degrees(double d) {
        Extent e(d);
        e.angular = true;
        return e;
    }

    bool inDegrees() const { return angular; }
    double value() const { return amount; }  // pixels or degrees, as given
    double toPixels(const Canvas& canvas) const;

private:
    double amount;
    bool angular = false;
};

// A spatial frequency: cycles per pixel, or per degree of visual angle.
//
//   SpatialFrequency f = 0.05;                    // cycles per pixel
//   SpatialFrequency g = 4 | cyclesPerDegree;
//   g.toCyclesPerPixel(canvas);   // 4 / canvas.arcdegToPixels(1)
//
// Cycles per degree are converted with the pixels of the central degree.
class SpatialFrequency {
public:
    SpatialFrequency(double cyclesPerPixel = 0) : amount(cyclesPerPixel) {}
    SpatialFrequency(int cyclesPerPixel) : amount(cyclesPerPixel) {}

    static SpatialFrequency perPixel(double f) { return SpatialFrequency(f); }
    static SpatialFrequency perDegree(double f) {
        SpatialFrequency s(f);
        s.angular = true;
        return s;
    }

    bool inCyclesPerDegree() const { return angular; }
    double value() const { return amount; }  // as given
    double toCyclesPerPixel(const Canvas& canvas) const;

private:
    double amount;
    bool angular = false;
};

Extent operator|(double degrees, ANGLE_ARCDEG& tag);
SpatialFrequency operator|(double f, FREQUENCY_CPD& tag);
SpatialFrequency operator|(double f, FREQUENCY_CPP& tag);

}  // namespace Fovix

#endif
