#include "Image.h"

#include "APIImageProperties.h"

namespace Fovix {

void Image::quicken(bool on) {
    if (!on) {
        if (quickened && api)
            api->deleteTexture();
        quickened = false;
        return;
    }
    getBitmapPtr();  // "Memory Error" without a buffer
    api->upload(*this);
    quickened = true;
    api->warmUp(*this);
}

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

} // namespace Fovix
