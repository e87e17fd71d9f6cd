#ifndef FOVIX_SHADER_LAYER_H
#define FOVIX_SHADER_LAYER_H

// The framework's shader layer: the GL programs of one canvas, compiled,
// linked and kept in one place, and the GL calls that draw stimuli with them.
// Stimuli (Grating, Noise, DotField, ImageMask) describe what to draw in the
// plain structures below and hand them to the layer; none of them calls GL.
// The entry points of OpenGL 2.0 and later come from libepoxy, in
// ShaderLayer.cpp alone: this header names no GL type, so that sources using
// <GL/gl.h> can include it.
//
// A canvas makes its layer at the first stimulus it draws (ShaderLayer::of)
// and deletes it, programs and buffers with it, before its context goes
// (Canvas::release). Programs are GLSL 1.20, which Mesa (llvmpipe included)
// and the Windows drivers accept in the compatibility contexts both platform
// layers create; a canvas whose OpenGL is older than 2.0 is refused with "API
// ERROR" when its first stimulus is drawn. A program that fails to compile or
// link throws "SHADER ERROR" with the compiler's log.
//
// Every value a stimulus writes goes through one output step (the "level"
// code shared by all programs): the luminance the stimulus asks for, run
// through the calibration in force (none or hardware: the value itself;
// software gamma value: value^(1 / gamma); software table: the table,
// interpolated linearly), rounded to the nearest framebuffer level, halves
// up. Where the stimulus asks for its mean colour exactly, the level is
// exactly the one a rectangle of that colour gets. A later output stage (an
// offscreen float buffer with a final pass at flip, for more than 8 bits or a
// photodiode patch) is one more program of this layer run by Canvas::flip
// before the swap, with the same seam as FrameDisplay.

#include "Color.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Fovix {

class Canvas;

// The shape inside which a patch is drawn, in pixels of its own frame
// (centred on the patch centre).
struct PatchAperture {
    enum Shape { NONE = 0, CIRCLE = 1, RAISED_COSINE = 2, GAUSSIAN = 3 };
    Shape shape = NONE;
    double inner = 0;  // CIRCLE: radius; RAISED_COSINE: radius of the flat part; GAUSSIAN: sigma
    double outer = 0;  // RAISED_COSINE: radius where the edge reaches 0
};

// What every element of one patch draw shares.
struct PatchKind {
    enum Wave { SINE = 0, SQUARE = 1, NOISE = 2, FLAT = 3 };
    enum Blend { OVER = 0, ADD = 1 };
    Wave wave = SINE;
    Blend blend = OVER;
    PatchAperture aperture;     // at the reference size; elements scale it by size / referenceSize
    double referenceSize = 0;   // pixels
    double cyclesPerPixel = 0;  // SINE and SQUARE
    Color mean;                 // the mean colour (FLAT: the colour)
    // NOISE: the samples (-1 to 1), columns x rows, row 0 at the top, each
    // drawn as a check of checkSize x checkSize pixels, the top-left check at
    // the top-left corner of the patch. The layer keeps the samples of the
    // noise it drew last in one texture, and fills it again when
    // `noiseVersion` (a number no other set of samples has had) changes.
    const std::vector<float>* noise = nullptr;
    int noiseColumns = 0;
    int noiseRows = 0;
    double checkSize = 1;
    std::uint64_t noiseVersion = 0;
};

// One element: its centre and size in canvas pixels (pixel x's centre is at
// x), orientation and phase in radians, contrast.
struct PatchElement {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double orientation = 0;
    double phase = 0;
    double contrast = 0;
};

class ShaderLayer {
public:
    // The layer of this canvas, made (and its OpenGL checked) on first use.
    // The canvas must own a display ("NO DISPLAY" otherwise).
    static ShaderLayer& of(const Canvas& canvas);

    explicit ShaderLayer(const Canvas& canvas);
    ~ShaderLayer();  // deletes programs, buffers and textures; the context is current
    ShaderLayer(const ShaderLayer&) = delete;
    ShaderLayer& operator=(const ShaderLayer&) = delete;

    // The linked program of this name, compiled and linked at its first use
    // from these sources (GLSL without a #version line: the layer adds it and
    // the shared output code). "SHADER ERROR" with the log when they fail.
    unsigned int program(const std::string& name, const std::string& vertexSource,
                         const std::string& fragmentSource);

    // Draws n elements of one kind in one call; element(context, i, e) fills
    // in element i. The vertex data is built in storage the layer keeps, so
    // a batch of a size it has seen allocates nothing.
    using ElementSource = void (*)(const void* context, int i, PatchElement& e);
    void drawPatches(const PatchKind& kind, int n, ElementSource element, const void* context);
    void drawPatches(const PatchKind& kind, const PatchElement& one);

    // An image texture (its GL name and size) drawn at (left, top), one texel
    // per pixel, through an alpha mask: a shape centred on the image, or the
    // red (LUMINANCE, RGB) or alpha (RGBA) channel of a mask texture stretched
    // over the image. The mixing is GL's source-alpha blending.
    struct MaskedImage {
        unsigned int texture = 0;
        int width = 0, height = 0;        // the image
        int texWidth = 0, texHeight = 0;  // its texture (power-of-two padding)
        PatchAperture aperture;
        unsigned int maskTexture = 0;  // 0: the aperture is used
        int maskWidth = 0, maskHeight = 0, maskTexWidth = 0, maskTexHeight = 0;
        bool maskHasAlpha = false;
    };
    void drawMaskedImage(const MaskedImage& image, double left, double top);

    // Levels per channel of the canvas's colour buffer, less one (255 for 8 bits).
    double maxLevel() const { return levels; }

    // The level (0 to maxLevel) a device value of 0 to 1 is shown at: the
    // nearest, halves up, as a rectangle of that colour.
    double levelOf(double device) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    double levels = 255;
};

}  // namespace Fovix

#endif
