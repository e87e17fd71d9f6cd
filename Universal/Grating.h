#ifndef FOVIX_GRATING_H
#define FOVIX_GRATING_H

#include "Angle.h"
#include "Color.h"
#include "Extent.h"
#include "Point.h"

#include <cstddef>
#include <vector>

namespace Fovix {

class Canvas;

// A grating drawn on the graphics card: a sine or square wave of luminance
// around a mean colour, in a rectangle or inside an aperture.
//
//   Grating grating;
//   grating.setSize(256)                             // 256 x 256 pixels
//          .setSpatialFrequency(4 | cyclesPerDegree) // or 0.05: cycles per pixel
//          .setOrientation(45)                       // degrees, clockwise from vertical
//          .setContrast(0.5)
//          .setMean(Color(0.5))
//          .setAperture(Grating::RAISED_COSINE, 16)  // a 16-pixel soft edge
//          .centering(canvas.getCenter());
//   for (int frame = 0; ; ++frame) {
//       canvas.clear(Color(0.5), Canvas::BACK);
//       grating.setPhase(frame * 6).draw(canvas);    // drifts 6 degrees of phase per frame
//       canvas.flip(1);
//   }
//
// What a pixel shows. With the pixel's centre at distance d from the
// grating's centre along the direction (cos o, sin o) (o the orientation; y
// runs downwards, so positive angles turn clockwise and 0 gives vertical
// stripes), the luminance is
//
//   mean x (1 + contrast x envelope x wave(2 pi f d + phase))
//
// for each of red, green and blue: wave is sin (SINE) or the sign of sin
// (SQUARE), f the spatial frequency in cycles per pixel, and envelope the
// aperture's weight (1 without one). Contrast is thus luminance contrast
// around the mean: Michelson contrast where the envelope is 1. "Luminance" is
// the requested level of Color: under hardware calibration (Color::
// setGammaValue or setGammaTable accepted by the display) the value itself
// is written and the display's ramp corrects it; under software calibration
// the calibration in force is applied to every pixel (the gamma exponent, or
// the table interpolated linearly between its 256 entries), so the luminance
// profile is a sinusoid after calibration. Values beyond 0 or 1 are clipped.
// Each pixel is rounded to the nearest framebuffer level (halves up), and
// where the stimulus asks for its mean exactly (contrast 0, or a zero of the
// wave) the pixel is exactly the level a rectangle of the mean colour gets.
//
// Apertures (the patch is centred on `centering`, width x height pixels):
//   NO_APERTURE     the whole rectangle
//   CIRCLE          the disc inscribed in it; pixels outside are not drawn
//   RAISED_COSINE   that disc, its outer `edge` pixels fading with half a
//                   cosine period from the full grating to the mean; not
//                   drawn outside
//   GAUSSIAN        envelope exp(-r^2 / (2 sigma^2)) over the whole
//                   rectangle: make it at least 6 sigma wide, so that its
//                   border lies where the envelope is below 1.1 %
// Sizes, edges and sigmas are Extents: pixels, or degrees of visual angle
// (2 | arcdeg) converted with the canvas's physical settings when drawn.
//
// Blending: OVER (the default) replaces what is beneath by the grating (by
// the mean colour's alpha when it is below 1). ADD adds each pixel's
// deviation from the mean, mean x contrast x envelope x wave (negative where
// the wave is), to what is beneath, so that overlapping patches sum in
// luminance; draw the mean colour beneath first. Each pixel becomes the level
// beneath plus the deviation rounded to whole levels, clipped to the levels
// there are. (Where the driver lets a shader read the framebuffer,
// EXT_shader_framebuffer_fetch as Mesa offers, that is one pass; elsewhere
// the positive deviations of one draw are added first and the negative ones
// then, and where the positive ones alone go beyond the brightest level they
// are clipped there before the negative ones come off.) ADD needs the
// luminance to be the stored value, so under software calibration it is refused ("ARGUMENT
// ERROR"): calibrate in hardware to add.
//
// The patch's rectangle is axis-aligned: the orientation turns the stripes,
// not the patch. Position and phase take any value (sub-pixel positions
// included). Drawing ignores the model-view matrix, like a plain Image.
//
// Every setter checks its value and throws "ARGUMENT ERROR" without changing
// anything when it is refused: sizes, edges and sigmas must be finite and
// above zero (edges may be zero), the spatial frequency finite and above
// zero, the contrast within [0, 1], angles, positions and the mean colour's
// components finite. Drawing needs a canvas with OpenGL 2.0 ("API ERROR"
// otherwise; see Canvas) that owns a display ("NO DISPLAY").
class Grating {
public:
    enum Waveform { SINE = 0, SQUARE = 1 };
    enum ApertureShape { NO_APERTURE = 0, CIRCLE = 1, RAISED_COSINE = 2, GAUSSIAN = 3 };
    enum BlendMode { OVER = 0, ADD = 1 };

    // A 256 x 256 sine grating of 0.05 cycles per pixel, vertical, phase 0,
    // contrast 1, mean Color(0.5), no aperture, centred on (0, 0).
    Grating();
    virtual ~Grating() = default;

