#ifndef FOVIX_TEST_X_CONNECTION_H
#define FOVIX_TEST_X_CONNECTION_H

// A test's own connection to the X display, closed with it: the base of the
// probes that look at the display beside the program under test.

#include <X11/Xlib.h>

#include <stdexcept>

namespace FovixTest {

class XConnection {
public:
    XConnection() : display(XOpenDisplay(nullptr)) {
        if (!display)
            throw std::runtime_error("no X display");
        root = DefaultRootWindow(display);
    }
    ~XConnection() { XCloseDisplay(display); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

protected:
    ::Display* display;
    Window root;
};

}  // namespace FovixTest

#endif
