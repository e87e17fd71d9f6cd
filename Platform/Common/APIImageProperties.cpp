/*
 * Keeps one image's OpenGL texture: upload makes it with define or refills it with fill,
 * drawTexture and warmUp draw it through texturedQuad, and deleteTexture releases it. Each handle
 * holding a texture sits in the static doubly linked list headed by textured_, so contextDestroyed
 * can forget a dying context's textures without any GL call. A texture is tied to the context
 * current when define ran, and deleting or drawing first checks ownContextIsCurrent. Upload saves
 * and restores texture and pixel-store state around its work.
 */
#include "APIImageProperties.h"

#include "Exception.h"
#include "Image.h"

#include <cstdlib>
#include <typeinfo>
#include <vector>

namespace Fovix {

// Indexed by image.getPixelComponents() and getPrecision(), so each entry's position follows those
// values.
const GLenum APIImageProperties::PixCompGL_[3] = {GL_LUMINANCE, GL_RGB, GL_RGBA};
const GLenum APIImageProperties::PixPrecGL_[2] = {GL_UNSIGNED_BYTE, GL_FLOAT};

APIImageProperties* APIImageProperties::textured_ = nullptr;

APIImageProperties::~APIImageProperties() { deleteTexture(); }

void APIImageProperties::contextDestroyed(const void* context) {
    for (APIImageProperties* p = textured_; p;) {
        // The next link is read first because forgetTexture unlinks p and clears its prev and
        // next.
        APIImageProperties* following = p->next;
        if (p->context == context)
            p->forgetTexture();
        p = following;
    }
}

void APIImageProperties::forgetTexture() {
    if (haveTexture) {
        (prev ? prev->next : textured_) = next;
        if (next)
            next->prev = prev;
        prev = next = nullptr;
    }
    haveTexture = false;
    texIndex = 0;
    context = nullptr;
}

void APIImageProperties::drawText(int, int, const char*, int) {}

bool APIImageProperties::supportsNonPowerOfTwo(const char* version, const char* extensions) {
    // atoi reads the leading major number, so "2.1" gives 2.
    return (version && std::atoi(version) >= 2) || listsExtension(extensions, "GL_ARB_texture_non_power_of_two");
}

int APIImageProperties::powerOfTwoAtLeast(int n) {
    int side = 2;
    // Doubling stops at 2^30 so side cannot overflow; n = 100 gives 128, and n = 1 still gives 2.
    while (side < n && side < (1 << 30))
        side <<= 1;
    return side;
}

bool APIImageProperties::ownContextIsCurrent() const { return haveTexture && context == currentGLContext(); }

void APIImageProperties::upload(const Image& image) {
    void* current = currentGLContext();
    if (!current)
        throw Exception(typeid(*this), "API ERROR", "An image can be quickened only while a canvas is set up.");
    glPushAttrib(GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // The image's rows are padded to 4 bytes; nothing else is skipped.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    const bool sameSize = imageWidth == static_cast<int>(image.getWidth()) &&
                          imageHeight == static_cast<int>(image.getHeight());
    // Only a texture of the current context with the image's exact size is refilled in place;
    // anything else is defined anew.
    if (haveTexture && context == current && sameSize) {
        glBindTexture(GL_TEXTURE_2D, texIndex);
        fill(image);
    } else {
        // A texture of a context that is no longer current is not ours to delete.
        deleteTexture();
        define(image);
        context = current;
    }
    glPopClientAttrib();
    glPopAttrib();
}

void APIImageProperties::define(const Image& image) {
    imageWidth = static_cast<int>(image.getWidth());
    imageHeight = static_cast<int>(image.getHeight());
    // On a power-of-two context a 300 x 200 image gets a 512 x 256 texture.
    const bool anySize = currentContextTakesAnyTextureSize();
    texWidth = anySize ? imageWidth : powerOfTwoAtLeast(imageWidth);
    texHeight = anySize ? imageHeight : powerOfTwoAtLeast(imageHeight);

    GLuint name = 0;
    glGenTextures(1, &name);
    texIndex = name;
    haveTexture = true;
    // Pushed onto the list head so contextDestroyed can find it.
    next = textured_;
    if (next)
        next->prev = this;
    textured_ = this;
    glBindTexture(GL_TEXTURE_2D, texIndex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
#ifdef GL_CLAMP_TO_EDGE  // OpenGL 1.1 (Windows' header) has no edge clamp
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
#endif
    // The component count from Image::PixCompSize_ is passed as the internal format.
    const GLint channels = Image::PixCompSize_[image.getPixelComponents()];
    const GLenum format = PixCompGL_[image.getPixelComponents()];
    const GLenum type = PixPrecGL_[image.getPrecision()];
    if (anySize) {
        glTexImage2D(GL_TEXTURE_2D, 0, channels, imageWidth, imageHeight, 0, format, type, image.getBitmapPtr());
        return;
    }
    // A larger texture is made cleared (transparent black), then the image goes into its top rows.
    const size_t channelBytes = image.getPrecision() == Image::FLOAT ? sizeof(float) : 1;
    // Rows are rounded up to 4 bytes to match the unpack alignment set in upload: two RGB byte
    // texels take 6 bytes, padded to 8.
    const size_t rowBytes = (static_cast<size_t>(texWidth) * channels * channelBytes + 3) / 4 * 4;
    const std::vector<unsigned char> cleared(rowBytes * static_cast<size_t>(texHeight), 0);
    glTexImage2D(GL_TEXTURE_2D, 0, channels, texWidth, texHeight, 0, format, type, cleared.data());
    fill(image);
}

// Texture row 0 is stored row 0, the bottom image row; in a larger texture the
// image takes the top rows, so its top row is the texture's top row.
void APIImageProperties::fill(const Image& image) const {
    // The texture must already be bound. With 200 image rows in 256 texture rows the image starts
    // at row 56.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, texHeight - imageHeight, imageWidth, imageHeight,
                    PixCompGL_[image.getPixelComponents()], PixPrecGL_[image.getPrecision()],
                    image.getBitmapPtr());
}

void APIImageProperties::deleteTexture() {
    // The name is freed only in its own context; otherwise it is just forgotten.
    if (ownContextIsCurrent()) {
        const GLuint name = texIndex;
        glDeleteTextures(1, &name);
    }
    forgetTexture();
}

void APIImageProperties::texturedQuad(const Image& image, double left, double top, double w, double h) const {
    // Texture coordinates of the image's edges: 300 of 512 columns give right 0.586, and 200 of
    // 256 rows give bottom 56 / 256 = 0.21875, so the padding is never sampled.
    const double right = static_cast<double>(image.getWidth()) / texWidth;
    const double bottom = static_cast<double>(texHeight - image.getHeight()) / texHeight;
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texIndex);
    glBegin(GL_QUADS);
    glTexCoord2d(0, 1);
    glVertex2d(left, top);
    glTexCoord2d(right, 1);
    glVertex2d(left + w, top);
    glTexCoord2d(right, bottom);
    glVertex2d(left + w, top + h);
    glTexCoord2d(0, bottom);
    glVertex2d(left, top + h);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void APIImageProperties::drawTexture(const Image& image, double left, double top, double w, double h) const {
    if (!ownContextIsCurrent())
        throw Exception(typeid(*this), "API ERROR",
                        "The image was quickened for another canvas; quicken it again.");
    texturedQuad(image, left, top, w, h);
}

void APIImageProperties::warmUp(const Image& image) const {
    GLint auxBuffers = 0;
    glGetIntegerv(GL_AUX_BUFFERS, &auxBuffers);
    // Without an auxiliary buffer there is nowhere to draw unseen, so nothing is done.
    if (auxBuffers < 1 || !ownContextIsCurrent())
        return;
    const Rectangle& target = image.getTargetArea();
    glDrawBuffer(auxBuffers >= 2 ? GL_AUX1 : GL_AUX0);
    // The target's right and bottom are inclusive, hence the +1: left 0 and right 99 give width
    // 100.
    texturedQuad(image, target.left, target.top, target.right + 1 - target.left, target.bottom + 1 - target.top);
    glDrawBuffer(GL_BACK);
}

}  // namespace Fovix
