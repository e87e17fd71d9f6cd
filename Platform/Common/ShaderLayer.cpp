// The shader layer: every GL call of the stimuli. libepoxy gives the entry
// points of OpenGL 2.0 and later; <epoxy/gl.h> stands in for <GL/gl.h> here.
// On Windows libepoxy is linked statically and keeps one set of entry points,
// resolved in the first context that calls them: the canvases' contexts all
// come from the one driver of the display. (Its per-thread tables, which
// epoxy_handle_external_wglMakeCurrent switches to, need its DLL entry point,
// so the layer never calls it.)
#include <epoxy/gl.h>

#include "ShaderLayer.h"

#include "Canvas.h"
#include "Exception.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <typeinfo>

namespace Fovix {

namespace {

// Used to build angular frequency and to wrap phases; the GLSL strings spell out their own
// constants.
constexpr double kPi = 3.14159265358979323846;

// The output step every program shares: the deviation a stimulus asks for
// (q: its luminance over the mean, less one) becomes a framebuffer level
// through the calibration in force. Levels count from the mean's own device
// level (u_offset: that level unrounded, plus 0.5, so that floor() rounds to
// the nearest level, halves up, and lands on the mean's rounded level where
// q is 0).
const char* const kOutputCode = R"(
uniform vec3 u_meanLinear;
uniform vec3 u_meanDevice;
uniform vec3 u_offset;
uniform float u_maxLevel;
uniform float u_alpha;
#if CALIBRATION == 1
uniform vec3 u_inverseGamma;
#elif CALIBRATION == 2
uniform sampler2D u_table;
#endif

// GREY: the three channels are one (a grey mean, and a calibration the same
// for each), so the level is computed once.
#if GREY
#define LEVELS float
#define CHANNELS(v) (v).r
#else
#define LEVELS vec3
#define CHANNELS(v) (v)
#endif

LEVELS deviation(float q) {
#if CALIBRATION == 0
    return CHANNELS(u_meanLinear) * (q * u_maxLevel);
#elif CALIBRATION == 1
    if (q == 0.0)
        return LEVELS(0.0);
    return CHANNELS(u_meanDevice) * u_maxLevel * (pow(LEVELS(max(1.0 + q, 0.0)), CHANNELS(u_inverseGamma)) - 1.0);
#else
    if (q == 0.0)
        return LEVELS(0.0);
    vec3 x = clamp(u_meanLinear * (1.0 + q), 0.0, 1.0) * (255.0 / 256.0) + 0.5 / 256.0;
#if GREY
    float device = texture2D(u_table, vec2(x.r, 0.5)).r;
#else
    vec3 device = vec3(texture2D(u_table, vec2(x.r, 0.5)).r, texture2D(u_table, vec2(x.g, 0.5)).g,
                       texture2D(u_table, vec2(x.b, 0.5)).b);
#endif
    return (device - CHANNELS(u_meanDevice)) * u_maxLevel;
#endif
}

vec4 shown(float q) {
#if PASS == 0
    LEVELS level = clamp(floor(CHANNELS(u_offset) + deviation(q)), 0.0, u_maxLevel) / u_maxLevel;
    return vec4(vec3(level), u_alpha);
#elif PASS == 1
    return vec4(vec3(max(floor(deviation(q) + 0.5), 0.0) / u_maxLevel), 0.0);
#elif PASS == 2
    return vec4(vec3(max(-floor(deviation(q) + 0.5), 0.0) / u_maxLevel), 0.0);
#else
    LEVELS below = floor(CHANNELS(gl_LastFragData[0].rgb) * u_maxLevel + 0.5);
    LEVELS level = clamp(below + floor(deviation(q) + 0.5), 0.0, u_maxLevel) / u_maxLevel;
    return vec4(vec3(level), 1.0);
#endif
}

// sin(x) to within 4e-6: x reduced to a fraction of a turn in [-1/4, 1/4]
// (sin(pi - a) = sin(a)), then the Taylor polynomial of degree 9.
float sine(float x) {
    float t = x * 0.15915494309189535;
    t -= floor(t + 0.5);
    t = abs(t) > 0.25 ? sign(t) * 0.5 - t : t;
    float a = t * 6.283185307179586;
    float a2 = a * a;
    return a * (1.0 + a2 * (-1.0 / 6.0 + a2 * (1.0 / 120.0 + a2 * (-1.0 / 5040.0 + a2 * (1.0 / 362880.0)))));
}
)";

// Patches: one quad per element. Positions are canvas pixels, pixel x's
// centre at x; a_local is the vertex's offset from the element's centre.
const char* const kPatchVertex = R"(
attribute vec2 a_position;
attribute vec2 a_local;
attribute vec4 a_wave;    // (kx, ky) radians per pixel, phase, contrast
attribute vec2 a_shape;   // the element's aperture: see PatchAperture
uniform vec2 u_toClip;
uniform vec2 u_noiseHalf;
uniform vec2 u_noiseScale;
varying float v_phase;
varying float v_contrast;
varying vec2 v_local;
varying vec2 v_shape;
varying vec2 v_noise;

void main() {
    gl_Position = vec4((a_position.x + 0.5) * u_toClip.x - 1.0, 1.0 - (a_position.y + 0.5) * u_toClip.y, 0.0, 1.0);
    v_phase = dot(a_wave.xy, a_local) + a_wave.z;
    v_contrast = a_wave.w;
#if APERTURE == 3
    v_local = a_local * a_shape.x;
#else
    v_local = a_local;
#endif
    v_shape = a_shape;
    v_noise = (a_local + u_noiseHalf) * u_noiseScale;
}
)";

