#ifndef FOVIX_DOT_FIELD_H
#define FOVIX_DOT_FIELD_H

#include "Angle.h"
#include "Color.h"
#include "Extent.h"
#include "Point.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Fovix {

class Canvas;

// A random-dot kinematogram: N dots in an aperture, a `coherence` fraction of
// them (the signal) moving in one direction, the rest (the noise) otherwise.
//
//   DotField dots(200);                       // 200 dots, plotted at random
//   dots.setDotSize(4).setColor(Color::white)
//       .setCoherence(0.3).setDirection(90)   // 30 % move downwards (clockwise from rightwards)
//       .setSpeed(5 | arcdeg)                 // per second; or pixels per second
//       .setLifetime(12)                      // frames, then replotted
//       .setAperture(DotField::CIRCLE, 300)   // 300 pixels across
//       .centering(canvas.getCenter());
//   while (...) {
//       canvas.clear(Color::black, Canvas::BACK);
//       dots.draw(canvas);                    // moves the dots once per flip, then draws
//       canvas.flip(1);
//   }
//
// Motion. draw() advances the dots once for every flip of the canvas since
// the field was last drawn (none at its first draw), so a frame drawn twice
// does not move them twice: one step covers speed x n / refresh rate, n the
// refreshes the last flip held. advance() makes one step by hand. In each
// step:
// - Signal dots move by the step in `direction` (0 degrees: rightwards;
//   positive angles turn clockwise, as y runs downwards). There are exactly
//   round(coherence x N) of them, chosen at random: once, when the dots are
//   plotted (replot, setCoherence), with FIXED_SIGNAL, so that a dot keeps
//   its role for the whole presentation; afresh at every step with
//   SIGNAL_EACH_FRAME.
// - Noise dots: RANDOM_DIRECTION moves each by the step in a direction of its
//   own, drawn when it is plotted; RANDOM_WALK in a new random direction each
//   step; RANDOM_POSITION replots each at a random place each step.
// - A dot whose age reaches `lifetime` steps (0: never) is replotted at a
//   random place in the aperture with age 0; ages start spread at random
//   over the lifetime, so that replots are spread evenly over the frames.
// - A dot that leaves the aperture wraps: it re-enters on the opposite side
//   along its own line of motion by the distance it overshot (CIRCLE), or
//   by the aperture's width or height (RECTANGLE).
// Every random choice draws from the framework's generator (Fovix::random),
// so randomize(seed) before building the field repeats it dot for dot.
//
// Dots are filled discs (or squares, setRound(false)) of `dotSize` pixels
// across, in `color`, drawn at their sub-pixel places; each dot's pixels
// have exactly the level a rectangle of the same colour gets. Sizes and
// speeds take pixels or degrees of visual angle (Extent).
//
// Refused with "ARGUMENT ERROR", nothing changed: a count below 0, sizes not
// finite and above zero, a speed, coherence outside [0, 1], lifetimes below
// 0, non-finite angles, positions or colour components.
class DotField {
public:
    enum ApertureShape { CIRCLE = 0, RECTANGLE = 1 };
    enum SignalSelection { FIXED_SIGNAL = 0, SIGNAL_EACH_FRAME = 1 };
    enum NoiseMotion { RANDOM_DIRECTION = 0, RANDOM_WALK = 1, RANDOM_POSITION = 2 };

    // `count` dots plotted at random in a circle of 256 pixels; dots of 3
    // pixels, white; coherence 0.5 to the right at 100 pixels per second; no
    // lifetime limit; FIXED_SIGNAL, RANDOM_DIRECTION; centred on (0, 0).
    explicit DotField(int count);

    DotField& setDotSize(Extent size);
    DotField& setRound(bool round);
    DotField& setColor(const Color& c);
    DotField& setCoherence(double c);  // replots the signal choice (FIXED_SIGNAL)
    DotField& setDirection(Angle a);
    DotField& setSpeed(Extent perSecond);
    DotField& setLifetime(int steps);
    // A circle `width` across, or a width x height rectangle; replots every dot.
    DotField& setAperture(ApertureShape shape, Extent width, Extent height = 0);
    DotField& setSignalSelection(SignalSelection s);
    DotField& setNoiseMotion(NoiseMotion m);
    // Moves the aperture and the dots with it.
    DotField& centering(double x, double y);
    DotField& centering(const Point& p);

    // Plots every dot afresh at a random place (ages, signal and directions too).
    void replot();
    // One step of `pixels` (speed x frame time, for a canvas); draw() calls it.
    void advance(double pixels);
    void advance(const Canvas& canvas);

    int size() const { return static_cast<int>(xs.size()); }
    // Dot i's centre in canvas pixels; whether it is a signal dot at the last step.
    Point position(int i) const {
        return Point(x + xs[static_cast<std::size_t>(i)], y + ys[static_cast<std::size_t>(i)]);
    }
    bool isSignal(int i) const { return signal[static_cast<std::size_t>(i)] != 0; }
    int age(int i) const { return ages[static_cast<std::size_t>(i)]; }

    // Advances as said above, then draws on the default canvas or on `canvas`.
    void draw();
    void draw(const Canvas& canvas);

private:
    bool aperturePixels(const Canvas* canvas, double& w, double& h) const;
    void place(std::size_t i, double width, double height);
    void wrap(std::size_t i, double dx, double dy, double width, double height);
    void chooseSignal();

    std::vector<double> xs, ys;      // relative to the aperture's centre, pixels
    std::vector<double> directions;  // radians, noise dots
    std::vector<int> ages;
    std::vector<unsigned char> signal;
    std::vector<std::uint32_t> order;  // SIGNAL_EACH_FRAME: the dots shuffled
    Extent dotSize = 3;
    bool round = true;
    Color color = Color(1.0);
    double coherence = 0.5;
    Angle direction = 0;
    Extent speed = 100;
    int lifetime = 0;
    ApertureShape shape = CIRCLE;
    Extent width = 256;
    Extent height = 256;
    double plottedWidth = 0;  // the aperture in pixels when the dots were plotted
    double plottedHeight = 0;
    SignalSelection selection = FIXED_SIGNAL;
    NoiseMotion noiseMotion = RANDOM_DIRECTION;
    double x = 0;
    double y = 0;
    long long lastFlip = -1;  // the canvas's flip count at the last draw
};

}  // namespace Fovix

#endif