    Grating& setWaveform(Waveform w);
    Grating& setSpatialFrequency(SpatialFrequency f);
    Grating& setOrientation(Angle a);
    Grating& setPhase(Angle a);
    Grating& setContrast(double c);
    Grating& setMean(const Color& c);
    // A square patch, or width x height.
    Grating& setSize(Extent side);
    Grating& setSize(Extent width, Extent height);
    // parameter: the edge of RAISED_COSINE or the sigma of GAUSSIAN; not used by the others.
    Grating& setAperture(ApertureShape shape, Extent parameter = 0);
    Grating& setBlend(BlendMode mode);
    Grating& centering(double x, double y);
    Grating& centering(const Point& p);

    Waveform getWaveform() const { return waveform; }
    SpatialFrequency getSpatialFrequency() const { return frequency; }
    Angle getOrientation() const { return orientation; }
    Angle getPhase() const { return phase; }
    double getContrast() const { return contrast; }
    const Color& getMean() const { return mean; }
    Extent getWidth() const { return width; }
    Extent getHeight() const { return height; }
    ApertureShape getAperture() const { return aperture; }
    Extent getApertureParameter() const { return apertureParameter; }
    BlendMode getBlend() const { return blend; }
    Point getCenter() const { return Point(x, y); }

    // Draws on the default canvas (Display), or on `canvas`.
    void draw() const;
    void draw(const Canvas& canvas) const;

protected:
    Waveform waveform = SINE;
    SpatialFrequency frequency = 0.05;
    Angle orientation = 0;
    Angle phase = 0;
    double contrast = 1;
    Color mean = Color(0.5);
    Extent width = 256;
    Extent height = 256;
    ApertureShape aperture = NO_APERTURE;
    Extent apertureParameter = 0;
    BlendMode blend = OVER;
    double x = 0;
    double y = 0;

private:
    friend class GratingArray;
};

// A Gabor patch: a sine grating in a Gaussian aperture.
//
//   Gabor gabor(64, 8);             // 64 x 64 pixels, sigma 8 pixels
//   gabor.setSpatialFrequency(0.1).setOrientation(30).setPhase(90).setContrast(0.8);
//   gabor.centering(512, 384).draw(canvas);
//
// Everything else is as Grating says; setSigma is setAperture(GAUSSIAN, sigma).
class Gabor : public Grating {
public:
    // 64 x 64 pixels, sigma 64 / 6 pixels.
    Gabor();
    Gabor(Extent size, Extent sigma);

    Gabor& setSigma(Extent sigma);
    Extent getSigma() const { return apertureParameter; }
};

// Many gratings of one kind drawn in one call, each with its own position,
// orientation, phase, contrast and size: a thousand Gabors per frame.
//
//   GratingArray gabors(Gabor(64, 8).setSpatialFrequency(0.1), 1000);
//   gabors.setBlend(Grating::ADD);                    // overlaps sum in luminance
//   for (int frame = 0; ; ++frame) {
//       canvas.clear(Color(0.5), Canvas::BACK);
//       for (int i = 0; i < gabors.size(); ++i) {
//           GratingArray::Element& e = gabors[i];
//           e.x = Fovix::random(1024.0);
//           e.y = Fovix::random(768.0);
//           e.orientation = Fovix::random(180.0);
//           e.phase = Fovix::random(360.0);
//       }
//       gabors.draw(canvas);                           // one call
//       canvas.flip(1);
//   }
//
// The kind gives what the elements share: waveform, spatial frequency, mean
// colour, aperture and blend mode, and the size an element of size 0 takes.
// An element of another size scales the aperture with it (an edge or sigma
// of the kind's size times size / the kind's width); the spatial frequency
// stays. Elements are squares of `size` pixels (0: the kind's width and
// height). The storage is sized by the constructor and resize(); drawing
// allocates nothing once a batch of that size has been drawn.
//
// draw() checks every element and throws "ARGUMENT ERROR" naming the first
// that is refused (non-finite values, a contrast outside [0, 1], a negative
// size), drawing nothing.
class GratingArray {
public:
    struct Element {
        double x = 0;  // centre, canvas pixels
        double y = 0;
        Angle orientation = 0;
        Angle phase = 0;
        double contrast = 1;
        double size = 0;  // pixels; 0: the kind's size
    };

    explicit GratingArray(const Grating& kind, int count = 0);

    // count < 0 throws "ARGUMENT ERROR".
    void resize(int count);
    int size() const { return static_cast<int>(elements.size()); }
    Element& operator[](int i) { return elements[static_cast<std::size_t>(i)]; }
    const Element& operator[](int i) const { return elements[static_cast<std::size_t>(i)]; }
    Element* data() { return elements.data(); }

    // The shared parameters; change them through kind().
    Grating& kind() { return shared; }
    const Grating& kind() const { return shared; }
    GratingArray& setBlend(Grating::BlendMode mode) {
        shared.setBlend(mode);
        return *this;
    }

    void draw() const;
    void draw(const Canvas& canvas) const;

private:
    Grating shared;
    std::vector<Element> elements;
};

}  // namespace Fovix

#endif