// The fragment shader cuts the element to its aperture and multiplies contrast, envelope and wave
// into the deviation q that shown() turns into a level. For GAUSSIAN, v_local arrives already
// multiplied by shape0, so exp2(-|v|^2) equals exp(-r^2 / (2 sigma^2)). The noise sample is mapped
// back from 0..1 to -1..1.
const char* const kPatchFragment = R"(
varying float v_phase;
varying float v_contrast;
varying vec2 v_local;
varying vec2 v_shape;
varying vec2 v_noise;
#if WAVE == 2
uniform sampler2D u_noise;
#endif

void main() {
#if APERTURE == 1
    if (dot(v_local, v_local) > v_shape.x * v_shape.x)
        discard;
    float envelope = 1.0;
#elif APERTURE == 2
    float r = length(v_local);
    if (r > v_shape.y)
        discard;
    float envelope = r <= v_shape.x ? 1.0 : 0.5 + 0.5 * cos(3.14159265358979 * (r - v_shape.x) / (v_shape.y - v_shape.x));
#elif APERTURE == 3
    float envelope = exp2(-dot(v_local, v_local));
#else
    float envelope = 1.0;
#endif
#if WAVE == 0
    float w = sine(v_phase);
#elif WAVE == 1
    float w = sign(sine(v_phase));
#elif WAVE == 2
    float w = 2.0 * texture2D(u_noise, v_noise).r - 1.0;
#else
    float w = 0.0;
#endif
    gl_FragColor = shown(v_contrast * envelope * w);
}
)";

// An image through an alpha mask: one quad, one texel per pixel.
const char* const kMaskVertex = R"(
attribute vec2 a_position;
attribute vec2 a_local;
uniform vec2 u_toClip;
uniform vec2 u_half;        // half the image's size
uniform vec2 u_texScale;    // image pixels to texture coordinates
uniform vec2 u_maskScale;   // the same for the mask's texture
varying vec2 v_local;
varying vec2 v_tex;
varying vec2 v_mask;

void main() {
    gl_Position = vec4((a_position.x + 0.5) * u_toClip.x - 1.0, 1.0 - (a_position.y + 0.5) * u_toClip.y, 0.0, 1.0);
    v_local = a_local;
    vec2 fromTop = a_local + u_half;
    v_tex = vec2(fromTop.x * u_texScale.x, 1.0 - fromTop.y * u_texScale.y);
    v_mask = vec2(fromTop.x * u_maskScale.x, 1.0 - fromTop.y * u_maskScale.y);
}
)";

// The image's own alpha is multiplied by the aperture's or the mask's alpha, and GL's source-alpha
// blending then mixes the result. The colour is not run through any calibration. u_shape arrives
// in the same form drawPatches uses, with the Gaussian's sigma already inverted.
const char* const kMaskFragment = R"(
uniform sampler2D u_image;
uniform sampler2D u_mask;
uniform vec2 u_shape;
uniform float u_maskAlpha;  // 1: the mask's alpha, 0: its red channel
varying vec2 v_local;
varying vec2 v_tex;
varying vec2 v_mask;

