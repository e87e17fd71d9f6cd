// A Fovix program that draws a Gabor and prints "drawn", or the error that
// refused it. Tests run it with Mesa's version override to get a context
// without shaders.
#include <fovix.h>

#include <iostream>

void fovix_main() {
    Fovix::Canvas canvas(Fovix::Canvas::FULLSCREEN);
    try {
        Fovix::Gabor().centering(100, 100).draw(canvas);
        std::cout << "drawn" << std::endl;
    } catch (const Fovix::Exception& e) {
        std::cout << e.to_s() << std::endl;
    }
}
