/*
 * Each Grating setter checks its value with StimulusChecks before storing it and returns the
 * object, so calls chain and a refused value leaves the grating unchanged. Drawing turns the
 * settings into one PatchKind of pixel quantities (patchKindOf, with patchAperture for the
 * envelope) plus one PatchElement per patch, and hands both to the canvas's ShaderLayer. Gabor
 * only presets a size and a Gaussian aperture. GratingArray checks every element first, then feeds
 * the elements to drawPatches through a callback that reads them from a context struct.
 */
#include "Grating.h"

#include "Canvas.h"
#include "Display.h"
#include "Internal/StimulusChecks.h"
#include "Internal/StimulusPatches.h"
#include "ShaderLayer.h"

#include <algorithm>
#include <string>

namespace Fovix {

using namespace StimulusChecks;

Grating::Grating() = default;

Grating& Grating::setWaveform(Waveform w) {
    if (w != SINE && w != SQUARE)
        refuse(typeid(*this), "the waveform must be SINE or SQUARE.");
    waveform = w;
    return *this;
}

Grating& Grating::setSpatialFrequency(SpatialFrequency f) {
    aboveZero(typeid(*this), f.value(), "spatial frequency");
    frequency = f;
    return *this;
}

Grating& Grating::setOrientation(Angle a) {
    finite(typeid(*this), a.decadegree, "orientation");
    orientation = a;
    return *this;
}

Grating& Grating::setPhase(Angle a) {
    finite(typeid(*this), a.decadegree, "phase");
    phase = a;
    return *this;
}

Grating& Grating::setContrast(double c) {
    StimulusChecks::contrast(typeid(*this), c);
    contrast = c;
    return *this;
}

Grating& Grating::setMean(const Color& c) {
    color(typeid(*this), c, "the mean colour");
    mean = c;
    return *this;
}

// The square form goes through the two-sided setter, so both sides get the same check.
Grating& Grating::setSize(Extent side) { return setSize(side, side); }

Grating& Grating::setSize(Extent w, Extent h) {
    aboveZero(typeid(*this), w.value(), "width");
    aboveZero(typeid(*this), h.value(), "height");
    width = w;
    height = h;
    return *this;
}

Grating& Grating::setAperture(ApertureShape shape, Extent parameter) {
    if (shape < NO_APERTURE || shape > GAUSSIAN)
        refuse(typeid(*this), "the aperture must be NO_APERTURE, CIRCLE, RAISED_COSINE or GAUSSIAN.");
    // The parameter is checked only for the shapes that use it: an edge may be zero, but a sigma
    // must be above zero. For NO_APERTURE and CIRCLE it is stored unchecked.
    if (shape == RAISED_COSINE)
        notNegative(typeid(*this), parameter.value(), "edge");
    if (shape == GAUSSIAN)
        aboveZero(typeid(*this), parameter.value(), "sigma");
    aperture = shape;
    apertureParameter = parameter;
    return *this;
}

Grating& Grating::setBlend(BlendMode mode) {
    if (mode != OVER && mode != ADD)
        refuse(typeid(*this), "the blend mode must be OVER or ADD.");
    blend = mode;
    return *this;
}

Grating& Grating::centering(double cx, double cy) {
    StimulusChecks::position(typeid(*this), cx, cy);
    x = cx;
    y = cy;
    return *this;
}

Grating& Grating::centering(const Point& p) { return centering(p.x, p.y); }

PatchAperture patchAperture(const std::type_info& type, Grating::ApertureShape shape, const Extent& parameter,
                            double w, double h, const Canvas& canvas) {
    PatchAperture a;
    // Half the shorter side, so the aperture is the disc inscribed in the rectangle: 256 x 128
    // pixels gives a radius of 64.
    const double radius = std::min(w, h) / 2;
    switch (shape) {
    case Grating::CIRCLE:
        a.shape = PatchAperture::CIRCLE;
        a.inner = radius;
        break;
    case Grating::RAISED_COSINE: {
        const double edge = pixels(type, parameter, canvas, "edge", true);
        // A zero edge leaves nothing to fade, so it becomes a hard CIRCLE.
        a.shape = edge > 0 ? PatchAperture::RAISED_COSINE : PatchAperture::CIRCLE;
        // The fade runs from inner to outer: a 16-pixel edge on radius 128 gives inner 112 and
        // outer 128. An edge wider than the radius clamps inner to 0, so the whole disc fades.
        a.inner = edge > 0 ? std::max(radius - edge, 0.0) : radius;
        a.outer = radius;
        break;
    }
    case Grating::GAUSSIAN:
        a.shape = PatchAperture::GAUSSIAN;
        // For GAUSSIAN, inner carries sigma in pixels.
        a.inner = pixels(type, parameter, canvas, "sigma");
        break;
    // NO_APERTURE keeps the default-constructed PatchAperture.
    default: break;
    }
    return a;
}

namespace {

// What the elements of a grating share, in pixels of `canvas`.
PatchKind patchKindOf(const Grating& g, const Canvas& canvas, const std::type_info& type, double& w, double& h) {
    PatchKind kind;
    kind.wave = g.getWaveform() == Grating::SQUARE ? PatchKind::SQUARE : PatchKind::SINE;
    kind.blend = g.getBlend() == Grating::ADD ? PatchKind::ADD : PatchKind::OVER;
    kind.cyclesPerPixel = g.getSpatialFrequency().toCyclesPerPixel(canvas);
    // Checked again after conversion, because the setter saw the unconverted value and the pixel
    // value depends on the canvas.
    aboveZero(type, kind.cyclesPerPixel, "spatial frequency");
    kind.mean = g.getMean();
    w = pixels(type, g.getWidth(), canvas, "width");
    h = pixels(type, g.getHeight(), canvas, "height");
    // The kind's pixel width is the reference size that element sizes are compared against.
    kind.referenceSize = w;
    kind.aperture = patchAperture(type, g.getAperture(), g.getApertureParameter(), w, h, canvas);
    // Checked at draw time and not in setBlend, because the calibration mode can change after the
    // blend mode is set.
    if (kind.blend == PatchKind::ADD && (Color::getCalibrationMode() == Color::SOFTWARE_GAMMA_VALUE ||
                                         Color::getCalibrationMode() == Color::SOFTWARE_GAMMA_TABLE))
        refuse(type, "ADD sums stored colour values, which are not luminance under software calibration: "
                     "calibrate in hardware to add.");
    return kind;
}

}  // namespace

void Grating::draw() const { draw(Display::canvas()); }

void Grating::draw(const Canvas& canvas) const {
    ShaderLayer& layer = ShaderLayer::of(canvas);
    PatchElement e;
    // patchKindOf also writes the patch's pixel width and height straight into the element.
    const PatchKind kind = patchKindOf(*this, canvas, typeid(*this), e.width, e.height);
    e.x = x;
    e.y = y;
    e.orientation = orientation.at_radian();
    e.phase = phase.at_radian();
    e.contrast = contrast;
    layer.drawPatches(kind, e);
}

// A sigma of a sixth of the side makes the patch 6 sigma wide, which is the width the header asks
// for.
Gabor::Gabor() : Gabor(64, 64 / 6.0) {}

Gabor::Gabor(Extent size, Extent sigma) {
    setSize(size);
    setSigma(sigma);
}

Gabor& Gabor::setSigma(Extent sigma) {
    setAperture(GAUSSIAN, sigma);
    return *this;
}

// ---- many at once ------------------------------------------------------------------

GratingArray::GratingArray(const Grating& kind, int count) : shared(kind) { resize(count); }

void GratingArray::resize(int count) {
    // Refused before the cast, because a negative int cast to size_t would become a huge count.
    if (count < 0)
        refuse(typeid(*this), "the number of elements must be zero or more.");
    elements.resize(static_cast<size_t>(count));
}

void GratingArray::draw() const { draw(Display::canvas()); }

void GratingArray::draw(const Canvas& canvas) const {
    // Every element is checked before the layer is touched, so one bad element means nothing is
    // drawn.
    for (size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        // The test is written as one conjunction under a negation, so a NaN contrast or size fails
        // its comparisons and is refused as well.
        const bool fine = std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.orientation.decadegree) &&
                          std::isfinite(e.phase.decadegree) && e.contrast >= 0 && e.contrast <= 1 &&
                          std::isfinite(e.size) && e.size >= 0;
        if (!fine)
            refuse(typeid(*this), "element " + std::to_string(i) +
                                      " is refused: positions, angles and sizes must be finite, sizes zero or "
                                      "more and contrast within [0, 1].");
    }
    ShaderLayer& layer = ShaderLayer::of(canvas);
    // The callback captures nothing: it reaches the elements and the kind's pixel size only
    // through this struct, which is passed as the context pointer.
    struct Source {
        const Element* elements;
        double width, height;
    } source{elements.data(), 0, 0};
    // Fills source.width and source.height with the kind's pixel size.
    const PatchKind kind = patchKindOf(shared, canvas, typeid(*this), source.width, source.height);
    layer.drawPatches(
        kind, size(),
        [](const void* context, int i, PatchElement& out) {
            const Source& s = *static_cast<const Source*>(context);
            const Element& e = s.elements[i];
            out.x = e.x;
            out.y = e.y;
            // A size of 0 takes the kind's width and height, which may differ; any other size
            // gives a square.
            out.width = e.size > 0 ? e.size : s.width;
            out.height = e.size > 0 ? e.size : s.height;
            out.orientation = e.orientation.at_radian();
            out.phase = e.phase.at_radian();
            out.contrast = e.contrast;
        },
        &source);
}

}  // namespace Fovix
