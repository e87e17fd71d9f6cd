// Images on screen, each against the bare OpenGL calls doing the same work in
// the same run. Needs an X server with GLX: run it under
// tests/support/xserver-run xvfb -- build/bench/image_screen
// Every measured iteration ends with glFinish, so it counts the GL work done.
// The texture-creation rows also give the minor page faults per iteration: a
// new texture's storage should be memory the process already has; mapped afresh
// it costs 1024 faults for 4 MiB and most of the time (14 ms instead of 1 ms).
// Where a reference figure exists the ratio compares medians of per-iteration
// times (the 100 draws are timed from after the clear).
//   quicken(true) of a 1024 x 1024 RGB image (a reference framework: 3.3 ms here)
//   100 rotated, blended 256 x 256 RGBA textured draws (reference: 25.8 ms)
//   one 1024 x 768 image by the pixel path
//   Canvas::to of the whole screen into an RGB image (reference: 10.9 ms)
#include <fovix.h>

#include "ImageBenchReport.h"

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <sys/resource.h>

using namespace Fovix;

namespace {

std::unique_ptr<Canvas> canvas;

Image picture(int w, int h, Image::PixelComponentsCnt cnt) {
    Image img(w, h, cnt, Image::UBYTE);
    auto* bytes = static_cast<unsigned char*>(img.getBitmapPtr());
    for (int i = 0; i < img.getBitmapBytes(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 31 + (i >> 10));
    return img;
}

// ---- texture creation ----------------------------------------------------------------

// Minor page faults per iteration over a benchmark's loop, as the counter faults.
class PageFaults {
public:
    explicit PageFaults(benchmark::State& state) : state(state), start(count()) {}
    ~PageFaults() {
        state.counters["faults"] = benchmark::Counter(static_cast<double>(count() - start),
                                                      benchmark::Counter::kAvgIterations);
    }

private:
    static long count() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    }
    benchmark::State& state;
    long start;
};

void BM_Bare_TexImage(benchmark::State& state) {
    const Image img = picture(1024, 1024, Image::RGB);
    ImageBench::IterationTimes times(state);
    PageFaults faults(state);
    for (auto _ : state) {
        times.start();
        GLuint name;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, 1024, 1024, 0, GL_RGB, GL_UNSIGNED_BYTE, img.getBitmapPtr());
        glFinish();
        times.stop();
        glDeleteTextures(1, &name);
    }
}

void BM_Image_Quicken(benchmark::State& state) {
    Image img = picture(1024, 1024, Image::RGB);
    ImageBench::IterationTimes times(state);
    PageFaults faults(state);
    for (auto _ : state) {
        times.start();
        img.quicken(true);
        glFinish();
        times.stop();
        img.quicken(false);
    }
}

void BM_Bare_TexSubImage(benchmark::State& state) {
    const Image img = picture(1024, 1024, Image::RGB);
    GLuint name;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 1024, 1024, 0, GL_RGB, GL_UNSIGNED_BYTE, img.getBitmapPtr());
    for (auto _ : state) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1024, 1024, GL_RGB, GL_UNSIGNED_BYTE, img.getBitmapPtr());
        glFinish();
    }
    glDeleteTextures(1, &name);
}

void BM_Image_Requicken(benchmark::State& state) {
    Image img = picture(1024, 1024, Image::RGB);
    img.quicken(true);
    for (auto _ : state) {
        img.quicken(true);  // refreshes the existing texture
        glFinish();
    }
}

// ---- 100 rotated, blended textured draws --------------------------------------------------

void rotateFor(int k) {
    glTranslated(112 + (k % 10) * 80, 100 + (k / 10) * 56, 0);
    glRotated(k * 3.6, 0, 0, 1);
    glTranslated(-128, -128, 0);
}