void main() {
    vec4 colour = texture2D(u_image, v_tex);
#if APERTURE == 1
    float alpha = dot(v_local, v_local) <= u_shape.x * u_shape.x ? 1.0 : 0.0;
#elif APERTURE == 2
    float r = length(v_local);
    float alpha = r <= u_shape.x ? 1.0 : r >= u_shape.y ? 0.0
                : 0.5 + 0.5 * cos(3.14159265358979 * (r - u_shape.x) / (u_shape.y - u_shape.x));
#elif APERTURE == 3
    float alpha = exp2(-dot(v_local, v_local) * u_shape.x * u_shape.x);
#elif APERTURE == 4
    vec4 m = texture2D(u_mask, v_mask);
    float alpha = mix(m.r, m.a, u_maskAlpha);
#else
    float alpha = 1.0;
#endif
    gl_FragColor = vec4(colour.rgb, colour.a * alpha);
}
)";

// Locations bound by program() before every link, so each program reads the same slots that
// streamVertices fills and SavedState disables.
enum Attribute : GLuint { POSITION = 0, LOCAL = 1, WAVE = 2, SHAPE = 3 };
// Ten floats per vertex: position 2, local offset 2, wave 4, shape 2, in that order. This must
// match both the layout in streamVertices and the six values writeQuad appends.
constexpr int kFloatsPerVertex = 10;

// The four corners of a w x h element centred on (x, y): position, offset
// from the centre, then the element's own six values. Returns the end.
float* writeQuad(float* v, double x, double y, double w, double h, const float (&own)[6]) {
    // Corners go round the quad (top-left, top-right, bottom-right, bottom-left). That suits both
    // the triangle fan in drawMaskedImage and the (0,1,2),(0,2,3) index pattern. For example, w =
    // 10 at x = 100 puts the corners at x 95 and 105.
    for (int corner = 0; corner < 4; ++corner) {
        const double lx = (corner == 1 || corner == 2 ? 0.5 : -0.5) * w;
        const double ly = (corner >= 2 ? 0.5 : -0.5) * h;
        const float head[4] = {static_cast<float>(x + lx), static_cast<float>(y + ly), static_cast<float>(lx),
                               static_cast<float>(ly)};
        // head, then the element's six values: ten floats per corner, forty per quad.
        v = std::copy(head, head + 4, v);
        v = std::copy(own, own + 6, v);
    }
    return v;
}

// A texture of the layer's own, clamped at its edges.
GLuint newTexture(GLint filter) {
    // Starts from zero, so a caller can use 0 as "not made yet".
    GLuint name = 0;
    glGenTextures(1, &name);
    // Left bound on the active unit; callers depend on that to upload right after.
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
}

// Streams the vertices into `buffer` and points the attributes at them.
void streamVertices(GLuint buffer, const std::vector<float>& vertices) {
    // GL_STREAM_DRAW with fresh data each draw; the buffer stays bound to GL_ARRAY_BUFFER, and
    // SavedState unbinds it.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STREAM_DRAW);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    // Float offsets 0, 2, 4, 8 with a stride of 40 bytes. The counts sum to kFloatsPerVertex.
    const std::pair<GLuint, int> layout[4] = {{POSITION, 2}, {LOCAL, 2}, {WAVE, 4}, {SHAPE, 2}};
    size_t offset = 0;
    for (const auto& a : layout) {
        glEnableVertexAttribArray(a.first);
        glVertexAttribPointer(a.first, a.second, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset * sizeof(float)));
        offset += static_cast<size_t>(a.second);
    }
}

// Reads a shader's or program's log. When the reported length is 0, the one-byte buffer receives
// nothing and the result is empty.
std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    (isProgram ? glGetProgramiv : glGetShaderiv)(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, &log[0]);
    else
        glGetShaderInfoLog(object, length, nullptr, &log[0]);
    // Cuts at the first NUL so the terminator the driver writes isn't kept. Trailing newlines and
    // spaces are then trimmed so the log ends the exception's message cleanly.
    log.resize(std::strlen(log.c_str()));
    while (!log.empty() && (log.back() == '\n' || log.back() == ' '))
        log.pop_back();
    return log;
}

// Marked noreturn so compile() and program() need no return after it. The message reads, for
// example: The shader program "patch w0 a1 c0 p0 g1" failed to link: <log>.
[[noreturn]] void refuse(const std::string& name, const char* stage, const std::string& log) {
    throw Exception(typeid(ShaderLayer), "SHADER ERROR",
                    "The shader program \"" + name + "\" failed to " + stage + ": " + log);
}

// Compiles one stage and returns its name. On failure the log is read before the shader is
// deleted, because it goes with the shader.
GLuint compile(const std::string& name, GLenum type, const std::string& source) {
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        const std::string log = infoLog(shader, false);
        glDeleteShader(shader);
        refuse(name, type == GL_VERTEX_SHADER ? "compile (vertex shader)" : "compile (fragment shader)", log);
    }
    return shader;
}

