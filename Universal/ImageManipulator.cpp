/*
 * Writes and reads single pixels for each pairing of one, three or four channels with byte or
 * float storage. Channel converts one component to and from the stored type, element finds a
 * pixel's first value in the buffer after a bounds check, and Pixels builds the writer, reader and
 * stored-value reader on both. The public pix_ and getpix_ functions only forward to Pixels, and
 * the three tables hold these functions in one shared index order. toByte and checkBounds are also
 * public, for use on their own.
 */
#include "ImageManipulator.h"

#include "Exception.h"
#include "Image.h"

#include <typeinfo>

namespace Fovix {

namespace {

// How one channel value of a stored element type is written and read.
template <typename T>
struct Channel;

// A byte holds a level in 0..1 as 0..255, so reading divides by 255 and writing goes through
// toByte's rounding.
template <>
struct Channel<unsigned char> {
    static unsigned char store(double v) { return ImageManipulator::toByte(v); }
    static double level(unsigned char b) { return b / 255.0; }
};

// Floats hold the level itself, with no scaling, clamping or rounding beyond the conversion to
// float.
template <>
struct Channel<float> {
    static float store(double v) { return static_cast<float>(v); }
    static double level(float f) { return f; }
};

}  // namespace

template <>
unsigned char* ImageManipulator::element<unsigned char>(const Image& image, int x, int y, int channels) {
    checkBounds(image, x, y);
    // Rows are stored bottom-up, so y = 0 is the last stored row: with height 4, y = 0 maps to
    // stored row 3 and y = 3 to row 0. The offset is worked in long, not int.
    const long stored = image.height - 1 - y;
    return image.bitmapUB.get() + stored * image.lineValues + static_cast<long>(x) * channels;
}

template <>
float* ImageManipulator::element<float>(const Image& image, int x, int y, int channels) {
    checkBounds(image, x, y);
    const long stored = image.height - 1 - y;
    return image.bitmapF.get() + stored * image.lineValues + static_cast<long>(x) * channels;
}

// Writer, reader and stored-value reader for CHANNELS values of type T per pixel.
template <int CHANNELS, typename T>
struct ImageManipulator::Pixels {
    static void write(const Image& image, int x, int y, const Color& c) {
        T* p = element<T>(image, x, y, CHANNELS);
        p[0] = Channel<T>::store(c.r);
        // CHANNELS is fixed at compile time: one channel stores red alone, three add green and
        // blue, and four add alpha.
        if (CHANNELS >= 3) {
            p[1] = Channel<T>::store(c.g);
            p[2] = Channel<T>::store(c.b);
        }
        if (CHANNELS == 4)
            p[3] = Channel<T>::store(c.a);
    }

    static Color read(const Image& image, int x, int y) {
        Color c = readStored(image, x, y);
        // Stored values go through Color::set once, so the colour a reader returns carries
        // whatever conversion set applies; readStored skips that step.
        return c.set(c.r, c.g, c.b, c.a);
    }

