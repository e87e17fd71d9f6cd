// A Fovix program that takes over the display and gives it straight back, so
// that tests can watch what a program does when no display can be reached.
#include <fovix.h>

#include <iostream>

void fovix_main() {
    Fovix::Canvas canvas(Fovix::Canvas::FULLSCREEN);
    std::cout << "canvas " << canvas.getWidth() << "x" << canvas.getHeight() << std::endl;
}
