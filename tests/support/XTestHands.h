#ifndef FOVIX_TEST_XTEST_HANDS_H
#define FOVIX_TEST_XTEST_HANDS_H

// What a user's hands would do, through a connection of the test's own and
// XTest. Tests that include this link x11 and xtst, and include it after
// GoogleTest (X11's macros such as None clash with its names).
#include "Point.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

namespace FovixTest {

class Hands {
public:
    Hands() : display_(XOpenDisplay(nullptr)) {}
    ~Hands() {
        if (display_)
            XCloseDisplay(display_);
    }
    Hands(const Hands&) = delete;
    Hands& operator=(const Hands&) = delete;
    bool ready() const { return display_ != nullptr; }
    ::Display* display() const { return display_; }

    int keycode(KeySym symbol) const { return XKeysymToKeycode(display_, symbol); }
    void key(KeySym symbol, bool down) { keycodeEvent(keycode(symbol), down); }
    void keycodeEvent(int keycode, bool down) {
        XTestFakeKeyEvent(display_, keycode, down, CurrentTime);
        XSync(display_, False);
    }
    // Sends without waiting for the server (XFlush instead of XSync).
    void send(KeySym symbol, bool down) {
        XTestFakeKeyEvent(display_, keycode(symbol), down, CurrentTime);
        XFlush(display_);
    }
    void tap(KeySym symbol, std::chrono::microseconds held = std::chrono::microseconds(0)) {
        send(symbol, true);
        if (held.count() > 0)
            std::this_thread::sleep_for(held);
        key(symbol, false);
    }
    void button(unsigned int number, bool down) {
        XTestFakeButtonEvent(display_, number, down, CurrentTime);
        XSync(display_, False);
    }
    // (x, y) in root-window pixels.
    void moveTo(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XSync(display_, False);
    }
    Fovix::Point pointer() const {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &windowX, &windowY,
                      &mask);
        return Fovix::Point(rootX, rootY);
    }

private:
    ::Display* display_;
};

// Polls `condition` every 0.1 ms until it holds (true) or `limit` has passed (false).
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

}  // namespace FovixTest

#endif
