#ifndef FOVIX_MAIN_DISPLAY_H
#define FOVIX_MAIN_DISPLAY_H

struct _XDisplay;

namespace Fovix {

// The main display's rectangle in root-window pixels: the CRTC of the primary
// RandR output, else of the first connected output that has one; the whole
// root window on a server without RandR 1.3 or with no such output. A few
// round trips; takes no lock.
struct MainDisplayArea {
    int x;
    int y;
    int width;
    int height;
};
MainDisplayArea mainDisplayArea(_XDisplay* display);

}  // namespace Fovix

#endif
