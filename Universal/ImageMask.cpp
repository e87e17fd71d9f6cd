/*
 * Draws an image through an alpha mask on a canvas. Construction checks the shape's parameter.
 * draw checks that every image it uses is quickened for that canvas. It then fills a
 * ShaderLayer::MaskedImage with the image texture and either a mask texture or an aperture
 * computed from the image size, and hands it to the layer.
 */
#include "ImageMask.h"

#include "APIImageProperties.h"
#include "Canvas.h"
#include "Display.h"
#include "Image.h"
#include "Internal/StimulusChecks.h"
#include "ShaderLayer.h"

#include <algorithm>
#include <cmath>

namespace Fovix {

using namespace StimulusChecks;

// CIRCLE takes no parameter. Only RAISED_COSINE's edge and GAUSSIAN's sigma are checked here, in
// the Extent's own units, before any canvas is known.
ImageMask::ImageMask(Shape s, Extent p) : shape(s), parameter(p) {
    if (s != CIRCLE && s != RAISED_COSINE && s != GAUSSIAN)
        refuse(typeid(ImageMask), "the mask must be CIRCLE, RAISED_COSINE, GAUSSIAN or an Image.");
    if (s == RAISED_COSINE)
        notNegative(typeid(ImageMask), p.value(), "edge");
    if (s == GAUSSIAN)
        aboveZero(typeid(ImageMask), p.value(), "sigma");
}

// Keeps only a pointer to the mask image; its textures are looked up at each draw.
ImageMask::ImageMask(const Image& m) : mask(&m) {}

void ImageMask::draw(const Image& image, double left, double top) const {
    draw(Display::canvas(), image, left, top);
}

void ImageMask::draw(const Canvas& canvas, const Image& image, double left, double top) const {
    finite(typeid(*this), left, "left");
    finite(typeid(*this), top, "top");
    ShaderLayer& layer = ShaderLayer::of(canvas);
    // Refuses an image that is not quickened, has no api properties, or whose texture belongs to a
    // context that is not current.
    const auto texture = [this](const Image& i, const char* which) -> const APIImageProperties& {
        if (!i.quickened || !i.api || !i.api->ownContextIsCurrent())
            refuse(typeid(*this), std::string(which) + " must be quickened (Image::quicken) for this canvas.");
        return *i.api;
    };
    const APIImageProperties& picture = texture(image, "the image");
    ShaderLayer::MaskedImage m;
    m.texture = picture.getTexIndex();
    m.width = static_cast<int>(image.getWidth());
    m.height = static_cast<int>(image.getHeight());
    m.texWidth = picture.getTexWidth();
    m.texHeight = picture.getTexHeight();
    if (mask) {
        const APIImageProperties& alpha = texture(*mask, "the mask image");
        m.maskTexture = alpha.getTexIndex();
        m.maskWidth = static_cast<int>(mask->getWidth());
        m.maskHeight = static_cast<int>(mask->getHeight());
        m.maskTexWidth = alpha.getTexWidth();
        m.maskTexHeight = alpha.getTexHeight();
        m.maskHasAlpha = mask->getPixelComponents() == Image::RGBA;
    } else {
        // The disc is inscribed in the image's shorter side: a 200 x 100 image gives radius 50.
        const double radius = std::min(m.width, m.height) / 2.0;
        if (shape == CIRCLE) {
            m.aperture.shape = PatchAperture::CIRCLE;
            m.aperture.inner = radius;
        } else if (shape == RAISED_COSINE) {
            const double edge = pixels(typeid(*this), parameter, canvas, "edge", true);
            m.aperture.shape = edge > 0 ? PatchAperture::RAISED_COSINE : PatchAperture::CIRCLE;
            // The fade runs from radius - edge out to radius: radius 50 with edge 20 fades from 30
            // to 50, and an edge of 80 is clamped to start at 0. An edge of 0 draws a plain
            // circle.
            m.aperture.inner = edge > 0 ? std::max(radius - edge, 0.0) : radius;
            m.aperture.outer = radius;
        } else {
            m.aperture.shape = PatchAperture::GAUSSIAN;
            // The Gaussian's sigma, converted to canvas pixels, goes in the aperture's inner
            // field.
            m.aperture.inner = pixels(typeid(*this), parameter, canvas, "sigma");
        }
    }
    layer.drawMaskedImage(m, left, top);
}

}  // namespace Fovix
