#ifndef FOVIX_TEST_STIMULUS_MODEL_H
#define FOVIX_TEST_STIMULUS_MODEL_H

// The stimuli's formulas computed in double precision, independently of the
// shaders, and a read-back of the framebuffer levels they are checked against.
//
//   GratingCase c{...};
//   draw c with a Grating, then
//   const std::string failure = compareGrating(c, calibrationOf(...), readLevels(left, top, w, h, canvasHeight));
//   EXPECT_EQ(failure, "");

#include <fovix.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace FovixTest {

constexpr double kStimulusPi = 3.14159265358979323846;

// Red levels of the back buffer in a region, row by row from its top.
struct Levels {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<unsigned char> rgb;
    int red(int x, int y) const { return rgb[(static_cast<size_t>(y - top) * width + (x - left)) * 3]; }
    int green(int x, int y) const { return rgb[(static_cast<size_t>(y - top) * width + (x - left)) * 3 + 1]; }
    int blue(int x, int y) const { return rgb[(static_cast<size_t>(y - top) * width + (x - left)) * 3 + 2]; }
};

inline Levels readLevels(int left, int top, int width, int height, int canvasHeight) {
    Levels l;
    l.left = left;
    l.top = top;
    l.width = width;
    l.height = height;
    std::vector<unsigned char> bottomUp(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(left, canvasHeight - top - height, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    l.rgb.resize(bottomUp.size());
    for (int row = 0; row < height; ++row)
        std::copy_n(&bottomUp[static_cast<size_t>(height - 1 - row) * width * 3], width * 3,
                    &l.rgb[static_cast<size_t>(row) * width * 3]);
    return l;
}

// The calibration in force, as a function from luminance (requested level)
// to device value, in double precision.
struct Calibration {
    std::string name;
    std::function<double(double)> device;
};

inline Calibration identityCalibration(const std::string& name) {
    return {name, [](double v) { return std::clamp(v, 0.0, 1.0); }};
}
inline Calibration gammaCalibration(double gamma) {
    return {"software gamma " + std::to_string(gamma),
            [gamma](double v) { return std::pow(std::clamp(v, 0.0, 1.0), 1 / gamma); }};
}
// A table as Color holds it (entry i: the stored value of level i / 255),
// interpolated linearly between entries.
inline Calibration tableCalibration(const std::vector<double>& table) {
    return {"software table", [table](double v) {
                const double x = std::clamp(v, 0.0, 1.0) * 255;
                const int i = std::min(static_cast<int>(x), 254);
                const double f = x - i;
                return table[i] * (1 - f) + table[i + 1] * f;
            }};
}
// The table in force, read through Color.
inline std::vector<double> tableInForce() {
    std::vector<double> t(256);
    for (int i = 0; i < 256; ++i)
        t[i] = Fovix::Color(i / 255.0).r;
    return t;
}

struct GratingCase {
    const char* name;
    Fovix::Grating::Waveform wave;
    Fovix::Grating::ApertureShape aperture;
    double parameter;    // edge or sigma, pixels
    double orientation;  // degrees
    double phase;        // degrees
    double frequency;    // cycles per pixel
    double contrast;
    double mean;  // grey level
    double x, y;  // centre
    double size;  // square, pixels
};

// Luminance at pixel (px, py); false where the grating draws nothing.
inline bool gratingLuminance(const GratingCase& c, int px, int py, double& luminance, bool& onEdge) {
    const double dx = px - c.x, dy = py - c.y, r = std::sqrt(dx * dx + dy * dy);
    const double radius = c.size / 2;
    onEdge = false;
    if (std::fabs(px - c.x) > radius || std::fabs(py - c.y) > radius)
        return false;
    onEdge = std::fabs(std::fabs(px - c.x) - radius) < 1e-3 || std::fabs(std::fabs(py - c.y) - radius) < 1e-3;
    double envelope = 1;
    if (c.aperture == Fovix::Grating::CIRCLE || c.aperture == Fovix::Grating::RAISED_COSINE) {
        onEdge = onEdge || std::fabs(r - radius) < 1e-3;
        if (r > radius)
            return false;
        const double inner = radius - c.parameter;
        if (c.aperture == Fovix::Grating::RAISED_COSINE && r > inner)
            envelope = 0.5 + 0.5 * std::cos(kStimulusPi * (r - inner) / c.parameter);
    }
    if (c.aperture == Fovix::Grating::GAUSSIAN)
        envelope = std::exp(-r * r / (2 * c.parameter * c.parameter));
    const double theta = c.orientation * kStimulusPi / 180;
    const double d = dx * std::cos(theta) + dy * std::sin(theta);
    const double s = std::sin(2 * kStimulusPi * c.frequency * d + c.phase * kStimulusPi / 180);
    const double wave = c.wave == Fovix::Grating::SQUARE ? (s > 0 ? 1 : s < 0 ? -1 : 0) : s;
    // A square wave flips across a stripe's edge: a pixel centre within
    // single-precision rounding of the edge may go either way.
    onEdge = onEdge || (c.wave == Fovix::Grating::SQUARE && std::fabs(s) < 1e-3);
    luminance = c.mean * (1 + c.contrast * envelope * wave);
    return true;
}

// Every pixel of the grating's square (and a margin of background) against
// the formula: within one level where drawn, the background level where not.
// Returns "" or a description of the first failures.
inline std::string compareGrating(const GratingCase& c, const Calibration& cal, const Levels& levels,
                                  int background) {
    std::ostringstream failures;
    int count = 0, checked = 0;
    for (int py = levels.top; py < levels.top + levels.height; ++py)
        for (int px = levels.left; px < levels.left + levels.width; ++px) {
            double luminance = 0;
            bool onEdge = false;
            const bool drawn = gratingLuminance(c, px, py, luminance, onEdge);
            if (onEdge)
                continue;
            const int got = levels.red(px, py);
            const double want = drawn ? cal.device(luminance) * 255 : background;
            ++checked;
            if (std::fabs(got - want) > 1.0) {
                if (++count <= 5)
                    failures << c.name << " (" << cal.name << "): pixel (" << px << ", " << py << ") is " << got
                             << ", the formula gives " << want << "\n";
            }
        }
    if (count > 5)
        failures << "... " << count << " pixels of " << checked << " beyond one level\n";
    return failures.str();
}

}  // namespace FovixTest

#endif
