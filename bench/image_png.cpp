// Loading and saving a 1920 x 1080 RGB PNG through Image, against a bare
// libpng read and write loop of the same file in the same run (goal: at most
// 1.1 times the bare loop).
#include "Image.h"

#include "ImageBenchReport.h"

#include <png.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using Fovix::Color;
using Fovix::Image;

namespace {

// The header bareWrite writes always uses W x H, so it fits only pixels of a 1920 x 1080 image
// such as source.png.
const int W = 1920, H = 1080;
// Set once by main to the mkdtemp folder before any benchmark runs; path() joins file names onto
// it.
std::string folder;

std::string path(const char* name) { return folder + "/" + name; }

// A photograph-like picture: smooth gradients with a little noise.
Image picture() {
    Image img(W, H, Image::RGB, Image::UBYTE);
    unsigned seed = 12345;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // A linear congruential step. Bits 16 to 19 give noise from 0 to 15/255, about 0.059
            // at most, so each channel stays below 0.9 + 0.059 and never reaches 1.
            seed = seed * 1103515245u + 12345u;
            const double noise = ((seed >> 16) & 15) / 255.0;
            img.pix(x, y,
                    Color(x / double(W) * 0.9 + noise, y / double(H) * 0.9 + noise,
                          (x + y) / double(W + H) * 0.9 + noise, 1));
        }
    return img;
}

// The bare loop: what any program does with libpng to read an 8-bit RGB file.
void bareRead(const std::string& file, std::vector<png_byte>& pixels) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any read error, and the benchmark aborts there and then.
    if (setjmp(png_jmpbuf(png)))
        std::abort();
    png_init_io(png, f);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Each row's 3 * w bytes are rounded up to a multiple of 4. For 1920 pixels, 5760 bytes
    // already is one; a width of 1921 would give 5763, rounded to 5764.
    const size_t stride = (w * 3 + 3) & ~size_t(3);
    pixels.resize(stride * h);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 i = 0; i < h; ++i)
        rows[i] = pixels.data() + (h - 1 - i) * stride;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
}

void bareWrite(const std::string& file, const unsigned char* pixels, int stride) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        std::abort();
    png_init_io(png, f);
    png_set_IHDR(png, info, W, H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> rows(H);
    for (int i = 0; i < H; ++i)
        rows[i] = const_cast<png_bytep>(pixels) + (H - 1 - i) * stride;
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

void BM_Bare_Read(benchmark::State& state) {
    std::vector<png_byte> pixels;
    // pixels outlives the loop, so resizing to the same size after the first iteration allocates
    // nothing new.
    for (auto _ : state) {
        bareRead(path("source.png"), pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_Image_Load(benchmark::State& state) {
    for (auto _ : state) {
        Image img(path("source.png"));
        benchmark::DoNotOptimize(img.getBitmapPtr());
    }
}

void BM_Bare_Write(benchmark::State& state) {
    // The source is decoded once, outside the timed loop, so only encoding and writing are
    // measured.
    const Image img(path("source.png"));
    for (auto _ : state)
        bareWrite(path("bare.png"), static_cast<const unsigned char*>(img.getBitmapPtr()), img.getLineBytes());
}

void BM_Image_Save(benchmark::State& state) {
    const Image img(path("source.png"));
    for (auto _ : state)
        img.save(path("saved.png"));
}

}  // namespace

// Each benchmark runs three repetitions of at least the given seconds; the writes get a shorter
// minimum.
BENCHMARK(BM_Bare_Read)->Unit(benchmark::kMillisecond)->Repetitions(3)->MinTime(2.0);
BENCHMARK(BM_Image_Load)->Unit(benchmark::kMillisecond)->Repetitions(3)->MinTime(2.0);
BENCHMARK(BM_Bare_Write)->Unit(benchmark::kMillisecond)->Repetitions(3)->MinTime(1.5);
BENCHMARK(BM_Image_Save)->Unit(benchmark::kMillisecond)->Repetitions(3)->MinTime(1.5);

int main(int argc, char** argv) {
    char name[] = "/tmp/fovix_image_png_XXXXXX";
    if (!mkdtemp(name))
        return 1;
    folder = name;
    // Every benchmark reads source.png, so it must be written before RunSpecifiedBenchmarks.
    picture().save(path("source.png"));

    benchmark::Initialize(&argc, argv);
    ImageBench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each Image benchmark is divided by its bare libpng loop, and the second list attaches the
    // goal note to that ratio.
    reporter.printRatios({{"BM_Image_Load", "BM_Bare_Read"}, {"BM_Image_Save", "BM_Bare_Write"}},
                         {{"BM_Image_Load", "(goal <= 1.1)"}, {"BM_Image_Save", "(goal <= 1.1)"}});

    // The three files are removed first because rmdir only removes an empty folder.
    for (const char* file : {"source.png", "bare.png", "saved.png"})
        std::remove(path(file).c_str());
    rmdir(name);
    return 0;
}
