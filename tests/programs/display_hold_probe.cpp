// A Fovix program that takes the display over in its 75 Hz mode with a gamma of
// 2.2, says "held", and draws until something ends it: a test then ends it the
// way it names in FOVIX_PROBE (a signal, a lost connection, or "exit": the
// program calls exit() with the canvas still taken).
#include <fovix.h>

#include <cstdlib>
#include <iostream>
#include <string>

void fovix_main() {
    const char* probe = std::getenv("FOVIX_PROBE");
    const std::string ending = probe ? probe : "";
    Fovix::Canvas canvas(1024, 768, 32, 75, Fovix::Canvas::FULLSCREEN);
    Fovix::Color::setGammaValue(2.2, 2.2, 2.2);
    std::cout << "held" << std::endl;
    if (ending == "exit")
        std::exit(3);
    for (int frame = 0; frame < 75 * 30; ++frame) {  // 30 s at most
        canvas.clear(Fovix::Color(0.5), Fovix::Canvas::BACK);
        canvas.flip(1);
    }
}