// Times, per iteration, 100 draws of a 256 x 256 picture at rotated places on
// a cleared back buffer; draw() draws it once at the origin.
template <class Draw>
void timeRotatedDraws(benchmark::State& state, Draw draw) {
    ImageBench::IterationTimes times(state);
    for (auto _ : state) {
        canvas->clear(Color::gray, Canvas::BACK);
        glFinish();
        times.start();
        for (int k = 0; k < 100; ++k) {
            glPushMatrix();
            rotateFor(k);
            draw();
            glPopMatrix();
        }
        glFinish();
        times.stop();
    }
}

void BM_Bare_RotatedQuads(benchmark::State& state) {
    const Image img = picture(256, 256, Image::RGBA);
    GLuint name;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.getBitmapPtr());
    timeRotatedDraws(state, [name] {
        glColor4f(1, 1, 1, 1);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, name);
        glBegin(GL_QUADS);
        glTexCoord2d(0, 1);
        glVertex2d(0, 0);
        glTexCoord2d(1, 1);
        glVertex2d(256, 0);
        glTexCoord2d(1, 0);
        glVertex2d(256, 256);
        glTexCoord2d(0, 0);
        glVertex2d(0, 256);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    });
    glDeleteTextures(1, &name);
}

void BM_Image_RotatedDraws(benchmark::State& state) {
    Image img = picture(256, 256, Image::RGBA);
    img.quicken(true);
    timeRotatedDraws(state, [&img] { img.draw(); });
}

// ---- the pixel path ---------------------------------------------------------------------------

void BM_Bare_DrawPixels(benchmark::State& state) {
    const Image img = picture(1024, 768, Image::RGB);
    for (auto _ : state) {
        glRasterPos2d(0, 768 - 0.385);
        glDrawPixels(1024, 768, GL_RGB, GL_UNSIGNED_BYTE, img.getBitmapPtr());
        glFinish();
    }
}

void BM_Image_DrawPixels(benchmark::State& state) {
    const Image img = picture(1024, 768, Image::RGB);
    for (auto _ : state) {
        canvas->drawImage(img, 0, 0);
        glFinish();
    }
}

// ---- read-back ----------------------------------------------------------------------------------

void BM_Bare_ReadPixels(benchmark::State& state) {
    std::vector<unsigned char> pixels(1024 * 768 * 3);
    ImageBench::IterationTimes times(state);
    for (auto _ : state) {
        times.start();
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 1024, 768, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        times.stop();
    }
}

void BM_Canvas_To(benchmark::State& state) {
    Image img(1024, 768, Image::RGB, Image::UBYTE);
    ImageBench::IterationTimes times(state);
    for (auto _ : state) {
        times.start();
        canvas->to(img, Rectangle(1024, 768));
        benchmark::DoNotOptimize(img.getBitmapPtr());
        times.stop();
    }
}

}  // namespace

BENCHMARK(BM_Bare_TexImage)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_Image_Quicken)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_Bare_TexSubImage)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_Image_Requicken)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_Bare_RotatedQuads)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_Image_RotatedDraws)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_Bare_DrawPixels)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_Image_DrawPixels)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_Bare_ReadPixels)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_Canvas_To)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    canvas = std::make_unique<Canvas>(Canvas::FULLSCREEN);
    ImageBench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({{"BM_Image_Quicken", "BM_Bare_TexImage"},
                          {"BM_Image_Requicken", "BM_Bare_TexSubImage"},
                          {"BM_Image_RotatedDraws", "BM_Bare_RotatedQuads"},
                          {"BM_Image_DrawPixels", "BM_Bare_DrawPixels"},
                          {"BM_Canvas_To", "BM_Bare_ReadPixels"}},
                         {{"BM_Image_Quicken", "(reference framework: 3.3 ms)"},
                          {"BM_Image_RotatedDraws", "(reference framework: 25.8 ms)"},
                          {"BM_Canvas_To", "(reference framework: 10.9 ms)"}});
    canvas.reset();
    return 0;
}
