#ifndef FOVIX_MOUSE_H
#define FOVIX_MOUSE_H

#include "Clock.h"
#include "Point.h"

#include <atomic>
#include <cstdint>

namespace Fovix {

class APIMouseProperties;

// The mouse: button flags, the pointer position and a software pointer.
//
//   int x = Mouse::x;                        // pointer x in screen pixels
//   Mouse::position = Point(100, 200);       // moves the system pointer
//   if (Mouse::get(Mouse::left, Mouse::pushed)) ...
//   Mouse::show();                           // the canvas draws a cross on every flip
//   Clock t = Mouse::pushedAt(Mouse::left);  // when the left button last went down
//
// Buttons 1, 3 and 2 of the pointer are left, right and middle. The flags mean
// what they mean for keys (see Keyboard), except that every query clears the
// flag it reads, pressed included; the next sample sets pressed again while the
// button is still down (without a new push).
// Every push and release is stamped on the framework's Clock as it is received
// and queued with the key events (see Input::nextEvent).
// Positions are in pixels of the main display, (0, 0) at its top-left corner,
// which are canvas pixels too since the canvas covers that display. Beside a
// second monitor a position may lie outside 0..width-1 (the pointer is on the
// other monitor); on Linux a moved pointer is kept on the main display.
// Under Xwayland (a Wayland desktop on Linux) the compositor owns the pointer
// and honours no move: assigning Mouse::x, Mouse::y or Mouse::position stores
// the values but does not move the system pointer, and the next
// Mouse::update() reads the pointer where it is.
class Mouse {
public:
    enum ButtonCode { left = 0, right = 1, middle = 2 };
    enum ButtonState { pressed = 0, previous = 1, pushed = 2, released = 3 };

    // The type of Mouse::x and Mouse::y: one 32-bit coordinate, read and
    // written whole.
    class POSITIONVAL {
    public:
        constexpr POSITIONVAL() : value_(0) {}
        POSITIONVAL(const POSITIONVAL&) = delete;

        // Takes one sample of buttons and pointer (which does not change this
        // value), then answers the position as of the last Mouse::update().
        operator int() const;
        // Stores v, then moves the system pointer to (Mouse::x, Mouse::y).
        int operator=(int v);
        int operator=(const POSITIONVAL& other) { return *this = static_cast<int>(other); }

    private:
        friend class Mouse;
        friend class APIMouseProperties;
        std::atomic<std::int32_t> value_;
    };

    // The type of Mouse::position: the pointer as a Point.
    class POSITION {
    public:
        // Takes one sample, then answers Point(Mouse::x, Mouse::y).
        operator Point() const;
        // Mouse::x = p.x and Mouse::y = p.y, each truncated toward zero, then
        // one move of the system pointer there; answers the new position.
        Point operator=(const Point& p);
    };

    static POSITIONVAL x;
    static POSITIONVAL y;
    static POSITION position;

    // Clears the twelve button flags and hides the software pointer.
    static void initialize();
    // Takes one sample of buttons and pointer, then copies the pointer position
    // into Mouse::x and Mouse::y. On Windows it first handles the window
    // messages waiting, which carry the button changes.
    static void update();
    // Clears the twelve button flags.
    static void refresh();
    // The flag `state` of `button`, cleared by the read (pressed too). Throws
    // "ARGUMENT ERROR" for a button or state out of range.
    static bool get(ButtonCode button, ButtonState state);

    // When the button last went down (pushedAt) or up (releasedAt), on the
    // framework's Clock; Clock(0) when it has not since the program started.
    // Reads only. Throws "ARGUMENT ERROR" for a button out of range.
    static Clock pushedAt(ButtonCode button);
    static Clock releasedAt(ButtonCode button);

    // Whether the canvas draws the software pointer on every flip.
    static void show();
    static void hide();
    // Draws the software pointer on the default canvas at (Mouse::x, Mouse::y)
    // when it is shown: a white cross nine pixels across with a one-pixel black
    // border. Takes no sample. Canvas::flip calls it last before the swap.
    static void drawPointer();

private:
    static bool show_local_pointer_;
};

}  // namespace Fovix

#endif
