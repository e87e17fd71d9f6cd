// A Fovix program that streams its frame log to FOVIX_FRAME_LOG, prints the
// file's name, flips 30 frames, waits a second (four batches' time), flips 30
// more, waits again, then flips 10 and kills itself with SIGKILL at once.
#include <fovix.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

void fovix_main() {
    using namespace Fovix;
    Canvas canvas(Canvas::FULLSCREEN);
    canvas.startFrameLog(std::getenv("FOVIX_FRAME_LOG"));
    std::cout << "log " << canvas.frameLogFile() << std::endl;
    for (int block = 0; block < 3; ++block) {
        for (int i = 0; i < (block < 2 ? 30 : 10); ++i) {
            canvas.clear(Color(i % 2 ? 0.25 : 0.75), Canvas::BACK);
            canvas.flip(1, block == 0 ? "first" : block == 1 ? "second" : "last");
        }
        std::cout << "flipped " << canvas.frameLog().size() << std::endl;
        if (block < 2)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::raise(SIGKILL);
}
