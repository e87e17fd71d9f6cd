#ifndef FOVIX_INPUT_H
#define FOVIX_INPUT_H

#include "Keyboard.h"
#include "Mouse.h"

namespace Fovix {

// Start-up of keyboard and mouse input, the background listener, and shortcuts.
//
//   while (!Input::get(Keyboard::escape, Keyboard::pushed)) { ... Display::flip(1); }
//
// The framework's start-up calls initialize() and startListener(). The listener
// is a thread with its own connection to the X server that follows every key
// and button change as it happens (so a tap of any length is never lost) and
// the pointer position; queries on the program's thread read and clear the
// flags it keeps. Each change and each query is one step under one lock.
//
// Without an X display (DISPLAY unset or the server unreachable) programs still
// run: no listener starts, no key or button ever reads as down, the pointer
// stays at (0, 0) and moving it does nothing.
class Input {
public:
    // Opens the input connection, binds the key codes, clears the button flags.
    static void initialize();
    // Starts the listener unless it runs; runningInputListner tells whether it
    // runs afterwards (it stays false when there is no X display).
    static void startListener();
    // Stops the listener and waits for its thread to end. Also done at program end.
    static void stopListener();

    static bool get(Keyboard::KeyCode code, Keyboard::KeyState state);
    static bool get(Mouse::ButtonCode button, Mouse::ButtonState state);

    // Blocks until the key goes down (pressed, previous, pushed) or up
    // (released); see Keyboard::wait.
    static void wait(Keyboard::KeyCode code, Keyboard::KeyState state);

    // Keyboard::refresh(); the mouse flags are left alone.
    static void refresh();

    static bool runningInputListner;
};

} // namespace Fovix

#endif
