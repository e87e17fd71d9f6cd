#ifndef FOVIX_IMAGE_MASK_H
#define FOVIX_IMAGE_MASK_H

#include "Extent.h"

namespace Fovix {

class Canvas;
class Image;

// An alpha mask through which an Image is drawn: a circle, a circle with a
// raised-cosine edge, a Gaussian, or the pixels of another Image.
//
//   Image face("%APP%face.png");
//   face.quicken(true);                                   // drawn from its texture
//   ImageMask soft(ImageMask::RAISED_COSINE, 20);         // a 20-pixel soft edge
//   soft.draw(canvas, face, 100, 100);                    // top-left pixel at (100, 100)
//
//   Image window(256, 256, Image::LUMINANCE, Image::UBYTE);
//   window.oval(Rectangle(0, 0, 255, 255), Color::white);  // white: shown, black: hidden
//   window.quicken(true);
//   ImageMask(window).draw(canvas, face, 100, 100);
//
// The image is drawn one pixel per texel, its top-left pixel at (left, top),
// ignoring the model-view matrix like a plain drawImage, and mixed with what
// is beneath by alpha (source-alpha blending): alpha is the image's own
// alpha times the mask's. Shapes are centred on the image: CIRCLE is the disc
// inscribed in it (alpha 1 inside, 0 outside), RAISED_COSINE that disc with
// its outer `parameter` pixels fading by half a cosine period, GAUSSIAN
// exp(-r^2 / (2 parameter^2)) with `parameter` the sigma. An Image mask gives
// its alpha channel (RGBA) or its grey level (red channel) per pixel,
// stretched over the image when the sizes differ; it must stay alive and
// quickened while it is used.
//
// The mixing is of the stored (device) values, as GL blends them: under
// software calibration a mixed pixel is not the luminance mix (calibrate in
// hardware, or let the edge fall on a background of the image's own level).
//
// Both images must be quickened for the canvas they are drawn on ("ARGUMENT
// ERROR" otherwise). Parameters not finite or not above zero (an edge may be
// zero) are refused with "ARGUMENT ERROR".
class ImageMask {
public:
    enum Shape { CIRCLE = 1, RAISED_COSINE = 2, GAUSSIAN = 3 };

    explicit ImageMask(Shape shape, Extent parameter = 0);
    explicit ImageMask(const Image& mask);

    // On the default canvas, or on `canvas`.
    void draw(const Image& image, double left, double top) const;
    void draw(const Canvas& canvas, const Image& image, double left, double top) const;

private:
    Shape shape = CIRCLE;
    Extent parameter = 0;
    const Image* mask = nullptr;
};

}  // namespace Fovix

#endif