// The GL state a stimulus draw changes, put back when it ends.
class SavedState {
public:
    // The pushed bits save enable flags, blend settings and texture bindings. Starting on unit 0
    // lets the draws bind their main texture without selecting a unit.
    SavedState() {
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
        glActiveTexture(GL_TEXTURE0);
    }
    // Program, buffers and attribute arrays are not covered by glPushAttrib, so they are reset by
    // hand to zero or disabled (not to their earlier values) before the pop.
    ~SavedState() {
        for (GLuint a : {POSITION, LOCAL, WAVE, SHAPE})
            glDisableVertexAttribArray(a);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glUseProgram(0);
        glActiveTexture(GL_TEXTURE0);
        glPopAttrib();
    }
    // Copying would pop the attribute stack twice.
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;
};

}  // namespace

// Everything the layer keeps between draws on its canvas's context. Vectors keep their capacity,
// so repeated batches of a size already seen reallocate nothing.
struct ShaderLayer::Impl {
    const Canvas& canvas;
    // Every program the layer has linked, by name; the destructor deletes through this map alone.
    std::map<std::string, GLuint> programs;
    // A value of 0 (the default operator[] inserts) means the program is not built yet. Each entry
    // is also in programs under its name.
    std::map<int, GLuint> patchPrograms;  // by patchKey, so that a draw builds no name
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    // Quads the index buffer already covers; it only grows.
    int indexedQuads = 0;
    std::vector<float> vertices;
    std::vector<GLuint> indices;
    GLuint tableTexture = 0;
    // table is compared with tableStaging each draw, so the texture is uploaded again only when
    // the calibration's table changed.
    std::vector<unsigned short> table;  // the software table the texture holds
    std::vector<unsigned short> tableStaging;
    struct NoiseTexture {
        GLuint name = 0;
        // With the size, this identifies the samples the noise texture holds now.
        std::uint64_t version = 0;
        int columns = 0, rows = 0;
    };
    NoiseTexture noise;
    std::vector<unsigned short> noiseStaging;
    // Whether the context has GL_EXT_shader_framebuffer_fetch, which lets ADD run in one pass.
    bool framebufferFetch = false;

    explicit Impl(const Canvas& c) : canvas(c) {}
};

// The context is made current before the layer is built, because the constructor and everything
// after it issue GL calls on it. The layer is built once per canvas and reused.
ShaderLayer& ShaderLayer::of(const Canvas& canvas) {
    if (!canvas.hasInstance)
        throw Exception(typeid(canvas), "NO DISPLAY", "The canvas owns no display: set it up before drawing.");
    canvas.useContext();
    if (!canvas.shaders)
        canvas.shaders = std::make_unique<ShaderLayer>(canvas);
    return *canvas.shaders;
}

// epoxy_gl_version gives major * 10 + minor, so below 20 means older than 2.0. That check runs
// before any GL 2.0 entry point is touched.
ShaderLayer::ShaderLayer(const Canvas& canvas) : impl(std::make_unique<Impl>(canvas)) {
    const int version = epoxy_gl_version();
    if (version < 20) {
        const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        throw Exception(typeid(canvas), "API ERROR",
                        std::string("The canvas's OpenGL (") + (text ? text : "unknown version") +
                            ") runs no shaders: stimuli need OpenGL 2.0 or later.");
    }
    GLint redBits = 8;
    glGetIntegerv(GL_RED_BITS, &redBits);
    // 2^bits - 1, with bits kept between 1 and 16: 8 red bits give 255. The default of 8 stands if
    // the query writes nothing.
    levels = std::ldexp(1.0, std::clamp(redBits, 1, 16)) - 1;
    impl->framebufferFetch = epoxy_has_gl_extension("GL_EXT_shader_framebuffer_fetch");
    glGenBuffers(1, &impl->vertexBuffer);
    glGenBuffers(1, &impl->indexBuffer);
}

// Patch programs are freed through programs, since each is stored there too. Textures are deleted
// only if made; the buffers were always generated.
ShaderLayer::~ShaderLayer() {
    for (auto& entry : impl->programs)
        glDeleteProgram(entry.second);
    if (impl->noise.name)
        glDeleteTextures(1, &impl->noise.name);
    if (impl->tableTexture)
        glDeleteTextures(1, &impl->tableTexture);
    glDeleteBuffers(1, &impl->vertexBuffer);
    glDeleteBuffers(1, &impl->indexBuffer);
}

