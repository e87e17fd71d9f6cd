/*
 * Gets the X screen's current size from the server, works out a larger size that also holds one
 * CRTC's mode at a position, and asks the server to apply a size. The results go between these
 * steps as plain values, and nothing else is kept between calls.
 */
#include "ScreenSize.h"

#include <algorithm>

namespace Fovix {

ScreenSize ScreenSize::of(::Display* display, int screen) {
    ScreenSize size;
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // The root window's geometry follows every change; DisplayWidth only the connection's start.
    if (XGetGeometry(display, RootWindow(display, screen), &root, &x, &y, &width, &height, &border, &depth)) {
        size.width = static_cast<int>(width);
        size.height = static_cast<int>(height);
    } else {
        size.width = DisplayWidth(display, screen);
        size.height = DisplayHeight(display, screen);
    }
    size.widthMM = DisplayWidthMM(display, screen);
    size.heightMM = DisplayHeightMM(display, screen);
    return size;
}

ScreenSize ScreenSize::holding(int x, int y, const XRRModeInfo& mode, Rotation rotation) const {
    // A mode turned 90 or 270 degrees fills its height across and its width down.
    const bool sideways = (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
    const int modeWidth = static_cast<int>(sideways ? mode.height : mode.width);
    const int modeHeight = static_cast<int>(sideways ? mode.width : mode.height);
    ScreenSize grown = *this;
    // Example: a 1920x1080 screen of 508x286 mm and a 1280x1024 mode at x=1920 give 3200x1080, and
    // the width in millimetres becomes 508*3200/1920 = 846.
    grown.width = std::max(width, x + modeWidth);
    grown.height = std::max(height, y + modeHeight);
    // A zero size would divide by zero, so in that case the millimetres are kept as they were.
    if (width > 0 && height > 0) {
        grown.widthMM = static_cast<int>(static_cast<long long>(widthMM) * grown.width / width);
        grown.heightMM = static_cast<int>(static_cast<long long>(heightMM) * grown.height / height);
    }
    return grown;
}

void ScreenSize::apply(::Display* display, Window root) const {
    XRRSetScreenSize(display, root, width, height, widthMM, heightMM);
}

}  // namespace Fovix
