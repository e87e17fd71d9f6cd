#ifndef FOVIX_SCREEN_SIZE_H
#define FOVIX_SCREEN_SIZE_H

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace Fovix {

// The size of an X screen (the root window) in pixels and millimetres, which
// RandR changes with XRRSetScreenSize. Every CRTC must lie inside it: a mode
// larger than the screen needs the screen grown first, and the screen shrinks
// back only after the mode is put back.
struct ScreenSize {
    int width = 0;
    int height = 0;
    int widthMM = 0;
    int heightMM = 0;

    // The size now. The millimetres are those the connection was opened with:
    // current on a connection opened just before.
    static ScreenSize of(::Display* display, int screen);

    // The smallest size holding this one and a CRTC at (x, y) that shows
    // `mode` turned by `rotation`, at the same pixels per millimetre.
    ScreenSize holding(int x, int y, const XRRModeInfo& mode, Rotation rotation) const;

    bool sameAs(const ScreenSize& other) const { return width == other.width && height == other.height; }

    // Asks the server for this size; errors arrive through the error handler.
    void apply(::Display* display, Window root) const;
};

}  // namespace Fovix

#endif
