#ifndef FOVIX_WINDOW_COPIES_H
#define FOVIX_WINDOW_COPIES_H

#include <cstdint>

#include <X11/Xlib.h>

namespace Fovix {

// Which request of a software swap copied the frame into the window, as the
// X server says it: a Damage report on the window, sent while the server
// carries out the copying request, carries that request's number. A software
// swap (Mesa's llvmpipe on Xvfb, Xorg's dummy driver or Xwayland) sends the
// copy and a round trip or two; which of them is the copy differs between the
// first swap and the later ones, so it is read, not assumed.
//
//   WindowCopies copies(display, window);
//   const unsigned long first = NextRequest(display);
//   glXSwapBuffers(display, window);
//   const std::uint32_t copy = copies.copyRequest(first, NextRequest(display), deadline);
//
// The reports come through the connection's Xlib event queue; only Damage
// reports for the window are taken from it. Without the Damage extension it
// is inactive, and the first request of the swap stands for the copy (the
// copy in every swap after the first, as measured on Xvfb).
class WindowCopies {
public:
    WindowCopies(::Display* display, Window window);
    ~WindowCopies();
    WindowCopies(const WindowCopies&) = delete;
    WindowCopies& operator=(const WindowCopies&) = delete;

    bool active() const { return damage != 0; }

    // The number of the request among [first, end) that copied into the
    // window: the first reported, waiting for the report until `deadline`
    // (ns, CLOCK_MONOTONIC). `first` when none is reported by then.
    std::uint32_t copyRequest(unsigned long first, unsigned long end, double deadline);

private:
    ::Display* display;
    Window window;
    unsigned long damage = 0;
    int notifyType = 0;
};

}  // namespace Fovix

#endif
