#ifndef FOVIX_API_IMAGE_PROPERTIES_H
#define FOVIX_API_IMAGE_PROPERTIES_H

#include "PlatformGL.h"

#include <cstdint>

namespace Fovix {

class Image;

// An image's texture handle, the same on every platform (the context questions
// it asks are in PlatformGL.h).
//
// The texture is an ordinary GL_TEXTURE_2D with nearest-texel filtering. Where
// the context takes textures of any size (GLX with OpenGL 2.0 or
// ARB_texture_non_power_of_two) it has the image's own size; otherwise (WGL's
// OpenGL 1.1, older GLX contexts) its sides are the next powers of two, at
// least 2, and the image fills its top rows from the left. The textured quad
// samples only the image's part, so the picture keeps its own size and the
// padding, which is cleared, never shows. The image's bytes are uploaded as
// they are (calibration is not applied a second time).
//
// A texture lives in the GL context that was current when it was made. It is
// deleted only while that same context is current. When the canvas platform
// layer destroys a context it calls contextDestroyed(), and every texture of
// that context is forgotten (it went with the context): a later release never
// deletes a texture of a newer context that happens to have the same address.
class APIImageProperties {
public:
    // OpenGL formats and types by Image::PixelComponentsCnt and
    // Image::PixelComponentsPrecision.
    static const GLenum PixCompGL_[3];
    static const GLenum PixPrecGL_[2];

    APIImageProperties() = default;
    ~APIImageProperties();
    APIImageProperties(const APIImageProperties&) = delete;
    APIImageProperties& operator=(const APIImageProperties&) = delete;

    // Called after creation and before destruction by the image; nothing to do.
    void attach() {}
    void detach() {}
    // The texture name; meaningful while the image is quickened.
    std::uint32_t getTexIndex() const { return texIndex; }
    // Text is not drawn into images.
    void drawText(int x, int y, const char* text, int length);

    // Makes the texture from the image's buffer in the current context, or
    // refills the existing one when it belongs to that context and has the
    // image's size. Throws "API ERROR" when no OpenGL context is current.
    void upload(const Image& image);
    // Deletes the texture (see the class comment).
    void deleteTexture();
    // One white quad with the texture, its corners (left, top) and
    // (left + w, top + h), under the current model-view matrix. Throws "API
    // ERROR" when the texture does not belong to the current context.
    void drawTexture(const Image& image, double left, double top, double w, double h) const;
    // Draws the texture once into an auxiliary buffer (the second, where the
    // pixel format has two), so that the first real draw does not pay for its
    // preparation.
    void warmUp(const Image& image) const;

    // Whether a context of this version and extension list takes textures of
    // any size.
    static bool supportsNonPowerOfTwo(const char* version, const char* extensions);
    // The smallest power of two that is at least n, and at least 2.
    static int powerOfTwoAtLeast(int n);
    // To be called just before a GL context is destroyed.
    static void contextDestroyed(const void* context);
    int getTexWidth() const { return texWidth; }
    int getTexHeight() const { return texHeight; }
    // Whether there is a texture and it belongs to the current context.
    bool ownContextIsCurrent() const;

private:
    void define(const Image& image);
    void fill(const Image& image) const;
    void texturedQuad(const Image& image, double left, double top, double w, double h) const;
    void forgetTexture();

    // Every handle that holds a texture, linked through prev and next, so
    // that contextDestroyed() can find the textures of a context.
    static APIImageProperties* textured_;
    APIImageProperties* prev = nullptr;
    APIImageProperties* next = nullptr;

    std::uint32_t texIndex = 0;
    std::int32_t texWidth = 0;
    std::int32_t texHeight = 0;
    std::int32_t imageWidth = 0;  // the image size the texture was made for
    std::int32_t imageHeight = 0;
    bool haveTexture = false;
    void* context = nullptr;  // the context the texture lives in
};

}  // namespace Fovix

#endif
