// A Fovix program that takes the display over in its 75 Hz mode with a gamma of
// 2.2, says "held", and draws until something ends it: a test then ends it the
// way it names in FOVIX_PROBE (a signal, a lost connection, or "exit": the
// program calls exit() with the canvas still taken). Some endings need more:
//   forkedChild   a child forked before "held" outlives the program by 8 s
//   release       SIGUSR1 makes the program give the canvas back, say
//                 "released" and end normally
//   twoCanvases*  a second canvas is taken over the first, and both are held
#include <fovix.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t releaseAsked = 0;

void askRelease(int) { releaseAsked = 1; }

// Holds every descriptor the program has, the guardian's socket among them,
// but not the test's pipes.
void forkLongLivedChild() {
    if (fork() != 0)
        return;
    prctl(PR_SET_NAME, "probe-child");
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::this_thread::sleep_for(std::chrono::seconds(8));
    _exit(0);
}

}  // namespace

void fovix_main() {
    const char* probe = std::getenv("FOVIX_PROBE");
    const std::string ending = probe ? probe : "";
    std::signal(SIGUSR1, askRelease);
    Fovix::Canvas canvas(1024, 768, 32, 75, Fovix::Canvas::FULLSCREEN);
    Fovix::Color::setGammaValue(2.2, 2.2, 2.2);
    std::unique_ptr<Fovix::Canvas> second;
    if (ending.compare(0, 11, "twoCanvases") == 0)
        second = std::make_unique<Fovix::Canvas>(Fovix::Canvas::FULLSCREEN);
    if (ending == "forkedChild")
        forkLongLivedChild();
    std::cout << "held" << std::endl;
    if (ending == "exit")
        std::exit(3);
    for (int frame = 0; frame < 75 * 30 && !releaseAsked; ++frame) {  // 30 s at most
        canvas.clear(Fovix::Color(0.5), Fovix::Canvas::BACK);
        canvas.flip(1);
    }
    if (releaseAsked) {
        canvas.release();
        std::cout << "released" << std::endl;
    }
}
