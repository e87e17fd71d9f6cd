// A program built against the installed Windows library with pkg-config's
// flags alone: a PNG file written and read back (libpng and zlib), printed
// on standard output.
#include <fovix.h>

#include <cstdio>

using namespace Fovix;

void fovix_main() {
    Image image;
    image.set(3, 2, Image::RGB, Image::UBYTE);
    image.save("consumer.png");
    Image back("consumer.png");
    std::printf("saved and loaded %dx%d\n", static_cast<int>(back.getWidth()), static_cast<int>(back.getHeight()));
}
