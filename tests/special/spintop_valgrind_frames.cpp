// Counts the frames a program shows, for a test that watches it from outside:
// loaded with LD_PRELOAD, it passes every glXSwapBuffers call on to the real
// one and then writes the number of swaps so far into the file named by
// FOVIX_FRAME_COUNT_FILE (a decimal number, rewritten in place).
#include <GL/glx.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

using SwapBuffers = void (*)(Display*, GLXDrawable);

SwapBuffers realSwapBuffers() {
    static const auto real = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    return real;
}

// The counter file, opened on the first swap; -1 when none is named or it cannot be opened.
int counterFile() {
    static const int fd = [] {
        const char* path = std::getenv("FOVIX_FRAME_COUNT_FILE");
        return path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

void record(unsigned long frames) {
    const int fd = counterFile();
    if (fd < 0)
        return;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lu\n", frames);
    // The count only grows, so rewriting from the start never leaves old digits behind.
    if (pwrite(fd, text, static_cast<size_t>(length), 0) != length)
        return;
}

unsigned long frames = 0;

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    if (const SwapBuffers real = realSwapBuffers())
        real(display, drawable);
    record(++frames);
}