    static Color readStored(const Image& image, int x, int y) {
        const T* p = element<T>(image, x, y, CHANNELS);
        Color c = Color::black;  // a copy: no conversion runs
        c.r = Channel<T>::level(p[0]);
        c.g = CHANNELS == 1 ? c.r : Channel<T>::level(p[1]);
        c.b = CHANNELS == 1 ? c.r : Channel<T>::level(p[2]);
        // Grey copies its one value into green and blue; layouts without an alpha channel read
        // alpha as 1.
        c.a = CHANNELS == 4 ? Channel<T>::level(p[3]) : 1.0;
        return c;
    }
};

void ImageManipulator::pix_ub_l_(const Image& i, int x, int y, const Color& c) {
    Pixels<1, unsigned char>::write(i, x, y, c);
}
void ImageManipulator::pix_ub_rgb_(const Image& i, int x, int y, const Color& c) {
    Pixels<3, unsigned char>::write(i, x, y, c);
}
void ImageManipulator::pix_ub_rgba_(const Image& i, int x, int y, const Color& c) {
    Pixels<4, unsigned char>::write(i, x, y, c);
}
void ImageManipulator::pix_f_l_(const Image& i, int x, int y, const Color& c) {
    Pixels<1, float>::write(i, x, y, c);
}
void ImageManipulator::pix_f_rgb_(const Image& i, int x, int y, const Color& c) {
    Pixels<3, float>::write(i, x, y, c);
}
void ImageManipulator::pix_f_rgba_(const Image& i, int x, int y, const Color& c) {
    Pixels<4, float>::write(i, x, y, c);
}

Color ImageManipulator::getpix_ub_l_(const Image& i, int x, int y) {
    return Pixels<1, unsigned char>::read(i, x, y);
}
Color ImageManipulator::getpix_ub_rgb_(const Image& i, int x, int y) {
    return Pixels<3, unsigned char>::read(i, x, y);
}
Color ImageManipulator::getpix_ub_rgba_(const Image& i, int x, int y) {
    return Pixels<4, unsigned char>::read(i, x, y);
}
Color ImageManipulator::getpix_f_l_(const Image& i, int x, int y) { return Pixels<1, float>::read(i, x, y); }
Color ImageManipulator::getpix_f_rgb_(const Image& i, int x, int y) { return Pixels<3, float>::read(i, x, y); }
Color ImageManipulator::getpix_f_rgba_(const Image& i, int x, int y) { return Pixels<4, float>::read(i, x, y); }

// The colour is ignored. checkBounds throws for every coordinate of an image without a buffer.
void ImageManipulator::pix_none_(const Image& i, int x, int y, const Color&) { checkBounds(i, x, y); }

Color ImageManipulator::getpix_none_(const Image& i, int x, int y) {
    checkBounds(i, x, y);
    return Color();
}

// All three tables share the index order layout + 3 * precision; reordering one entry pairs an
// image with the wrong element type or channel count.
const ImageManipulator::PixelWriter ImageManipulator::pix_[6] = {pix_ub_l_, pix_ub_rgb_, pix_ub_rgba_,
                                                                 pix_f_l_,  pix_f_rgb_,  pix_f_rgba_};

const ImageManipulator::PixelReader ImageManipulator::getpix_[6] = {getpix_ub_l_, getpix_ub_rgb_, getpix_ub_rgba_,
                                                                    getpix_f_l_,  getpix_f_rgb_,  getpix_f_rgba_};

const ImageManipulator::StoredReader ImageManipulator::getstored_[6] = {
    Pixels<1, unsigned char>::readStored, Pixels<3, unsigned char>::readStored,
    Pixels<4, unsigned char>::readStored, Pixels<1, float>::readStored,
    Pixels<3, float>::readStored,         Pixels<4, float>::readStored};

unsigned char ImageManipulator::toByte(double v) {
    // Adding 0.5 before truncation rounds to the nearest byte: 0.5 gives 128.5, stored as 128; 1.0
    // gives 255.5, stored as 255; -0.001 gives 0.245, stored as 0.
    const double scaled = v * 255.0 + 0.5;
    if (scaled >= 0.0 && scaled < 256.0)
        return static_cast<unsigned char>(scaled);
    // Every double of magnitude 2^61 or more is a multiple of 256, and NaN and
    // the infinities have no integer part: all of them store 0.
    if (!(scaled > -9.2e18 && scaled < 9.2e18))
        return 0;
    // Out of range, the value is truncated toward zero and wrapped to its low 8 bits: v = 2 gives
    // 510, stored as 254; v = -1 gives -254, stored as 2.
    return static_cast<unsigned char>(static_cast<long long>(scaled) & 0xFF);
}

void ImageManipulator::checkBounds(const Image& image, int x, int y) {
    // An image without a buffer counts as 0 x 0, whatever a failed set stored.
    if (!image.haveBitmap || x < 0 || x > image.width - 1 || y < 0 || y > image.height - 1)
        throw Exception(typeid(image), "Out Of Bound Exception", "Specified coordinate is out of bound.");
}

}  // namespace Fovix
