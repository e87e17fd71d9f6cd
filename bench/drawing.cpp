// Drawing cost per frame on a real canvas: many small rectangles, many ovals,
// a screen of text. Each frame is timed from the start of drawing to the end
// of glFinish; the figure is the median of 200 frames, next to an empty frame
// (clear only) measured in the same run; the text also next to the same number
// of bare glBitmap glyphs, and the same lines in a FreeType font (Font) at 12
// and 48 pixels next to the bitmap font (msg). At 48 pixels the lines overlap,
// wrapped round the screen's height, and run past its right edge. The processor time the whole process
// spent in the same interval (all threads: the software rasteriser draws in
// threads of its own) is shown beside it: on a shared, busy machine the wall
// time stretches while the processor time stays. Run it on an X server:
//
//   tests/support/xserver-run xvfb -- build/bench/drawing
#include <fovix.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace Fovix;

namespace {

constexpr int kFrames = 200;

struct FrameTime {
    double wall;       // milliseconds, median
    double processor;  // milliseconds of processor time, median
};

double processorMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

FrameTime medianFrameTime(Canvas& canvas, const std::function<void()>& draw) {
    std::vector<double> wall, processor;
    for (int frame = 0; frame < kFrames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        const double processorStart = processorMilliseconds();
        canvas.clear(Canvas::BACK);
        draw();
        glFinish();
        processor.push_back(processorMilliseconds() - processorStart);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        canvas.flip(1);
    }
    return {median(wall), median(processor)};
}

Color randomColor(std::mt19937& rng) {
    std::uniform_real_distribution<double> level(0, 1);
    const double r = level(rng), g = level(rng), b = level(rng);
    return Color(r, g, b, 1);
}

void run() {
    Canvas canvas(Canvas::FULLSCREEN);
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<int> across(0, canvas.getWidth() - 21);
    std::uniform_int_distribution<int> down(0, canvas.getHeight() - 21);

    std::vector<Rectangle> squares(10000);
    std::vector<Color> squareColors(squares.size());
    for (std::size_t i = 0; i < squares.size(); ++i) {
        const int x = across(rng), y = down(rng);
        squares[i].set(x, y, x + 3, y + 3);
        squareColors[i] = randomColor(rng);
    }

    std::vector<Rectangle> ovals(1000);
    std::vector<Color> ovalColors(ovals.size());
    for (std::size_t i = 0; i < ovals.size(); ++i) {
        const int x = across(rng), y = down(rng);
        ovals[i].set(x, y, x + 19, y + 19);
        ovalColors[i] = randomColor(rng);
    }

    std::vector<std::string> lines(50);
    const std::string printable = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;!?";
    std::uniform_int_distribution<std::size_t> pick(0, printable.size() - 1);
    for (std::string& line : lines)
        for (int i = 0; i < 40; ++i)
            line += printable[pick(rng)];

    const FrameTime empty = medianFrameTime(canvas, [] {});
    const FrameTime rects = medianFrameTime(
        canvas, [&] { canvas.rect(static_cast<int>(squares.size()), squares.data(), squareColors.data()); });
    const FrameTime ovalFrame = medianFrameTime(canvas, [&] {
        for (std::size_t i = 0; i < ovals.size(); ++i)
            canvas.oval(ovals[i], ovalColors[i]);
    });
    const FrameTime text = medianFrameTime(canvas, [&] {
        for (std::size_t i = 0; i < lines.size(); ++i)
            canvas.msg(lines[i], 10, 20 + 14.0 * i, Color::white, 0, -1);
    });
    // The same number of glyphs as bare glBitmap calls: a letter-sized 5 x 7
    // cell each, the raster position moving on 6 pixels, one line at a time.
    const GLubyte glyph[7] = {0x88, 0x88, 0xF8, 0x88, 0x88, 0x50, 0x20};
    const FrameTime bareGlyphs = medianFrameTime(canvas, [&] {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glColor3d(1, 1, 1);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            glRasterPos2d(10, 20 + 14.0 * i);
            for (std::size_t k = 0; k < lines[i].size(); ++k)
                glBitmap(5, 7, 0, 0, 6, 0, glyph);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    });

    // Glyphs are rasterised at the first frame; the medians show the frames after.
    const Font small("DejaVu Sans", 12), large("DejaVu Sans", 48);
    const auto fontFrame = [&](const Font& font) {
        const int pitch = font.getLineHeight(), room = canvas.getHeight() - 2 * pitch;
        return medianFrameTime(canvas, [&] {
            for (std::size_t i = 0; i < lines.size(); ++i)
                font.draw(lines[i], 10, pitch + static_cast<int>(i) * pitch % room, Color::white);
        });
    };
    const FrameTime text12 = fontFrame(small);
    const FrameTime text48 = fontFrame(large);

    std::printf("median per frame over %d frames (clear + drawing + glFinish), ms\n", kFrames);
    std::printf("  %-40s %9s %9s %11s\n", "", "wall", "above", "processor");
    std::printf("  %-40s %9.3f %9s %11.3f\n", "empty frame (baseline)", empty.wall, "", empty.processor);
    const auto report = [empty](const char* name, const FrameTime& t) {
        std::printf("  %-40s %9.3f %9.3f %11.3f\n", name, t.wall, t.wall - empty.wall, t.processor);
    };
    report("10,000 filled 4x4 rects, one call", rects);
    report("1,000 ovals 20x20", ovalFrame);
    report("bare glBitmap, 2,000 glyphs", bareGlyphs);
    report("50 lines of 40 characters", text);
    report("50 lines of 40 characters, Font 12 px", text12);
    report("50 lines of 40 characters, Font 48 px", text48);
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