// Clamps to 0..1, scales and rounds halves up. For example, 0.5 at 255 levels gives floor(128.0) =
// 128. drawPatches' u_offset lands on this same level where q is 0.
double ShaderLayer::levelOf(double device) const {
    return std::floor(std::clamp(device, 0.0, 1.0) * levels + 0.5);
}

// The name alone identifies a program: once it exists, later sources under that name are ignored.
unsigned int ShaderLayer::program(const std::string& name, const std::string& vertexSource,
                                  const std::string& fragmentSource) {
    const auto found = impl->programs.find(name);
    if (found != impl->programs.end())
        return found->second;
    const GLuint vertex = compile(name, GL_VERTEX_SHADER, "#version 120\n" + vertexSource);
    GLuint fragment = 0;
    // If the fragment stage fails, the compiled vertex shader is deleted before the exception goes
    // on.
    try {
        fragment = compile(name, GL_FRAGMENT_SHADER, "#version 120\n" + fragmentSource);
    } catch (...) {
        glDeleteShader(vertex);
        throw;
    }
    const GLuint linked = glCreateProgram();
    glAttachShader(linked, vertex);
    glAttachShader(linked, fragment);
    // Locations must be bound before glLinkProgram to take effect.
    glBindAttribLocation(linked, POSITION, "a_position");
    glBindAttribLocation(linked, LOCAL, "a_local");
    glBindAttribLocation(linked, WAVE, "a_wave");
    glBindAttribLocation(linked, SHAPE, "a_shape");
    glLinkProgram(linked);
    // Deleting after the link only flags the shaders; they are freed with the program, including
    // the one deleted on a failed link.
    glDeleteShader(vertex);  // flagged; they go with the program
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(linked, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        const std::string log = infoLog(linked, true);
        glDeleteProgram(linked);
        refuse(name, "link", log);
    }
    // Only programs that linked are cached, so a failing name is compiled again on its next use.
    impl->programs.emplace(name, linked);
    return linked;
}

namespace {

// Gives the CALIBRATION value the output code is compiled with: 1 applies an exponent in the
// shader, 2 looks up a table texture, and 0 writes the value itself.
int calibrationOf(std::int32_t mode) {
    switch (mode) {
    case Color::SOFTWARE_GAMMA_VALUE: return 1;
    case Color::SOFTWARE_GAMMA_TABLE: return 2;
    default: return 0;  // none, or the display's ramp does it
    }
}

// Each pair becomes a line; {"WAVE", 2} gives "#define WAVE 2\n".
std::string defines(std::initializer_list<std::pair<const char*, int>> values) {
    std::string text;
    for (const auto& v : values)
        text += std::string("#define ") + v.first + " " + std::to_string(v.second) + "\n";
    return text;
}

// The location is looked up on each call. A uniform the program lacks has location -1, which
// glUniform ignores, so every pass can set the full set.
void uniform1(GLuint p, const char* name, float v) { glUniform1f(glGetUniformLocation(p, name), v); }
void uniform2(GLuint p, const char* name, double x, double y) {
    glUniform2f(glGetUniformLocation(p, name), static_cast<float>(x), static_cast<float>(y));
}
void uniform3(GLuint p, const char* name, const std::array<double, 3>& v) {
    glUniform3f(glGetUniformLocation(p, name), static_cast<float>(v[0]), static_cast<float>(v[1]),
                static_cast<float>(v[2]));
}

// m + 0.5 in single precision, moved by the least amount needed for its floor
// to be the level m rounds to in double precision (halves up).
float roundingOffset(double m) {
    // The double-precision target, for example m = 127.49999999 gives level 127. As a float, m +
    // 0.5 rounds to 128.0, whose floor is 128, so the first loop steps it down one float at a time
    // until the floor is 127.
    const double level = std::floor(m + 0.5);
    float offset = static_cast<float>(m + 0.5);
    while (std::floor(offset) > level)
        offset = std::nextafter(offset, -1.0f);
    while (std::floor(offset) < level)
        offset = std::nextafter(offset, 2.0f * offset + 1.0f);
    return offset;
}

}  // namespace

// The single element reaches the shared batch path through the context pointer and is copied into
// e.
void ShaderLayer::drawPatches(const PatchKind& kind, const PatchElement& one) {
    drawPatches(
        kind, 1, [](const void* context, int, PatchElement& e) { e = *static_cast<const PatchElement*>(context); },
        &one);
}

