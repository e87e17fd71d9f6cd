/*
 * A rectangular patch of noise samples drawn as a stimulus. The constructor checks its sizes and
 * fills white, row-major, with samples in -1..1 of the chosen kind. redraw refills it and gives it
 * a new version number. The setters record the filter, contrast, mean colour, aperture and centre.
 * refilter derives shown from white for the filter in force through a two-dimensional FFT, and
 * reuses the last result while the samples, filter and band in cycles per sample are unchanged.
 * sample and draw call refilter first. draw hands shown, its unique number and the patch size to
 * the canvas's ShaderLayer, each sample covering checkSize × checkSize pixels.
 */
#include "Noise.h"

#include "Canvas.h"
#include "Display.h"
#include "Internal/StimulusChecks.h"
#include "Internal/StimulusPatches.h"
#include "Math/Random.h"
#include "ShaderLayer.h"

#include <kiss_fftnd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>

namespace Fovix {

using namespace StimulusChecks;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each set of samples gets a number no other has had, so that the shader
// layer knows when its texture holds another noise's samples.
std::uint64_t nextSamplesNumber() {
    // Numbers start at 1, and the atomic keeps them distinct across threads.
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

struct FreeConfig {
    // Releases the KISS FFT configurations, which are allocated with malloc.
    void operator()(void* p) const { std::free(p); }
};

}  // namespace

Noise::Noise(Kind kind, int columns, int rows, int checkSize)
    : kind(kind), columns(columns), rows(rows), checkSize(checkSize) {
    if (kind != UNIFORM && kind != GAUSSIAN && kind != BINARY)
        refuse(typeid(Noise), "the noise must be UNIFORM, GAUSSIAN or BINARY.");
    if (columns < 1 || rows < 1)
        refuse(typeid(Noise), "columns and rows must be 1 or more.");
    if (checkSize < 1)
        refuse(typeid(Noise), "the check size must be 1 pixel or more.");
    // The sizes are multiplied in double so the products cannot overflow. A patch holds at most
    // 2^26 samples, and 1024 columns of 64-pixel checks (65536 pixels) is the widest allowed at
    // that check size.
    if (static_cast<double>(columns) * rows > 1 << 26 || static_cast<double>(columns) * checkSize > 1 << 16 ||
        static_cast<double>(rows) * checkSize > 1 << 16)
        refuse(typeid(Noise), "the noise patch is too large (at most 65536 pixels a side).");
    white.resize(static_cast<size_t>(columns) * rows);
    redraw();
}

void Noise::redraw() {
    for (float& s : white) {
        switch (kind) {
        // 2r - 1 maps r in [0, 1) onto [-1, 1).
        case UNIFORM: s = static_cast<float>(2 * Fovix::random() - 1); break;
        case BINARY: s = Fovix::random() < 0.5 ? -1.0f : 1.0f; break;
        case GAUSSIAN: {
            const double u1 = 1 - Fovix::random(), u2 = Fovix::random();  // u1 in (0, 1]
            // Box–Muller: u1 lies in (0, 1], so the logarithm is finite.
            const double normal = std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
            // Dividing by 3 maps three standard deviations to 1, and anything beyond saturates. A
            // normal value of 4.5 gives 1.5, which clamps to 1.
            s = static_cast<float>(std::clamp(normal / 3, -1.0, 1.0));
            break;
        }
        }
    }
    // A new version makes refilter recompute shown.
    version = nextSamplesNumber();
}

Noise& Noise::setBandPass(SpatialFrequency lowEnd, SpatialFrequency highEnd) {
    notNegative(typeid(*this), lowEnd.value(), "the band's low end");
    aboveZero(typeid(*this), highEnd.value(), "the band's high end");
    // The ends can be compared here only when both use the same unit. Mixed units are checked in
    // refilter, once a canvas gives pixels per degree.
    if (lowEnd.inCyclesPerDegree() == highEnd.inCyclesPerDegree() && lowEnd.value() > highEnd.value())
        refuse(typeid(*this), "the band's low end must not be above its high end.");
    filter = BAND_PASS;
    low = lowEnd;
    high = highEnd;
    return *this;
}

Noise& Noise::setOneOverF() {
    filter = ONE_OVER_F;
    return *this;
}

Noise& Noise::setWhite() {
    filter = WHITE;
    return *this;
}

Noise& Noise::setContrast(double c) {
    StimulusChecks::contrast(typeid(*this), c);
    contrast = c;
    return *this;
}

Noise& Noise::setMean(const Color& c) {
    color(typeid(*this), c, "the mean colour");
    mean = c;
    return *this;
}

Noise& Noise::setAperture(Grating::ApertureShape shape, Extent parameter) {
    // A temporary Grating applies its aperture rules, and its error is rethrown under Noise's
    // type.
    Grating check;  // the same rules as a grating's aperture
    try {
        check.setAperture(shape, parameter);
    } catch (const Exception& e) {
        refuse(typeid(*this), e.message);
    }
    aperture = shape;
    apertureParameter = parameter;
    return *this;
}

Noise& Noise::centering(double cx, double cy) {
    StimulusChecks::position(typeid(*this), cx, cy);
    x = cx;
    y = cy;
    return *this;
}

Noise& Noise::centering(const Point& p) { return centering(p.x, p.y); }

// Computes `shown` for the filter in force, on its spectrum (KISS FFT).
void Noise::refilter(const Canvas* canvas) const {
    double lowCycles = 0, highCycles = 0;  // per sample
    if (filter == BAND_PASS) {
        const auto perSample = [&](const SpatialFrequency& f) {
            if (!f.inCyclesPerDegree())
                return f.value() * checkSize;
            // Cycles per degree are converted through the given canvas, or the display's canvas
            // when none is given.
            return f.toCyclesPerPixel(canvas ? *canvas : Display::canvas()) * checkSize;
        };
        lowCycles = perSample(low);
        highCycles = perSample(high);
        // The negated test also refuses a NaN end.
        if (!(lowCycles <= highCycles))
            refuse(typeid(*this), "the band's low end must not be above its high end.");
    }
    // Outside band-pass both cycles stay 0, so only version and filter decide whether to
    // recompute.
    if (shownVersion == version && filteredAs == filter && filteredLow == lowCycles && filteredHigh == highCycles)
        return;
    if (filter == WHITE) {
        shown = white;
    } else {
        const int dims[2] = {rows, columns};
        std::unique_ptr<void, FreeConfig> forward(kiss_fftnd_alloc(dims, 2, 0, nullptr, nullptr));
        std::unique_ptr<void, FreeConfig> inverse(kiss_fftnd_alloc(dims, 2, 1, nullptr, nullptr));
        std::vector<kiss_fft_cpx> in(white.size()), spectrum(white.size());
        for (size_t i = 0; i < white.size(); ++i)
            in[i] = {white[i], 0};
        kiss_fftnd(static_cast<kiss_fftnd_cfg>(forward.get()), in.data(), spectrum.data());
        for (int row = 0; row < rows; ++row) {
            // Bins past the middle are negative frequencies in cycles per sample. With 8 rows, row
            // 4 is 0.5 and row 5 is -0.375.
            const double fy = (row <= rows / 2 ? row : row - rows) / static_cast<double>(rows);
            for (int column = 0; column < columns; ++column) {
                const double fx = (column <= columns / 2 ? column : column - columns) /
                                  static_cast<double>(columns);
                const double f = std::sqrt(fx * fx + fy * fy);
                double weight = 0;
                // The zero-frequency bin always gets weight 0, which removes the mean. 1/f scales
                // every other bin by the inverse of its radial frequency, while band-pass keeps
                // only the bins whose radial frequency lies within the band.
                if (f > 0)
                    weight = filter == ONE_OVER_F ? 1 / f : (f >= lowCycles && f <= highCycles ? 1 : 0);
                kiss_fft_cpx& c = spectrum[static_cast<size_t>(row) * columns + column];
                c.r = static_cast<float>(c.r * weight);
                c.i = static_cast<float>(c.i * weight);
            }
        }
        // The inverse transform is not normalised, so the result is rescaled below.
        kiss_fftnd(static_cast<kiss_fftnd_cfg>(inverse.get()), spectrum.data(), in.data());
        float largest = 0;
        for (const kiss_fft_cpx& c : in)
            largest = std::max(largest, std::fabs(c.r));
        shown.resize(white.size());
        for (size_t i = 0; i < in.size(); ++i)
            shown[i] = largest > 0 ? in[i].r / largest : 0.0f;
    }
    shownVersion = version;
    // A fresh number on every recomputation lets the shader layer tell that its texture is out of
    // date.
    shownNumber = nextSamplesNumber();
    filteredAs = filter;
    filteredLow = lowCycles;
    filteredHigh = highCycles;
}

double Noise::sample(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns || row >= rows)
        refuse(typeid(*this), "the sample lies outside the noise.");
    // With no canvas given, cycles per degree are converted through Display::canvas().
    refilter(nullptr);
    return shown[static_cast<size_t>(row) * columns + column];
}

double Noise::sample(int column, int row, const Canvas& canvas) const {
    refilter(&canvas);
    return sample(column, row);
}

void Noise::draw() const { draw(Display::canvas()); }

void Noise::draw(const Canvas& canvas) const {
    ShaderLayer& layer = ShaderLayer::of(canvas);
    refilter(&canvas);
    PatchKind kind;
    kind.wave = PatchKind::NOISE;
    kind.mean = mean;
    kind.noise = &shown;
    kind.noiseColumns = columns;
    kind.noiseRows = rows;
    kind.checkSize = checkSize;
    kind.noiseVersion = shownNumber;
    PatchElement e;
    // The patch size in pixels is the sample count times the check size.
    e.width = static_cast<double>(columns) * checkSize;
    e.height = static_cast<double>(rows) * checkSize;
    // The aperture is sized against the patch's pixel dimensions on this canvas.
    kind.aperture = patchAperture(typeid(*this), aperture, apertureParameter, e.width, e.height, canvas);
    e.x = x;
    e.y = y;
    e.contrast = contrast;
    layer.drawPatches(kind, e);
}

}  // namespace Fovix
