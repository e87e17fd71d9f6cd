// A small companion for running Spintop on a display nobody looks at:
//
//   spintop_screen_tool shot FILE.png   saves what the screen shows as a PNG file
//   spintop_screen_tool escape          presses and releases Escape (XTest)
//   spintop_screen_tool move DX         puts the pointer DX pixels right of the centre
//
// It works on $DISPLAY and returns 0 on success, 1 on failure.
#include <Color.h>
#include <Exception.h>
#include <Image.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <iostream>
#include <memory>
#include <string>

namespace {

// Lets unique_ptr close the X connection on every return from main, including returns from its
// catch blocks.
struct DisplayCloser {
    void operator()(::Display* d) const { XCloseDisplay(d); }
};
using Connection = std::unique_ptr<::Display, DisplayCloser>;

struct ImageDestroyer {
    void operator()(XImage* i) const { XDestroyImage(i); }
};

// One channel of an X pixel, as a level 0..1.
double channel(unsigned long pixel, unsigned long mask) {
    // A zero mask would make the shift loop below run forever, so such a channel reads as 0.
    if (mask == 0)
        return 0;
    int shift = 0;
    // Shifts the channel down to bit 0 and divides by its full value. For example, mask 0xFF00 and
    // pixel 0x8000 give shift 8, giving 0x80 / 0xFF, about 0.502.
    while (!((mask >> shift) & 1))
        ++shift;
    return static_cast<double>((pixel & mask) >> shift) / static_cast<double>(mask >> shift);
}

bool saveScreen(::Display* display, const std::string& path) {
    // The root window covers the whole screen, so its size is the size of the shot.
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    std::unique_ptr<XImage, ImageDestroyer> shot(
        XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap));
    if (!shot) {
        std::cerr << "spintop_screen_tool: the screen cannot be read" << std::endl;
        return false;
    }
    // The pixels are copied one by one into an opaque RGB picture. save() may throw a
    // Fovix::Exception, which main reports with exit code 1.
    Fovix::Image picture(attributes.width, attributes.height, Fovix::Image::RGB, Fovix::Image::UBYTE);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long p = XGetPixel(shot.get(), x, y);
            picture.pix(x, y,
                        Fovix::Color(channel(p, shot->red_mask), channel(p, shot->green_mask),
                                     channel(p, shot->blue_mask), 1));
        }
    picture.save(path);
    return true;
}

void pressEscape(::Display* display) {
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    // Sends a press and then a release. XSync after each makes the server handle the press before
    // the release, and both before the connection closes.
    XTestFakeKeyEvent(display, escape, True, CurrentTime);
    XSync(display, False);
    XTestFakeKeyEvent(display, escape, False, CurrentTime);
    XSync(display, False);
}

void movePointer(::Display* display, int dx) {
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    // The position is in root coordinates: the horizontal centre plus DX, at the vertical centre.
    XTestFakeMotionEvent(display, DefaultScreen(display), attributes.width / 2 + dx, attributes.height / 2,
                         CurrentTime);
    XSync(display, False);
}

int usage() {
    std::cerr << "usage: spintop_screen_tool shot FILE.png | escape | move DX" << std::endl;
    return 2;
}

}  // namespace

// Exit codes are 0 for success, 1 for failure and 2 for usage. A known command given the wrong
// number of arguments falls through to usage().
int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    // The display is opened before the command is checked, so an unknown command with no display
    // returns 1 rather than 2.
    Connection display(XOpenDisplay(nullptr));
    if (!display) {
        std::cerr << "spintop_screen_tool: no X display" << std::endl;
        return 1;
    }
    try {
        if (command == "shot" && argc == 3)
            return saveScreen(display.get(), argv[2]) ? 0 : 1;
        if (command == "escape" && argc == 2) {
            pressEscape(display.get());
            return 0;
        }
        if (command == "move" && argc == 3) {
            // std::stoi throws on a DX that is not a number or is out of range, and the
            // std::exception handler turns that into exit code 1.
            movePointer(display.get(), std::stoi(argv[2]));
            return 0;
        }
    } catch (const Fovix::Exception& e) {
        std::cerr << e.to_s() << std::endl;
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "spintop_screen_tool: " << e.what() << std::endl;
        return 1;
    }
    return usage();
}
