// A Fovix program that quickens a 300 x 200 image, draws it at (10, 20) and
// reports the context's texture abilities, the texture's size and whether the
// drawn picture is exact. Tests run it with Mesa's version and extension
// overrides to reach the power-of-two path.
#include <fovix.h>

#include <GL/gl.h>

#include <cstring>
#include <iostream>
#include <vector>

using namespace Fovix;

namespace {

Color level(int x, int y) {
    return Color((x * 7 + y) % 256 / 255.0, (y * 3) % 256 / 255.0, (x + 2 * y) % 256 / 255.0, 1);
}

int byte(double v) { return static_cast<int>(v * 255 + 0.5); }

}  // namespace

void fovix_main() {
    Canvas canvas(Canvas::FULLSCREEN);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::cout << "version " << glGetString(GL_VERSION) << "\n"
              << "npot-extension "
              << (extensions && std::strstr(extensions, "GL_ARB_texture_non_power_of_two") ? 1 : 0) << "\n";

    Image img(300, 200, Image::RGB, Image::UBYTE);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            img.pix(x, y, level(x, y));
    img.quicken(true);
    canvas.clear(Color::black, Canvas::BACK);
    img.draw(10, 20);

    GLint width = 0, height = 0;  // the texture the draw left bound
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::cout << "texture " << width << " " << height << "\n";

    std::vector<unsigned char> screen(canvas.getWidth() * canvas.getHeight() * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, canvas.getWidth(), canvas.getHeight(), GL_RGB, GL_UNSIGNED_BYTE, screen.data());
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 330; ++x) {
            const unsigned char* p = &screen[((canvas.getHeight() - 1 - y) * canvas.getWidth() + x) * 3];
            const bool inside = x >= 10 && x < 310 && y >= 20 && y < 220;
            const Color c = inside ? level(x - 10, y - 20) : Color::black;
            if (p[0] != byte(c.r) || p[1] != byte(c.g) || p[2] != byte(c.b))
                ++wrong;
        }
    std::cout << "wrong-pixels " << wrong << std::endl;
}
