// Images on the canvas: drawing by pixel copy or as a textured quad, and
// reading the back buffer back into an image.
#include "Canvas.h"

#include "APIImageProperties.h"
#include "Image.h"

#include <GL/gl.h>

#include <algorithm>

namespace Fovix {

namespace {

// Truncation toward zero into the unsigned range the pixel transfers take;
// negative values (and NaN) become 0.
GLint transferNumber(double v) {
    if (!(v > 0))
        return 0;
    return v < 2147483647.0 ? static_cast<GLint>(v) : 2147483647;
}

// The image buffer's rows are padded to 4 bytes; nothing is skipped.
void setImageRowLayout(GLenum alignment, GLenum rowLength, GLenum skipRows, GLenum skipPixels) {
    glPixelStorei(alignment, 4);
    glPixelStorei(rowLength, 0);
    glPixelStorei(skipRows, 0);
    glPixelStorei(skipPixels, 0);
}

}  // namespace

void Canvas::drawImage(const Image& image) const { drawImage(image, image.targetArea.left, image.targetArea.top); }

void Canvas::drawImage(const Image& image, double left, double top) const {
    useContext();
    if (image.quickened) {
        image.api->drawTexture(image, left, top, image.targetArea.getWidth(), image.targetArea.getHeight());
        return;
    }
    const void* pixels = image.getBitmapPtr();  // "Memory Error" without a buffer
    const GLenum format = APIImageProperties::PixCompGL_[image.pixcomp];
    const GLenum type = APIImageProperties::PixPrecGL_[image.pixprec];

    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    setImageRowLayout(GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS);
    // Pixel rows go upwards from the raster position, the bottom-left corner.
    glRasterPos2d(left, top + image.height - 0.385);
    if (image.pixcomp == Image::RGBA) {
        glPushAttrib(0xFFFFF);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawPixels(image.width, image.height, format, type, pixels);
        glDisable(GL_BLEND);
        glPopAttrib();
    } else {
        glDrawPixels(image.width, image.height, format, type, pixels);
    }
    glPopClientAttrib();
}

void Canvas::to(Image& image, const Rectangle& source) const {
    useContext();
    Rectangle r = source;
    if (!image.haveBitmap)
        image.set(source, Image::RGB, Image::UBYTE);
    const GLint sourceWidth = transferNumber(source.getWidth());
    const GLint sourceHeight = transferNumber(source.getHeight());
    const GLint imageWidth = image.width, imageHeight = image.height;
    if (sourceWidth != imageWidth || sourceHeight != imageHeight) {
        r.resize(std::min(sourceWidth, imageWidth), std::min(sourceHeight, imageHeight));
        r.centering(source);
    }
    const GLint readWidth = transferNumber(r.getWidth());
    const GLint readHeight = transferNumber(r.getHeight());

    // A region smaller than the image lands centred in it, row for row.
    const GLint skipPixels = (imageWidth - readWidth) / 2;
    const GLint skipRows = imageHeight - readHeight - (imageHeight - readHeight) / 2;

    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    setImageRowLayout(GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS);
    glPixelStorei(GL_PACK_ROW_LENGTH, imageWidth);
    glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
    glReadBuffer(GL_BACK);
    glReadPixels(transferNumber(r.left), transferNumber(height - r.bottom - 1), readWidth, readHeight,
                 APIImageProperties::PixCompGL_[image.pixcomp], APIImageProperties::PixPrecGL_[image.pixprec],
                 image.getBitmapPtr());
    glPopClientAttrib();
}

}  // namespace Fovix
