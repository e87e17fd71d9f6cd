#ifndef FOVIX_IMAGE_MANIPULATOR_H
#define FOVIX_IMAGE_MANIPULATOR_H

#include "Color.h"

namespace Fovix {

class Image;

// The single-pixel writers and readers of images, one per layout and
// precision. An image picks its pair once, when its buffer is made, from the
// tables indexed by layout + 3 * precision:
//
//   index  writer        reader           layout, precision
//   0      pix_ub_l_     getpix_ub_l_     LUMINANCE, UBYTE
//   1      pix_ub_rgb_   getpix_ub_rgb_   RGB, UBYTE
//   2      pix_ub_rgba_  getpix_ub_rgba_  RGBA, UBYTE
//   3      pix_f_l_      getpix_f_l_      LUMINANCE, FLOAT
//   4      pix_f_rgb_    getpix_f_rgb_    RGB, FLOAT
//   5      pix_f_rgba_   getpix_f_rgba_   RGBA, FLOAT
//
// Writers store the colour's stored components (LUMINANCE takes red alone);
// a byte is the integer part of v * 255 + 0.5, kept to its low 8 bits, a
// float the nearest float. Readers give a byte b as b / 255 and build the
// colour with the Color constructors (LUMINANCE: Color(v); RGB: alpha 1).
// Both fail with "Out Of Bound Exception" outside the image.
class ImageManipulator {
public:
    using PixelWriter = void (*)(const Image& image, int x, int y, const Color& c);
    using PixelReader = Color (*)(const Image& image, int x, int y);
    // Reads the stored values of a pixel into a colour that holds them as they
    // are, with no calibration: grey v gives (v, v, v, 1), RGB gives alpha 1.
    // A reader is this colour passed once through Color::set.
    using StoredReader = Color (*)(const Image& image, int x, int y);

    static const PixelWriter pix_[6];
    static const PixelReader getpix_[6];
    static const StoredReader getstored_[6];

    static void pix_ub_l_(const Image& image, int x, int y, const Color& c);
    static void pix_ub_rgb_(const Image& image, int x, int y, const Color& c);
    static void pix_ub_rgba_(const Image& image, int x, int y, const Color& c);
    static void pix_f_l_(const Image& image, int x, int y, const Color& c);
    static void pix_f_rgb_(const Image& image, int x, int y, const Color& c);
    static void pix_f_rgba_(const Image& image, int x, int y, const Color& c);

    static Color getpix_ub_l_(const Image& image, int x, int y);
    static Color getpix_ub_rgb_(const Image& image, int x, int y);
    static Color getpix_ub_rgba_(const Image& image, int x, int y);
    static Color getpix_f_l_(const Image& image, int x, int y);
    static Color getpix_f_rgb_(const Image& image, int x, int y);
    static Color getpix_f_rgba_(const Image& image, int x, int y);

    // The pair of an image without a buffer: every coordinate is out of bound.
    static void pix_none_(const Image& image, int x, int y, const Color& c);
    static Color getpix_none_(const Image& image, int x, int y);

    // The byte a writer stores for the component v.
    static unsigned char toByte(double v);

    // Throws "Out Of Bound Exception" unless (x, y) lies in the image.
    static void checkBounds(const Image& image, int x, int y);

private:
    template <int CHANNELS, typename T>
    struct Pixels;

    // The first element of pixel (x, y), bounds checked.
    template <typename T>
    static T* element(const Image& image, int x, int y, int channels);
};

}  // namespace Fovix

#endif
