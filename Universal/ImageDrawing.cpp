#include "Image.h"

#include "Exception.h"
#include "Math/Numeric.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace Fovix {

namespace {

// Math::round kept in double precision (the ceiling when the signed fraction
// is at least 0.5, else the floor), so that coordinates far outside an image
// stay defined until they are compared with its edges.
double roundd(double v) {
    double whole;
    return std::modf(v, &whole) >= 0.5 ? std::ceil(v) : std::floor(v);
}

bool finite(double a, double b, double c, double d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

}  // namespace

// ---- filled areas ------------------------------------------------------------------

void Image::rect(const Rectangle& region, const Color& c) {
    if (!haveBitmap)
        return;
    // Clipping swaps the edges of rectangles that do not overlap, so overlap
    // is tested first.
    if (!(region.right >= area.left && region.left <= area.right && region.bottom >= area.top &&
          region.top <= area.bottom))
        return;
    Rectangle clipped = region;
    clipped.clipped_by(area);
    fillStoredRegion(Math::round(clipped.left), Math::round(clipped.top), Math::round(clipped.right),
                     Math::round(clipped.bottom), c);
}

void Image::fillRect(const Rectangle& region, const Color& c) { rect(region, c); }

void Image::clear(const Color& c) { fillRect(area, c); }

unsigned char* Image::pixelBytes(int x, int y) const {
    unsigned char* base = pixprec == UBYTE ? bitmapUB.get() : reinterpret_cast<unsigned char*>(bitmapF.get());
    return base + static_cast<long>(height - 1 - y) * lineBytes + static_cast<long>(x) * pixBytes;
}

// Writes c into every pixel of the inclusive region, which lies in the image:
// the first pixel through the image's writer, the rest as copies of its bytes.
void Image::fillStoredRegion(int left, int top, int right, int bottom, const Color& c) const {
    pix(left, top, c);
    const std::size_t span = static_cast<std::size_t>(right - left + 1) * pixBytes;
    unsigned char* first = pixelBytes(left, top);
    for (std::size_t done = pixBytes; done < span;) {
        const std::size_t n = std::min(done, span - done);
        std::memcpy(first + done, first, n);
        done += n;
    }
    for (int y = top + 1; y <= bottom; ++y)
        std::memcpy(pixelBytes(left, y), first, span);
}

// ---- lines and ovals ------------------------------------------------------------------

void Image::line(double x1, double y1, double x2, double y2, const Color& c) const {
    if (!haveBitmap || !finite(x1, y1, x2, y2))
        return;
    const double lastX = width - 1, lastY = height - 1;
    auto plot = [&](double x, double y) {
        if (x >= 0 && x <= lastX && y >= 0 && y <= lastY)
            pix(static_cast<int>(x), static_cast<int>(y), c);
    };

    if (x1 == x2) {
        const double x = roundd(x1);
        const double from = std::max(roundd(std::min(y1, y2)), 0.0);
        const double to = std::min(roundd(std::max(y1, y2)), lastY);
        for (double y = from; y <= to; ++y)
            plot(x, y);
        return;
    }

    const double s = (y1 - y2) / (x1 - x2);
    if (s > -1 && s < 1) {
        const double xa = x1 < x2 ? x1 : x2, ya = x1 < x2 ? y1 : y2;
        const double x0 = roundd(xa), x9 = roundd(x1 < x2 ? x2 : x1);
        for (double x = std::max(x0, 0.0); x <= std::min(x9, lastX); ++x)
            plot(x, roundd((x - x0) * s + ya));
    } else {
        const double xa = y1 < y2 ? x1 : x2, ya = y1 < y2 ? y1 : y2;
        const double y0 = roundd(ya), y9 = roundd(y1 < y2 ? y2 : y1);
        for (double y = std::max(y0, 0.0); y <= std::min(y9, lastY); ++y)
            plot(roundd((y - y0) / s + xa), y);
    }
}

void Image::line(const Point& p1, const Point& p2, const Color& c) const { line(p1.x, p1.y, p2.x, p2.y, c); }

void Image::oval(const Rectangle& box, const Color& c) const {
    if (!haveBitmap || !finite(box.left, box.top, box.right, box.bottom))
        return;
    const double lastX = width - 1, lastY = height - 1;
    const Point centre = box.getCenter();
    const double ry = box.getHeight() * 0.5;
    const double k = box.getWidth() / box.getHeight();
    const double first = box.top >= 0 ? roundd(box.top) : 0;
    const double last = box.bottom <= lastY ? roundd(box.bottom) : lastY;

    for (double y = first; y <= last; ++y) {
        const double t = (y - centre.y) / ry;
        // Rounding can put the outermost rows a hair beyond the ellipse.
        const double xl = centre.x - std::sqrt(std::max(0.0, 1 - t * t)) * ry * k;
        const double xs = roundd(xl);
        const double xe = roundd(2 * centre.x - xs);
        const double from = std::max(xs, 0.0), to = std::min(xe, lastX);
        if (from <= to)
            fillStoredRegion(static_cast<int>(from), static_cast<int>(y), static_cast<int>(to),
                             static_cast<int>(y), c);
    }
}

// ---- 16-bit grey ---------------------------------------------------------------------

void Image::pix_ub_bits_mono_(int x, int y, double v) {
    ImageManipulator::checkBounds(*this, x, y);
    if (pixprec != UBYTE || pixcomp == LUMINANCE)
        throw Exception(typeid(*this), "Format Error", "16-bit grey needs an RGB or RGBA image of bytes.");
    const double scaled = v * 65535;
    // The integer part, of which only the low 16 bits are kept (see toByte).
    const unsigned n = scaled > -9.2e18 && scaled < 9.2e18
                           ? static_cast<unsigned>(static_cast<long long>(scaled) & 0xFFFF)
                           : 0;
    unsigned char* p = bitmapUB.get() + static_cast<long>(y) * lineValues +
                       static_cast<long>(x) * PixCompSize_[pixcomp];
    p[0] = static_cast<unsigned char>(n >> 8);
    p[1] = static_cast<unsigned char>(n & 0xFF);
    p[2] = 0;
}

// ---- conversion -------------------------------------------------------------------------

void Image::checkAllocatedForConversion() const {
    if (!haveBitmap)
        throw Exception(typeid(*this), "Memory Error", "Image had not allocated.");
}

void Image::convert(PixelComponentsCnt cnt) {
    checkAllocatedForConversion();
    if (cnt == pixcomp)
        return;
    // The stored values move as they are: a read through the calibration
    // would convert them once more.
    convertStoredValues(cnt, [](const Color& stored) { return stored; });
}

// Builds the image anew in layout cnt from the stored values of every pixel,
// each turned into the colour to store by convert(stored); then takes the new
// buffer over.
template <typename Convert>
void Image::convertStoredValues(PixelComponentsCnt cnt, Convert convert) {
    checkAllocatedForConversion();
    Image converted(width, height, cnt, pixprec);
    const ImageManipulator::StoredReader readStored = storedReader();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            converted.pix(x, y, convert(readStored(*this, x, y)));
    takeBufferOf(converted);
}

void Image::convertColorCalibration(bool on) {
    if (on) {
        convertStoredValues(pixcomp, [](Color c) { return c.set(c.r, c.g, c.b, c.a); });
    } else {
        convertStoredValues(pixcomp, [](const Color& device) {
            Color level;
            device.get(level.r, level.g, level.b, level.a);
            return level;
        });
    }
}

// ---- difference -------------------------------------------------------------------------

Image& Image::operator-=(const Image& other) {
    if (haveBitmap != other.haveBitmap || pixcomp != other.pixcomp || pixprec != other.pixprec ||
        width != other.width || height != other.height)
        throw Exception(typeid(*this), "Format Error", "Difference must be resolved between same format Images.");
    if (!haveBitmap)
        return *this;
    if (pixprec == UBYTE) {
        unsigned char* p = bitmapUB.get();
        const unsigned char* q = other.bitmapUB.get();
        for (std::int32_t i = 0; i < bitmapValues; ++i) {
            const unsigned char d = static_cast<unsigned char>(p[i] - q[i]);
            p[i] = d <= 15 ? static_cast<unsigned char>(d * 16) : 0;
        }
    } else {
        float* p = bitmapF.get();
        const float* q = other.bitmapF.get();
        for (std::int32_t i = 0; i < bitmapValues; ++i) {
            const float d = std::fabs(p[i] - q[i]);
            p[i] = d > 15 ? 256.0f : d * 16;
        }
    }
    return *this;
}

}  // namespace Fovix
