#ifndef FOVIX_NOISE_H
#define FOVIX_NOISE_H

#include "Color.h"
#include "Extent.h"
#include "Grating.h"
#include "Point.h"

#include <cstdint>
#include <vector>

namespace Fovix {

class Canvas;

// A patch of luminance noise drawn on the graphics card: white (uniform or
// Gaussian) or binary samples, optionally band-pass or 1/f filtered, each
// sample a check of n x n pixels.
//
//   randomize(20240611);                    // or log randomSeed(): the same seed redraws it
//   Noise noise(Noise::BINARY, 64, 64, 4);  // 64 x 64 checks of 4 x 4 pixels
//   noise.setContrast(0.25).setMean(Color(0.5)).centering(canvas.getCenter());
//   noise.draw(canvas);
//   noise.redraw();                         // new samples for the next frame
//
// Samples. Each sample s is drawn from the framework's generator
// (Fovix::random(), so randomize(seed) repeats them), row by row from the top
// left: UNIFORM 2 x random() - 1, uniform in [-1, 1); BINARY -1 or +1 with
// equal chance (random() < 0.5 gives -1); GAUSSIAN normal with mean 0 and
// standard deviation 1/3, clipped to [-1, 1] (Box-Muller, two draws per
// sample; 0.27 % are clipped). A filter then works on the samples' 2-D
// spectrum (the patch taken as periodic): BAND_PASS keeps the frequencies
// from `low` to `high` cycles per pixel (radially, both included), ONE_OVER_F
// weights each frequency's amplitude by 1 / f; both remove the mean (f = 0),
// and the filtered samples are scaled so that the largest magnitude is 1.
// Filtered noise is computed when first drawn (the cut-offs may be in cycles
// per degree, which need the canvas) and again only when something changes.
//
// What a pixel shows: mean x (1 + contrast x s) for each of red, green and
// blue, with s the sample of its check: contrast is the largest deviation
// from the mean (UNIFORM: RMS contrast contrast / sqrt(3); BINARY: RMS and
// Michelson contrast are contrast; GAUSSIAN: RMS contrast contrast / 3).
// Calibration, rounding to framebuffer levels and apertures are as for a
// Grating (Grating.h): the aperture's envelope multiplies the contrast.
//
// Refused with "ARGUMENT ERROR", nothing changed: counts below 1, a check
// size below 1, a contrast outside [0, 1], non-finite values, a band whose
// low end is below 0 or above its high end.
class Noise {
public:
    enum Kind { UNIFORM = 0, GAUSSIAN = 1, BINARY = 2 };
    enum Filter { WHITE = 0, BAND_PASS = 1, ONE_OVER_F = 2 };

    // Draws columns x rows samples at once; the patch is columns x checkSize
    // pixels wide. Contrast 1, mean Color(0.5), centred on (0, 0).
    Noise(Kind kind, int columns, int rows, int checkSize = 1);

    // New samples from the generator (columns x rows draws, two each for GAUSSIAN).
    void redraw();

    Noise& setBandPass(SpatialFrequency low, SpatialFrequency high);
    Noise& setOneOverF();
    Noise& setWhite();  // no filter
    Noise& setContrast(double c);
    Noise& setMean(const Color& c);
    Noise& setAperture(Grating::ApertureShape shape, Extent parameter = 0);
    Noise& centering(double x, double y);
    Noise& centering(const Point& p);

    Kind getKind() const { return kind; }
    Filter getFilter() const { return filter; }
    int getColumns() const { return columns; }
    int getRows() const { return rows; }
    int getCheckSize() const { return checkSize; }
    double getContrast() const { return contrast; }
    const Color& getMean() const { return mean; }
    Point getCenter() const { return Point(x, y); }

    // Sample (column, row), from the top left, as drawn: filtered when a
    // filter is set (computed for `canvas` where the band is in degrees).
    double sample(int column, int row) const;
    double sample(int column, int row, const Canvas& canvas) const;

    void draw() const;
    void draw(const Canvas& canvas) const;

private:
    void refilter(const Canvas* canvas) const;

    Kind kind;
    int columns;
    int rows;
    int checkSize;
    Filter filter = WHITE;
    SpatialFrequency low = 0;
    SpatialFrequency high = 0;
    double contrast = 1;
    Color mean = Color(0.5);
    Grating::ApertureShape aperture = Grating::NO_APERTURE;
    Extent apertureParameter = 0;
    double x = 0;
    double y = 0;
    std::vector<float> white;          // the samples as drawn
    mutable std::vector<float> shown;  // filtered (or the white samples)
    mutable double filteredLow = -1;   // cycles per sample the filter was computed for
    mutable double filteredHigh = -1;
    mutable int filteredAs = -1;
    std::uint64_t version = 1;               // of the white samples
    mutable std::uint64_t shownVersion = 0;  // the white samples `shown` was computed from
    mutable std::uint64_t shownNumber = 0;   // `shown`'s own number, for the shader layer's texture
};

}  // namespace Fovix

#endif
