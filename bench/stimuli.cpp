// Stimuli drawn by the shader layer against the same work drawn by hand in
// plain OpenGL (a GLSL program of our own, immediate-mode quads) in the same
// process, on a real canvas:
//   - 100 and 1,000 Gabors of 64 x 64 pixels (sigma 8, 0.1 cycles per pixel,
//     contrast 0.5), each frame with new orientation, phase and sub-pixel
//     position, overlaps added (signed: positive deviations, then negative);
//   - one full-screen sine grating with a new phase each frame.
// Each frame is timed from just before the drawing (the frame's clear
// finished) to the end of glFinish; five interleaved rounds of 60 frames,
// the median over all. Run it on an X server:
//
//   tests/support/xserver-run xvfb -- build/bench/stimuli
//
// bench/psychtoolbox/stimuli_side_by_side.m does the same work in
// Psychtoolbox-3, for side-by-side figures.
#include <epoxy/gl.h>

#include <fovix.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace Fovix;

namespace {

constexpr int kRounds = 5;
constexpr int kFrames = 60;
constexpr double kPi = 3.14159265358979323846;

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

double processorMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Milliseconds of one frame's drawing: wall time, and the processor time of
// the whole process (the software rasteriser draws in threads of its own),
// which a busy shared machine stretches less.
struct Timing {
    std::vector<double> wall, processor;
};

void timed(Canvas& canvas, Timing& into, const std::function<void()>& draw) {
    canvas.clear(Color(0.5), Canvas::BACK);
    glFinish();
    const double processorStart = processorMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    draw();
    glFinish();
    into.wall.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    into.processor.push_back(processorMilliseconds() - processorStart);
}

// The hand-written version: one program, the Gabor computed in the fragment
// shader from the pixel's offset, each quad's parameters as vertex attributes.
const char* const kBareVertex = R"(#version 120
attribute vec4 a_gabor;  // orientation (radians), phase (radians), contrast, sign of the pass
varying vec2 v_offset;
varying vec4 v_gabor;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    v_offset = gl_MultiTexCoord0.xy;
    v_gabor = a_gabor;
}
)";
const char* const kBareFragment = R"(#version 120
uniform float u_frequency;
uniform float u_sigma;
uniform float u_mean;
uniform float u_additive;
varying vec2 v_offset;
varying vec4 v_gabor;
void main() {
    float d = v_offset.x * cos(v_gabor.x) + v_offset.y * sin(v_gabor.x);
    float g = exp(-dot(v_offset, v_offset) / (2.0 * u_sigma * u_sigma)) * sin(6.2831853 * u_frequency * d + v_gabor.y);
    float deviation = u_mean * v_gabor.z * g;
    float value = u_additive > 0.5 ? max(deviation * v_gabor.w, 0.0) : u_mean + deviation;
    gl_FragColor = vec4(value, value, value, 1.0);
}
)";

GLuint bareProgram() {
    const auto compile = [](GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, kBareVertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, kBareFragment));
    glBindAttribLocation(program, 1, "a_gabor");
    glLinkProgram(program);
    return program;
}

struct Patch {
    double x, y, orientation, phase;  // radians
};

void drawBare(GLuint program, const std::vector<Patch>& patches, double halfW, double halfH, double sigma,
              bool additive) {
    glUseProgram(program);
    glUniform1f(glGetUniformLocation(program, "u_frequency"), 0.1f);
    glUniform1f(glGetUniformLocation(program, "u_sigma"), static_cast<float>(sigma));
    glUniform1f(glGetUniformLocation(program, "u_mean"), 0.5f);
    glUniform1f(glGetUniformLocation(program, "u_additive"), additive ? 1.0f : 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    for (int pass = 0; pass < (additive ? 2 : 1); ++pass) {
        if (additive)
            glBlendEquation(pass == 0 ? GL_FUNC_ADD : GL_FUNC_REVERSE_SUBTRACT);
        else
            glDisable(GL_BLEND);
        glBegin(GL_QUADS);
        for (const Patch& p : patches) {
            glVertexAttrib4f(1, static_cast<float>(p.orientation), static_cast<float>(p.phase), 0.5f,
                             pass == 0 ? 1.0f : -1.0f);
            const double corners[4][2] = {{-halfW, -halfH}, {halfW, -halfH}, {halfW, halfH}, {-halfW, halfH}};
            for (const auto& c : corners) {
                glTexCoord2d(c[0], c[1]);
                glVertex2d(p.x + c[0], p.y + c[1]);
            }
        }
        glEnd();
    }
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glUseProgram(0);
}

struct Row {
    std::string name;
    Timing ours, baseline;
};

void run() {
    Canvas canvas(Canvas::FULLSCREEN);
    const int w = canvas.getWidth(), h = canvas.getHeight();
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> unit(0, 1);
    const GLuint bare = bareProgram();

    GratingArray gabors(Gabor(64, 8).setSpatialFrequency(0.1), 1000);
    gabors.setBlend(Grating::ADD);
    std::vector<Patch> patches(1000);
    const auto shuffle = [&](int n) {
        gabors.resize(n);
        patches.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            Patch& p = patches[static_cast<size_t>(i)];
            p = {32 + unit(rng) * (w - 64), 32 + unit(rng) * (h - 64), unit(rng) * 2 * kPi, unit(rng) * 2 * kPi};
            GratingArray::Element& e = gabors[i];
            e.x = p.x;
            e.y = p.y;
            e.orientation = Angle(p.orientation, radian);
            e.phase = Angle(p.phase, radian);
            e.contrast = 0.5;
        }
    };
    Grating full;
    full.setSize(w, h).setSpatialFrequency(0.05).setContrast(0.5).centering((w - 1) / 2.0, (h - 1) / 2.0);

    Row rows[3] = {{"100 Gabors 64x64, new orientation and phase, added", {}, {}},
                   {"1000 Gabors 64x64, new orientation and phase, added", {}, {}},
                   {"full-screen sine grating, new phase", {}, {}}};
    const int counts[2] = {100, 1000};
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 2; ++k)
            for (int frame = 0; frame < kFrames; ++frame) {
                shuffle(counts[k]);
                timed(canvas, rows[k].ours, [&] { gabors.draw(canvas); });
                timed(canvas, rows[k].baseline, [&] { drawBare(bare, patches, 32, 32, 8, true); });
            }
        for (int frame = 0; frame < kFrames; ++frame) {
            const double phase = unit(rng) * 2 * kPi;
            full.setPhase(Angle(phase, radian));
            timed(canvas, rows[2].ours, [&] { full.draw(canvas); });
            // The same grating by hand: one quad, the Gaussian made flat.
            const std::vector<Patch> one = {{w / 2.0, h / 2.0, 0, phase}};
            timed(canvas, rows[2].baseline, [&] { drawBare(bare, one, w / 2.0, h / 2.0, 1e6, false); });
        }
    }
    std::printf("median per frame over %d frames (drawing + glFinish), ms; baseline: the same in plain OpenGL\n",
                kRounds * kFrames);
    std::printf("  %-52s | %9s %9s | %9s %9s\n", "", "wall", "processor", "wall", "processor");
    for (const Row& r : rows)
        std::printf("  %-52s | ours %9.3f %9.3f | baseline %9.3f %9.3f\n", r.name.c_str(), median(r.ours.wall),
                    median(r.ours.processor), median(r.baseline.wall), median(r.baseline.processor));
}

}  // namespace

int main() {
    try {
        run();
    } catch (const Exception& e) {
        std::printf("%s\n", e.to_s().c_str());
        return 1;
    }
    return 0;
}
