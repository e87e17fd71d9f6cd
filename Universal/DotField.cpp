/*
 * Each dot's offset from the aperture centre is kept in pixels, with its direction, age and signal
 * flag in parallel vectors indexed alike. Setters validate their input before storing it, and
 * those that change the aperture or the lifetime call replot, which places every dot and picks the
 * signal set. draw converts the aperture for its canvas and re-places the dots if the pixel size
 * changed. It then advances once for each flip since the last draw and hands each dot's position
 * to the canvas's shader layer as a flat patch. advance moves signal dots by a common step and
 * noise dots by noiseMotion, and wraps any dot that leaves the aperture.
 */
#include "DotField.h"

#include "Canvas.h"
#include "Display.h"
#include "Internal/StimulusChecks.h"
#include "Math/Random.h"
#include "ShaderLayer.h"

#include <algorithm>
#include <cmath>

namespace Fovix {

using namespace StimulusChecks;

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// The parallel vectors all get the same length here and are never resized afterwards, so an index
// valid for xs is valid for every one of them.
DotField::DotField(int count) {
    if (count < 0)
        refuse(typeid(DotField), "the number of dots must be zero or more.");
    const size_t n = static_cast<size_t>(count);
    xs.resize(n);
    ys.resize(n);
    directions.resize(n);
    ages.resize(n);
    signal.resize(n);
    order.resize(n);
    replot();
}

DotField& DotField::setDotSize(Extent size) {
    aboveZero(typeid(*this), size.value(), "dot size");
    dotSize = size;
    return *this;
}

DotField& DotField::setRound(bool r) {
    round = r;
    return *this;
}

DotField& DotField::setColor(const Color& c) {
    StimulusChecks::color(typeid(*this), c, "the dot colour");
    color = c;
    return *this;
}

DotField& DotField::setCoherence(double c) {
    // The negated form also refuses NaN, which fails both comparisons.
    if (!(c >= 0 && c <= 1))
        refuse(typeid(*this), "coherence must be within [0, 1].");
    coherence = c;
    // Re-picks the signal set at once, so a FIXED_SIGNAL field gets a new random set of signal
    // dots with each call.
    chooseSignal();
    return *this;
}

DotField& DotField::setDirection(Angle a) {
    finite(typeid(*this), a.decadegree, "direction");
    direction = a;
    return *this;
}

DotField& DotField::setSpeed(Extent perSecond) {
    notNegative(typeid(*this), perSecond.value(), "speed");
    speed = perSecond;
    return *this;
}

DotField& DotField::setLifetime(int steps) {
    if (steps < 0)
        refuse(typeid(*this), "the lifetime must be 0 (unlimited) or more steps.");
    lifetime = steps;
    // Replotting spreads the ages afresh over the new lifetime.
    replot();
    return *this;
}

DotField& DotField::setAperture(ApertureShape s, Extent w, Extent h) {
    // Every check comes before any assignment, so a refused call leaves the field as it was.
    if (s != CIRCLE && s != RECTANGLE)
        refuse(typeid(*this), "the aperture must be CIRCLE or RECTANGLE.");
    aboveZero(typeid(*this), w.value(), "width");
    if (s == RECTANGLE)
        aboveZero(typeid(*this), h.value(), "height");
    shape = s;
    width = w;
    // A circle keeps height equal to width, so later code can use h on both axes without testing
    // the shape.
    height = s == RECTANGLE ? h : w;
    replot();
    return *this;
}

DotField& DotField::setSignalSelection(SignalSelection s) {
    if (s != FIXED_SIGNAL && s != SIGNAL_EACH_FRAME)
        refuse(typeid(*this), "the signal selection must be FIXED_SIGNAL or SIGNAL_EACH_FRAME.");
    selection = s;
    return *this;
}

DotField& DotField::setNoiseMotion(NoiseMotion m) {
    if (m != RANDOM_DIRECTION && m != RANDOM_WALK && m != RANDOM_POSITION)
        refuse(typeid(*this), "the noise motion must be RANDOM_DIRECTION, RANDOM_WALK or RANDOM_POSITION.");
    noiseMotion = m;
    return *this;
}

DotField& DotField::centering(double cx, double cy) {
    StimulusChecks::position(typeid(*this), cx, cy);
    x = cx;
    y = cy;
    return *this;
}

DotField& DotField::centering(const Point& p) { return centering(p.x, p.y); }

// The aperture in pixels; false when it is in degrees and there is no canvas
// (given, or the default one) to convert them with yet.
bool DotField::aperturePixels(const Canvas* canvas, double& w, double& h) const {
    if (width.inDegrees() || (shape == RECTANGLE && height.inDegrees())) {
        if (!canvas && !Display::the_canvas)
            return false;
        const Canvas& c = canvas ? *canvas : *Display::the_canvas;
        w = pixels(typeid(*this), width, c, "width");
        h = shape == CIRCLE ? w : pixels(typeid(*this), height, c, "height");
        return true;
    }
    w = width.value();
    h = shape == CIRCLE ? w : height.value();
    return true;
}

void DotField::replot() {
    double w = 0, h = 0;
    // With a degree aperture and no default canvas yet, the dots stay unplaced and the plotted
    // size becomes -1, which no real pixel size equals, so draw's size comparison re-places them.
    const bool known = aperturePixels(nullptr, w, h);
    plottedWidth = known ? w : -1;  // otherwise placed at the first draw
    plottedHeight = known ? h : -1;
    for (size_t i = 0; i < xs.size(); ++i) {
        if (known)
            place(i, w, h);
        directions[i] = 2 * kPi * Fovix::random();
        ages[i] = lifetime > 0 ? Fovix::random(lifetime) : 0;
    }
    chooseSignal();
}

void DotField::place(size_t i, double w, double h) {
    if (shape == RECTANGLE) {
        // Uniform over [-w/2, w/2) and [-h/2, h/2) around the aperture centre.
        xs[i] = (Fovix::random() - 0.5) * w;
        ys[i] = (Fovix::random() - 0.5) * h;
        return;
    }
    // Uniform over the disc, two draws per dot.
    const double r = w / 2 * std::sqrt(Fovix::random()), angle = 2 * kPi * Fovix::random();
    xs[i] = r * std::cos(angle);
    ys[i] = r * std::sin(angle);
}

// Exactly round(coherence x N) signal dots, chosen at random.
void DotField::chooseSignal() {
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    // Shuffling every index and then marking the first `signals` gives an exact count, not a coin
    // flip per dot.
    Math::shuffle(order.data(), order.size());
    // Rounds half up: coherence 0.25 with 10 dots gives floor(2.5 + 0.5) = 3 signal dots.
    const size_t signals = static_cast<size_t>(std::floor(coherence * order.size() + 0.5));
    for (size_t k = 0; k < order.size(); ++k)
        signal[order[k]] = k < signals ? 1 : 0;
}

void DotField::wrap(size_t i, double dx, double dy, double w, double h) {
    double px = xs[i] + dx, py = ys[i] + dy;
    if (shape == RECTANGLE) {
        // Brings the coordinate back into [-w/2, w/2): with w = 100 and px = 60, floor(1.1) = 1,
        // so x becomes -40, re-entering on the left by the same 10-pixel overshoot.
        xs[i] = px - w * std::floor(px / w + 0.5);
        ys[i] = py - h * std::floor(py / h + 0.5);
        return;
    }
    const double radius = w / 2, step = std::sqrt(dx * dx + dy * dy);
    // A dot still inside, or one that did not move, keeps its new place; the zero-step test also
    // keeps the division below from dividing by zero.
    if (px * px + py * py <= radius * radius || step == 0) {
        xs[i] = px;
        ys[i] = py;
        return;
    }
    // Back along the line of motion to where it enters, then on by the overshoot.
    const double ux = dx / step, uy = dy / step;
    // along is the signed distance along the line of motion from (hx, hy), the foot of the
    // perpendicular dropped from the centre; off is that foot's squared distance from the centre.
    const double along = px * ux + py * uy;
    const double hx = px - along * ux, hy = py - along * uy;
    const double off = hx * hx + hy * hy;
    // A line that misses or only grazes the disc has no chord to re-enter along, so the dot is
    // replotted at random.
    if (off >= radius * radius) {
        place(i, w, h);
        return;
    }
    // Past the chord as often as the overshoot spans it (a line near the rim has a short one).
    const double half = std::sqrt(radius * radius - off);
    // half is half the chord, and along - half is the overshoot past the exit point, taken modulo
    // the chord length: radius 10 on a line through the centre with along = 13 gives half = 10,
    // overshoot 3, entered = -7.
    const double entered = -half + std::fmod(along - half, 2 * half);
    xs[i] = hx + entered * ux;
    ys[i] = hy + entered * uy;
}

void DotField::advance(double step) {
    finite(typeid(*this), step, "step");
    // Dots move within the size they were plotted for, which draw keeps current for its canvas.
    const double w = plottedWidth, h = plottedHeight;
    // Re-picking before moving makes the flags isSignal reports afterwards those used in this
    // step.
    if (selection == SIGNAL_EACH_FRAME)
        chooseSignal();
    const double sx = step * std::cos(direction.at_radian()), sy = step * std::sin(direction.at_radian());
    for (size_t i = 0; i < xs.size(); ++i) {
        // Ages count steps; a dot reaching the lifetime is replotted and does not move in that
        // step, so with lifetime 12 a dot of age 11 is replotted on its next step.
        if (lifetime > 0 && ++ages[i] >= lifetime) {
            place(i, w, h);
            ages[i] = 0;
            continue;
        }
        if (signal[i]) {
            wrap(i, sx, sy, w, h);
            continue;
        }
        switch (noiseMotion) {
        case RANDOM_POSITION: place(i, w, h); break;
        // RANDOM_WALK draws and stores a new direction, while RANDOM_DIRECTION keeps the one drawn
        // at plotting.
        case RANDOM_WALK:
            directions[i] = 2 * kPi * Fovix::random();
            wrap(i, step * std::cos(directions[i]), step * std::sin(directions[i]), w, h);
            break;
        case RANDOM_DIRECTION:
            wrap(i, step * std::cos(directions[i]), step * std::sin(directions[i]), w, h);
            break;
        }
    }
}

void DotField::advance(const Canvas& canvas) {
    // A refresh rate that is not positive is taken as 60.
    const double rate = canvas.getRefreshRate() > 0 ? canvas.getRefreshRate() : 60;
    // One step covers every refresh the last flip held: 100 pixels per second at 60 with 2
    // refreshes held gives 100 x 2 / 60 = 3.33 pixels.
    const int held = std::max(canvas.lastFrame().requested, 1);
    advance(speed.toPixels(canvas) * held / rate);
}

void DotField::draw() { draw(Display::canvas()); }

void DotField::draw(const Canvas& canvas) {
    ShaderLayer& layer = ShaderLayer::of(canvas);
    double w = 0, h = 0;
    // With a canvas given, w and h receive this canvas's pixel size.
    aperturePixels(&canvas, w, h);
    if (w != plottedWidth || h != plottedHeight) {  // degrees first seen on this canvas
        plottedWidth = w;
        plottedHeight = h;
        for (size_t i = 0; i < xs.size(); ++i)
            place(i, w, h);
    }
    const long long flip = canvas.lastFrame().flip;
    // lastFlip is -1 until the first draw, so that draw shows the plotted dots unmoved; drawing
    // again before the next flip finds lastFlip equal to flip and moves nothing.
    if (lastFlip >= 0)
        for (long long k = lastFlip; k < flip; ++k)
            advance(canvas);
    lastFlip = flip;

    PatchKind kind;
    kind.wave = PatchKind::FLAT;
    kind.mean = color;
    // dotSize in pixels for this canvas; round dots get a circular aperture with half of it as
    // radius.
    const double across = pixels(typeid(*this), dotSize, canvas, "dot size");
    kind.referenceSize = across;
    if (round) {
        kind.aperture.shape = PatchAperture::CIRCLE;
        kind.aperture.inner = across / 2;
    }
    // The callback is a capture-less lambda with an untyped context, so the field and the
    // converted size travel through this local struct, alive for the whole drawPatches call.
    struct Source {
        const DotField* field;
        double size;
    } source{this, across};
    layer.drawPatches(
        kind, size(),
        [](const void* context, int i, PatchElement& e) {
            const Source& s = *static_cast<const Source*>(context);
            // position adds the aperture centre, so the patches are in canvas pixels.
            const Point p = s.field->position(i);
            e.x = p.x;
            e.y = p.y;
            e.width = e.height = s.size;
        },
        &source);
}

}  // namespace Fovix
