/*
 * Puts an image on screen: quicken uploads its buffer to a texture or frees it, and draw and
 * display hand it to Display::drawImage, at targetArea's top-left corner unless a position is
 * given.
 */
#include "Image.h"

#include "APIImageProperties.h"
#include "Display.h"

namespace Fovix {

void Image::quicken(bool on) {
    if (!on) {
        if (quickened && api)
            api->deleteTexture();
        quickened = false;
        return;
    }
    // Checks the buffer first so that nothing is uploaded and quickened stays false when the image
    // has none.
    getBitmapPtr();  // "Memory Error" without a buffer
    api->upload(*this);
    quickened = true;
    api->warmUp(*this);
}

// Draws at the top-left corner of targetArea, as moved by centering and shift.
void Image::draw() const { Display::drawImage(*this, targetArea.left, targetArea.top); }

void Image::display() const { draw(); }

void Image::draw(double x, double y) const { Display::drawImage(*this, x, y); }

void Image::display(double x, double y) const { draw(x, y); }

Image& Image::centering() {
    targetArea.centering();
    return *this;
}

Image& Image::centering(double x, double y) {
    targetArea.centering(x, y);
    return *this;
}

Image& Image::shift(double dx, double dy) {
    targetArea.shift(dx, dy);
    return *this;
}

}  // namespace Fovix