void ShaderLayer::drawPatches(const PatchKind& kind, int n, ElementSource element, const void* context) {
    // Returns before any GL call or any change to the layer's storage.
    if (n <= 0)
        return;
    // Read on every draw, so a change of calibration picks a different program on the next draw.
    const int calibration = calibrationOf(Color::getCalibrationMode());
    // ADD is drawn as the positive part added and the negative part subtracted, unless framebuffer
    // fetch allows one pass.
    const int passes = kind.blend == PatchKind::ADD ? 2 : 1;

    // Vertex data: four corners per element.
    Impl& s = *impl;
    s.vertices.resize(static_cast<size_t>(n) * 4 * kFloatsPerVertex);
    const double angularFrequency = 2 * kPi * kind.cyclesPerPixel;
    float* v = s.vertices.data();
    PatchElement first;
    for (int i = 0; i < n; ++i) {
        PatchElement e;
        // Elements are produced in order; the first is kept because the noise mapping uses its
        // size for the whole batch.
        element(context, i, e);
        if (i == 0)
            first = e;
        // The aperture is stated at referenceSize and scales with the element's width. A
        // referenceSize of 0 leaves it unscaled.
        const double scale = kind.referenceSize > 0 ? e.width / kind.referenceSize : 1;
        const double kx = angularFrequency * std::cos(e.orientation);
        const double ky = angularFrequency * std::sin(e.orientation);
        // Reduces the magnitude below 2 pi (keeping its sign) before the cast to float, so large
        // phases keep their precision.
        const double phase = std::fmod(e.phase, 2 * kPi);
        double shape0 = kind.aperture.inner * scale, shape1 = kind.aperture.outer * scale;
        // Turns sigma into 1 / (sigma * sqrt(2 ln 2)); the shader's exp2(-(r * shape0)^2) is then
        // exp(-r^2 / (2 sigma^2)). sigma = 10 gives about 0.0849.
        if (kind.aperture.shape == PatchAperture::GAUSSIAN)
            shape0 = 1 / (shape0 * std::sqrt(2 * std::log(2.0)));
        const float own[6] = {static_cast<float>(kx),     static_cast<float>(ky),
                              static_cast<float>(phase),  static_cast<float>(e.contrast),
                              static_cast<float>(shape0), static_cast<float>(shape1)};
        v = writeQuad(v, e.x, e.y, e.width, e.height, own);
    }

    // From here on, GL state changed by this draw is put back when saved goes out of scope,
    // including on an exception from program().
    SavedState saved;
    streamVertices(s.vertexBuffer, s.vertices);
    // Bound whether or not it is refilled, because glDrawElements reads indices from it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffer);
    if (n > s.indexedQuads) {
        s.indices.resize(static_cast<size_t>(n) * 6);
        for (int q = 0; q < n; ++q) {
            const GLuint base = static_cast<GLuint>(q) * 4;
            // Two triangles per quad over its four corners; quad 2 gives 8, 9, 10, 8, 10, 11.
            const GLuint quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            std::copy(quad, quad + 6, &s.indices[static_cast<size_t>(q) * 6]);
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.indices.size() * sizeof(GLuint)),
                     s.indices.data(), GL_STATIC_DRAW);
        s.indexedQuads = n;
    }
    // The mean colour: as the program asked (linear) and as stored (device).
    double r = 0, g = 0, b = 0, a = 0;
    // get() gives the colour as asked (linear); the stored r, g, b are device values after the
    // conversion in force.
    kind.mean.get(r, g, b, a);
    const std::array<double, 3> linear = {r, g, b};
    const std::array<double, 3> device = {kind.mean.r, kind.mean.g, kind.mean.b};
    std::array<double, 3> inverseGamma = {1, 1, 1};
    if (calibration == 1) {
        // The exponent in force, read through the conversion itself: Color(0.5) stores 0.5^(1 / gamma).
        const Color half(0.5, 0.5, 0.5, 1);
        const double stored[3] = {half.r, half.g, half.b};
        for (int c = 0; c < 3; ++c)
            inverseGamma[c] = std::log(stored[c]) / std::log(0.5);
    }
    if (calibration == 2) {
        // The tables in force, read through the conversion: level i / 255 stores entry i.
        std::vector<unsigned short>& table = s.tableStaging;
        table.resize(256 * 3);
        for (int i = 0; i < 256; ++i) {
            const Color entry(i / 255.0, i / 255.0, i / 255.0, 1);
            const double values[3] = {entry.r, entry.g, entry.b};
            for (int c = 0; c < 3; ++c)
                table[static_cast<size_t>(i) * 3 + c] = static_cast<unsigned short>(
                    std::lround(std::clamp(values[c], 0.0, 1.0) * 65535));
        }
        if (!s.tableTexture)
            s.tableTexture = newTexture(GL_LINEAR);  // interpolates between entries
        if (table != s.table) {
            glBindTexture(GL_TEXTURE_2D, s.tableTexture);
            // Each row of 256 RGB shorts is 1536 bytes. The unpack alignment is set to 2 for the
            // upload and put back to 4, the value the rest of the code assumes.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, table.data());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            s.table = table;
        }
        // The table lives on unit 1 (u_table = 1). Unit 0 is left active for the noise texture or
        // the image.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, s.tableTexture);
        glActiveTexture(GL_TEXTURE0);
    }
    if (kind.wave == PatchKind::NOISE) {
        // One texture holds the samples of the noise drawn last.
        Impl::NoiseTexture& t = s.noise;
        if (!t.name)
            t.name = newTexture(GL_NEAREST);
        // Bound on unit 0 even when unchanged, since this draw samples it.
        glBindTexture(GL_TEXTURE_2D, t.name);
        if (t.version != kind.noiseVersion || t.columns != kind.noiseColumns || t.rows != kind.noiseRows) {
            const std::vector<float>& samples = *kind.noise;
            s.noiseStaging.resize(samples.size());
            for (size_t i = 0; i < samples.size(); ++i)
                s.noiseStaging[i] = static_cast<unsigned short>(
                    std::lround((std::clamp(samples[i], -1.0f, 1.0f) + 1.0) * 0.5 * 65535));
            glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE16, kind.noiseColumns, kind.noiseRows, 0, GL_LUMINANCE,
                         GL_UNSIGNED_SHORT, s.noiseStaging.data());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            t.columns = kind.noiseColumns;
            t.rows = kind.noiseRows;
            t.version = kind.noiseVersion;
        }
    }

    // One channel computed for all three where they cannot differ.
    const bool sameChannels = linear[0] == linear[1] && linear[1] == linear[2] && device[0] == device[1] &&
                              device[1] == device[2] && inverseGamma[0] == inverseGamma[1] &&
                              inverseGamma[1] == inverseGamma[2];
    bool sameTables = true;
    // Only a table calibration has tables to compare. Otherwise sameTables stays true.
    for (int i = 0; calibration == 2 && i < 256; ++i)
        sameTables = sameTables && s.table[i * 3] == s.table[i * 3 + 1] && s.table[i * 3] == s.table[i * 3 + 2];
    const int grey = sameChannels && sameTables ? 1 : 0;

    // ADD in one pass where the shader may read the level beneath
    // (EXT_shader_framebuffer_fetch, coherent); else two blended passes.
    const bool fetch = passes == 2 && s.framebufferFetch;
    // Blending is off for an opaque OVER draw and for the fetch pass, which computes the final
    // level itself. A translucent OVER uses u_alpha with source-alpha blending. The two ADD passes
    // add and then subtract levels with ONE, ONE.
    if (fetch || (passes == 1 && a >= 1)) {
        glDisable(GL_BLEND);
    } else if (passes == 1) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
    }
    for (int pass = 0; pass < (fetch ? 1 : passes); ++pass) {
        // PASS 0 is OVER, 1 is the positive half of ADD, 2 is the negative half, and 3 is ADD in
        // one pass with fetch.
        const int passCode = fetch ? 3 : passes == 1 ? 0 : pass + 1;
        // Packs wave (0..3), aperture (0..3), calibration (0..2), pass (0..3) and grey (0..1) into
        // one int. SINE, CIRCLE, no calibration, pass 0, grey gives ((1 * 4 + 0) * 4 + 0) * 2 + 1
        // = 33.
        const int key = (((kind.wave * 4 + kind.aperture.shape) * 4 + calibration) * 4 + passCode) * 2 + grey;
        GLuint& p = s.patchPrograms[key];
        if (!p) {
            const std::string name = "patch w" + std::to_string(kind.wave) + " a" +
                                     std::to_string(kind.aperture.shape) + " c" + std::to_string(calibration) +
                                     " p" + std::to_string(passCode) + " g" + std::to_string(grey);
            const std::string head = defines({{"WAVE", kind.wave},
                                              {"APERTURE", kind.aperture.shape},
                                              {"CALIBRATION", calibration},
                                              {"PASS", passCode},
                                              {"GREY", grey}});
            // program() puts #version first, so the #extension line follows it and comes before
            // the defines, as GLSL requires.
            const char* fetchLine = fetch ? "#extension GL_EXT_shader_framebuffer_fetch : require\n" : "";
            p = program(name, head + kPatchVertex, fetchLine + head + kOutputCode + kPatchFragment);
        }
        glUseProgram(p);
        uniform2(p, "u_toClip", 2.0 / s.canvas.getWidth(), 2.0 / s.canvas.getHeight());
        uniform3(p, "u_meanLinear", linear);
        uniform3(p, "u_meanDevice", device);
        // The mean's unrounded level plus 0.5, adjusted so that its float floor is the mean's
        // double-rounded level. At q = 0 the shader then writes exactly levelOf(device) for each
        // channel.
        glUniform3f(glGetUniformLocation(p, "u_offset"), roundingOffset(device[0] * levels),
                    roundingOffset(device[1] * levels), roundingOffset(device[2] * levels));
        uniform1(p, "u_maxLevel", static_cast<float>(levels));
        uniform1(p, "u_alpha", static_cast<float>(a));
        if (calibration == 1)
            uniform3(p, "u_inverseGamma", inverseGamma);
        if (calibration == 2)
            glUniform1i(glGetUniformLocation(p, "u_table"), 1);
        if (kind.wave == PatchKind::NOISE) {
            glUniform1i(glGetUniformLocation(p, "u_noise"), 0);
            // Noise coordinates run from the element's top-left corner. For example, checkSize 4
            // with 16 columns spans the texture over 64 pixels.
            uniform2(p, "u_noiseHalf", first.width / 2, first.height / 2);
            uniform2(p, "u_noiseScale", 1 / (kind.checkSize * kind.noiseColumns),
                     1 / (kind.checkSize * kind.noiseRows));
        }
        if (passes == 2 && !fetch)
            glBlendEquation(pass == 0 ? GL_FUNC_ADD : GL_FUNC_REVERSE_SUBTRACT);
        glDrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_INT, nullptr);
    }
}

