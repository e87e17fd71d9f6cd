#ifndef FOVIX_TEST_PIXEL_GRID_H
#define FOVIX_TEST_PIXEL_GRID_H

// A copy of one colour buffer of the current OpenGL context, read in one call
// and indexed from the top-left corner, y downwards, like the canvas.
//
//   const PixelGrid back = PixelGrid::read(GL_BACK, 1024, 768);
//   EXPECT_EQ(back.at(10, 20), 0xff0000u);
//   EXPECT_EQ(back.litPixels(), (std::set<std::pair<int, int>>{{10, 20}}));

#include <GL/gl.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace FovixTest {

class PixelGrid {
public:
    using Pixels = std::set<std::pair<int, int>>;  // (x, y) pairs

    static PixelGrid read(GLenum buffer, int width, int height) {
        PixelGrid grid;
        grid.width_ = width;
        grid.height_ = height;
        grid.rgba_.resize(static_cast<std::size_t>(width) * height * 4);
        GLint former = 0;
        glGetIntegerv(GL_READ_BUFFER, &former);
        glReadBuffer(buffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, grid.rgba_.data());
        glReadBuffer(static_cast<GLenum>(former));
        return grid;
    }

    // 0xRRGGBB of the pixel; 0 outside the buffer.
    unsigned long at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return 0;
        const unsigned char* p = &rgba_[(static_cast<std::size_t>(height_ - 1 - y) * width_ + x) * 4];
        return (static_cast<unsigned long>(p[0]) << 16) | (static_cast<unsigned long>(p[1]) << 8) | p[2];
    }

    bool lit(int x, int y) const { return at(x, y) != 0; }

    // Every pixel that is not black.
    Pixels litPixels() const {
        Pixels pixels;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (lit(x, y))
                    pixels.insert({x, y});
        return pixels;
    }

    // Every pixel of exactly this colour.
    Pixels pixelsOf(unsigned long rgb) const {
        Pixels pixels;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (at(x, y) == rgb)
                    pixels.insert({x, y});
        return pixels;
    }

    // Rows of '#' (lit) and '.' (black), for readable failure messages.
    std::string picture(int left, int top, int w, int h) const {
        std::string text;
        for (int y = top; y < top + h; ++y) {
            for (int x = left; x < left + w; ++x)
                text += lit(x, y) ? '#' : '.';
            text += '\n';
        }
        return text;
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<unsigned char> rgba_;
};

// All pixels of the rectangle with inclusive edges (left, top)-(right, bottom).
inline PixelGrid::Pixels pixelBlock(int left, int top, int right, int bottom) {
    PixelGrid::Pixels pixels;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            pixels.insert({x, y});
    return pixels;
}

}  // namespace FovixTest

#endif
