/*
 * Image owns a CPU pixel buffer of unsigned char or float channels, in one of three component
 * counts, with each row padded to a shared byte alignment, plus an APIImageProperties object that
 * is attached when the buffer is made. allocateBuffer is the single place that checks a shape,
 * computes the layout, allocates and picks the per-pixel functions; release and releasebitmap undo
 * it and reset the fields. Moves swap the buffer and layout between objects. Copies go through
 * from(), which reallocates and copies the whole padded buffer. haveBitmap gates set() and
 * getBitmapPtr().
 */
#include "Image.h"

#include "APIImageProperties.h"
#include "Exception.h"
#include "Math/Numeric.h"

#include <cstring>
#include <limits>
#include <typeinfo>

namespace Fovix {

// Bytes per pixel by component count and bytes per channel by precision; allocateBuffer indexes
// these by the enum values.
const int Image::PixCompSize_[3] = {1, 3, 4};
const int Image::PixPrecSize_[2] = {1, 4};
// Row alignment in bytes, shared by every image.
int Image::lineBytesAlingnment_ = 4;

// ---- construction ------------------------------------------------------------

Image::Image() = default;

Image::Image(long width, long height, PixelComponentsCnt cnt, PixelComponentsPrecision prec) : Image() {
    set(width, height, cnt, prec);
}

Image::Image(long width, long height, PixelComponentsPrecision prec) : Image() { set(width, height, RGB, prec); }

Image::Image(const Rectangle& r, PixelComponentsCnt cnt, PixelComponentsPrecision prec) : Image() {
    set(r, cnt, prec);
}

Image::Image(const Rectangle& r, PixelComponentsPrecision prec) : Image() { set(r, RGB, prec); }

Image::Image(const char* path) : Image() { load(path); }

Image::Image(const std::string& path) : Image() { load(path); }

Image::Image(const Image& source, bool) : Image() { from(source); }

Image::~Image() { release(); }

Image::Image(Image&& other) noexcept { takeEverythingFrom(other); }

Image& Image::operator=(Image&& other) noexcept {
    // A self-move would otherwise release the buffer it is about to take.
    if (&other != this) {
        release();
        takeEverythingFrom(other);
    }
    return *this;
}

// Moves buffer, texture and shape of other into this empty image and leaves
// other empty (its placement stays).
void Image::takeEverythingFrom(Image& other) noexcept {
    // The api and placement are copied rather than swapped; haveBitmap and quickened are reset on
    // other by releasebitmap below.
    api = std::move(other.api);
    area = other.area;
    targetArea = other.targetArea;
    quickened = other.quickened;
    haveBitmap = other.haveBitmap;
    std::swap(width, other.width);
    std::swap(height, other.height);
    std::swap(pixcomp, other.pixcomp);
    std::swap(pixprec, other.pixprec);
    std::swap(bitmapF, other.bitmapF);
    std::swap(bitmapUB, other.bitmapUB);
    std::swap(pixBytes, other.pixBytes);
    std::swap(lineBytes, other.lineBytes);
    std::swap(bitmapBytes, other.bitmapBytes);
    std::swap(lineValues, other.lineValues);
    std::swap(bitmapValues, other.bitmapValues);
    std::swap(pixFunc, other.pixFunc);
    std::swap(getPixFunc, other.getPixFunc);
    // other now holds this image's empty defaults; this clears its copied flags and pointers.
    other.releasebitmap();
}

// ---- making and freeing the buffer ---------------------------------------------

void Image::set(long width, long height, PixelComponentsCnt cnt, PixelComponentsPrecision prec) {
    // An image that already has a buffer refuses a second set.
    if (haveBitmap)
        throw Exception(typeid(*this), "Memory Error", "Image object already has its bitmap.");
    allocateBuffer(width, height, cnt, prec);
    // A new image starts black.
    clear(Color::black);
}

void Image::set(long width, long height, PixelComponentsPrecision prec) { set(width, height, RGB, prec); }

namespace {

// A rectangle's size truncated toward zero; NaN gives 0, which the width and
// height checks refuse, and sizes beyond any image are capped before the
// conversion so that it stays defined.
long truncatedSize(double size) {
    // Values are capped before the conversion to keep it defined; anything above the 32-bit limit
    // is later refused by allocateBuffer as too large. For example, 3.9 gives 3, while -1 and NaN
    // give 0.
    const double cap = 1e15;
    if (!(size > 0))
        return 0;
    return static_cast<long>(size < cap ? size : cap);
}

}  // namespace

void Image::set(const Rectangle& r, PixelComponentsCnt cnt, PixelComponentsPrecision prec) {
    set(truncatedSize(r.getWidth()), truncatedSize(r.getHeight()), cnt, prec);
}

void Image::set(const Rectangle& r, PixelComponentsPrecision prec) { set(r, RGB, prec); }

// Checks the shape, stores it, computes the layout numbers and allocates a
// zeroed buffer (padding included); the pixels are left to the caller.
void Image::allocateBuffer(long w, long h, PixelComponentsCnt cnt, PixelComponentsPrecision prec) {
    // Sides beyond the 32-bit range are reported as a memory failure, not as a format error.
    const long maxSide = std::numeric_limits<std::int32_t>::max();
    auto tooLarge = [this]() {
        return Exception(typeid(*this), "Memory Error", "Image failed to allocate memory.");
    };

    if (w < 1)
        throw Exception(typeid(*this), "FORMAT ERROR", "The specified width is illegal");
    if (w > maxSide)
        throw tooLarge();
    width = static_cast<std::int32_t>(w);
    if (h < 1)
        throw Exception(typeid(*this), "FORMAT ERROR", "The specified height is illegal");
    if (h > maxSide)
        throw tooLarge();
    height = static_cast<std::int32_t>(h);
    if (cnt < LUMINANCE || cnt > RGBA)
        throw Exception(typeid(*this), "FORMAT ERROR", "The specified pixel component is illegal");
    pixcomp = cnt;
    if (prec < UBYTE || prec > FLOAT)
        throw Exception(typeid(*this), "FORMAT ERROR", "The specified precision is illegal");
    pixprec = prec;

    // Both areas cover pixel indices 0 to width - 1 and 0 to height - 1.
    area.set(0, 0, width - 1, height - 1);
    targetArea.set(0, 0, width - 1, height - 1);

    // Every size is a signed 32-bit number; a shape whose bytes do not fit is
    // refused before anything is allocated.
    const long long channelBytes = PixPrecSize_[prec];
    const long long pixelBytes = PixCompSize_[cnt] * channelBytes;
    const long long raw = pixelBytes * width;
    const long long align = lineBytesAlingnment_;
    // Rounds the row up to a multiple of the alignment: RGB UBYTE 5 pixels wide is 15 bytes,
    // padded to 16; FLOAT RGBA 3 wide is 48, already aligned.
    const long long rowBytes = (raw / align + (raw % align ? 1 : 0)) * align;
    // Computed in long long so the product cannot overflow before it is compared with the 32-bit
    // limit.
    const long long totalBytes = rowBytes * height;
    if (totalBytes > std::numeric_limits<std::int32_t>::max())
        throw tooLarge();

    pixBytes = static_cast<std::int32_t>(pixelBytes);
    lineBytes = static_cast<std::int32_t>(rowBytes);
    bitmapBytes = static_cast<std::int32_t>(totalBytes);
    // Channel values per row, padding included: 16 for the RGB UBYTE example and 12 for the FLOAT
    // one.
    lineValues = static_cast<std::int32_t>(rowBytes / channelBytes);
    bitmapValues = lineValues * height;

    // On allocation failure below, the api is detached and dropped again, so a failed call leaves
    // no api behind.
    api.reset(new APIImageProperties());
    api->attach();

    // calloc zeroes the padding as well as the pixels.
    void* buffer = std::calloc(static_cast<std::size_t>(bitmapValues), static_cast<std::size_t>(channelBytes));
    if (!buffer) {
        api->detach();
        api.reset();
        throw tooLarge();
    }
    // Only the pointer that matches the precision owns the buffer; getBitmapPtr chooses the same
    // way.
    if (prec == UBYTE)
        bitmapUB.reset(static_cast<unsigned char*>(buffer));
    else
        bitmapF.reset(static_cast<float*>(buffer));

    // One table slot per pair of component count and precision, with three counts to each
    // precision.
    const int index = cnt + 3 * prec;
    pixFunc = ImageManipulator::pix_[index];
    getPixFunc = ImageManipulator::getpix_[index];
    // Set only once allocation has succeeded, so a throw above leaves the image without a buffer.
    haveBitmap = true;
}

void Image::release() {
    if (!haveBitmap)
        return;
    // Quickening is undone while api is still attached.
    if (quickened)
        quicken(false);
    if (api) {
        api->detach();
        api.reset();
    }
    releasebitmap();
}

void Image::releasebitmap() {
    bitmapUB.reset();
    bitmapF.reset();
    haveBitmap = false;
    quickened = false;
    width = height = 0;
    pixcomp = RGB;
    pixprec = UBYTE;
    pixBytes = lineBytes = bitmapBytes = lineValues = bitmapValues = 0;
    // Pixel calls on an image without a buffer go to the none functions.
    pixFunc = ImageManipulator::pix_none_;
    getPixFunc = ImageManipulator::getpix_none_;
}

// ---- copying -----------------------------------------------------------------------

void Image::from(const Image& source) {
    if (&source == this)
        return;
    release();
    // Because release ran first, copying an empty source leaves this image empty too.
    if (!source.haveBitmap)
        return;
    allocateBuffer(source.width, source.height, source.pixcomp, source.pixprec);
    // Both buffers have the same shape, so the padded layouts match and a single copy covers every
    // row.
    std::memcpy(getBitmapPtr(), source.getBitmapPtr(), static_cast<std::size_t>(bitmapBytes));
    // Copied after allocateBuffer, which had reset both areas to the full image.
    area = source.area;
    targetArea = source.targetArea;
}

Image Image::dup() const { return Image(*this, true); }

Image Image::duplicate() const { return Image(*this, true); }

// Takes over other's buffer, layout, sizes and pixel functions; this image's
// old buffer goes to other (and is freed with it). area and targetArea stay.
void Image::takeBufferOf(Image& other) {
    // Quickening is undone first; api stays with this image.
    if (quickened)
        quicken(false);
    std::swap(width, other.width);
    std::swap(height, other.height);
    std::swap(pixcomp, other.pixcomp);
    std::swap(pixprec, other.pixprec);
    std::swap(bitmapF, other.bitmapF);
    std::swap(bitmapUB, other.bitmapUB);
    std::swap(pixBytes, other.pixBytes);
    std::swap(lineBytes, other.lineBytes);
    std::swap(bitmapBytes, other.bitmapBytes);
    std::swap(lineValues, other.lineValues);
    std::swap(bitmapValues, other.bitmapValues);
    std::swap(pixFunc, other.pixFunc);
    std::swap(getPixFunc, other.getPixFunc);
}

// ---- queries -------------------------------------------------------------------------

double Image::getHcenter() const { return width / 2 - 0.5; }

double Image::getVcenter() const { return height / 2 - 0.5; }

Point Image::getCenter() const { return Point(getHcenter(), getVcenter()); }

// Throws for an image without a buffer; otherwise returns the pointer that matches the precision.
void* Image::getBitmapPtr() const {
    if (!haveBitmap)
        throw Exception(typeid(*this), "Memory Error", "The Image does not have bitmap instance.");
    if (pixprec == UBYTE)
        return bitmapUB.get();
    return bitmapF.get();
}

// ---- single pixels ------------------------------------------------------------------

namespace {

// Math::round for a pixel coordinate; a coordinate beyond the range of int
// lies outside every image.
int roundCoordinate(const Image& image, double v) {
    // Written as a negated range test so NaN is refused too; inside the range, the rounded value
    // fits in an int.
    if (!(v > -2147483648.0 && v < 2147483647.0))
        throw Exception(typeid(image), "Out Of Bound Exception", "Specified coordinate is out of bound.");
    return Math::round(v);
}

}  // namespace

void Image::pix(double x, double y, const Color& c) const {
    pix(roundCoordinate(*this, x), roundCoordinate(*this, y), c);
}

void Image::pix(const Point& p, const Color& c) const { pix(p.x, p.y, c); }

}  // namespace Fovix