// Draws one quad with the image's program for its aperture. The image and mask textures belong to
// the caller and are only bound here.
void ShaderLayer::drawMaskedImage(const MaskedImage& image, double left, double top) {
    Impl& s = *impl;
    const double w = image.width, h = image.height;
    // The quad's corners are the image's outer pixel edges.
    const double cx = left + (w - 1) / 2, cy = top + (h - 1) / 2;
    s.vertices.resize(4 * kFloatsPerVertex);
    // The six per-element values are zero; the mask shaders read only position and local offset.
    writeQuad(s.vertices.data(), cx, cy, w, h, {0, 0, 0, 0, 0, 0});
    SavedState saved;
    streamVertices(s.vertexBuffer, s.vertices);

    // A mask texture takes precedence over the aperture and is compiled as APERTURE 4.
    const int shape = image.maskTexture ? 4 : image.aperture.shape;
    const std::string name = "masked image a" + std::to_string(shape);
    const std::string head = defines({{"APERTURE", shape}});
    const GLuint p = program(name, head + kMaskVertex, head + kMaskFragment);
    glUseProgram(p);
    uniform2(p, "u_toClip", 2.0 / s.canvas.getWidth(), 2.0 / s.canvas.getHeight());
    uniform2(p, "u_half", w / 2, h / 2);
    uniform2(p, "u_texScale", 1.0 / image.texWidth, 1.0 / image.texHeight);
    glUniform1i(glGetUniformLocation(p, "u_image"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, image.texture);
    if (shape == 4) {
        glUniform1i(glGetUniformLocation(p, "u_mask"), 1);
        // fromTop / w is the fraction across the image; times maskWidth / maskTexWidth it covers
        // only the mask's used part of its padded texture, stretched over the image.
        uniform2(p, "u_maskScale", image.maskWidth / (w * image.maskTexWidth),
                 image.maskHeight / (h * image.maskTexHeight));
        uniform1(p, "u_maskAlpha", image.maskHasAlpha ? 1.0f : 0.0f);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, image.maskTexture);
        glActiveTexture(GL_TEXTURE0);
    } else {
        // Unlike drawPatches, the aperture is not scaled by any reference size. GAUSSIAN gets the
        // same sigma conversion.
        double shape0 = image.aperture.inner, shape1 = image.aperture.outer;
        if (image.aperture.shape == PatchAperture::GAUSSIAN)
            shape0 = 1 / (shape0 * std::sqrt(2 * std::log(2.0)));
        uniform2(p, "u_shape", shape0, shape1);
    }
    // Always source-alpha blending: the mask and aperture work through alpha alone.
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The corners from writeQuad are in order round the quad, so a fan of four vertices covers it.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

}  // namespace Fovix
