// Textures over the lives of images and canvases: released with the image,
// harmless after their canvas is gone, never confused with a later canvas's.
#include <gtest/gtest.h>

#include <fovix.h>

#include "TestSupport.h"

#include <GL/gl.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <sys/resource.h>

using namespace Fovix;

namespace {

std::array<int, 3> backPixel(int x, int y) {
    std::array<unsigned char, 4> p{};
    glReadBuffer(GL_BACK);
    glReadPixels(x, Display::getHeight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2]};
}

Image filled(const Color& c) {
    Image img(16, 16, Image::RGB, Image::UBYTE);
    img.clear(c);
    return img;
}

// The texture name an image drew with (drawing leaves it bound).
GLuint drawnTexture(const Image& img) {
    img.draw(0, 0);
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return static_cast<GLuint>(name);
}

void expectApiError(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.title, "API ERROR");
        EXPECT_EQ(e.message, message);
    }
}

long minorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

}  // namespace

// A program that makes a new texture for every trial: after the first, its
// storage is memory the process already has, not freshly mapped and faulted in
// page by page (which made a 1024 x 1024 texture take over ten times as long).
TEST(ImageTexture, ANewTextureReusesTheProcessMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator holds freed blocks back and maps new ones";
#endif
    Canvas canvas(Canvas::FULLSCREEN);
    Image img(1024, 1024, Image::RGB, Image::UBYTE);
    img.clear(Color::gray);
    const auto trial = [&img] {
        img.quicken(true);
        glFinish();
        img.quicken(false);
    };
    // The renderer frees a deleted texture's storage some textures later, so the
    // first few (up to nine, with the heap a whole canvas leaves behind; on a busy
    // machine an odd later one) are new memory.
    for (int k = 0; k < 12; ++k)
        trial();
    const long before = minorPageFaults();
    for (int k = 0; k < 8; ++k)
        trial();
    // A fresh 4 MiB texture is 1024 faults: 8192 when every trial maps its own.
    EXPECT_LT(minorPageFaults() - before, 3 * 1024);
}

TEST(ImageTexture, IsDeletedWithItsImage) {
    Canvas canvas(Canvas::FULLSCREEN);
    auto img = std::make_unique<Image>(filled(Color::red));
    img->quicken(true);
    const GLuint name = drawnTexture(*img);
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(glIsTexture(name));
    img.reset();
    EXPECT_FALSE(glIsTexture(name));

    Image again = filled(Color::green);
    again.quicken(true);
    const GLuint second = drawnTexture(again);
    again.quicken(false);
    EXPECT_FALSE(glIsTexture(second));
    again.quicken(true);
    const GLuint third = drawnTexture(again);
    again.release();
    EXPECT_FALSE(glIsTexture(third));
    EXPECT_FALSE(again.isQuickened());
}

TEST(ImageTexture, OutlivingItsCanvasIsHarmless) {
    Image img = filled(Color::red);
    {
        Canvas canvas(Canvas::FULLSCREEN);
        img.quicken(true);
        img.draw(0, 0);
    }
    EXPECT_TRUE(img.isQuickened());
    expectApiError([&] { img.quicken(true); }, "An image can be quickened only while a canvas is set up.");
    img.release();  // the texture went with the canvas's context
    EXPECT_FALSE(img.hasInstance());
}

TEST(ImageTexture, ALaterCanvasNeverSeesAnOldTexture) {
    Image old = filled(Color::red);
    {
        Canvas first(Canvas::FULLSCREEN);
        old.quicken(true);
    }
    Canvas second(Canvas::FULLSCREEN);
    Image fresh = filled(Color::green);
    fresh.quicken(true);
    const GLuint name = drawnTexture(fresh);

    // The old texture cannot be drawn here, and releasing it spares the new one.
    expectApiError([&] { old.draw(0, 0); }, "The image was quickened for another canvas; quicken it again.");
    old.release();
    EXPECT_TRUE(glIsTexture(name));
    second.clear(Color::black, Canvas::BACK);
    fresh.draw(10, 10);
    EXPECT_EQ(backPixel(12, 12), (std::array<int, 3>{0, 255, 0}));

    // Quickened again, an image gets a texture of the current canvas.
    Image revived = filled(Color::blue);
    revived.quicken(true);
    revived.draw(40, 40);
    EXPECT_EQ(backPixel(41, 41), (std::array<int, 3>{0, 0, 255}));
}

TEST(ImageTexture, LoadingMovingAndCopyingQuickenedImages) {
    FovixTest::TemporaryFolder folder;
    Canvas canvas(Canvas::FULLSCREEN);
    const std::string path = folder.path() + "/blue.png";
    filled(Color::blue).save(path);

    Image img = filled(Color::red);
    img.quicken(true);
    const GLuint name = drawnTexture(img);
    img.load(path);  // replaces pixels and texture
    EXPECT_FALSE(img.isQuickened());
    EXPECT_FALSE(glIsTexture(name));

    img.quicken(true);
    Image moved(std::move(img));
    EXPECT_TRUE(moved.isQuickened());
    canvas.clear(Color::black, Canvas::BACK);
    moved.draw(5, 5);
    EXPECT_EQ(backPixel(6, 6), (std::array<int, 3>{0, 0, 255}));

    Image copy;
    copy.from(moved);  // a copy starts plain and shares no texture
    EXPECT_FALSE(copy.isQuickened());
    moved.release();
    canvas.clear(Color::black, Canvas::BACK);
    copy.draw(5, 5);
    EXPECT_EQ(backPixel(6, 6), (std::array<int, 3>{0, 0, 255}));
}
