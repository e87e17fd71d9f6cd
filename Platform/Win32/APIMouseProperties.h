#ifndef FOVIX_WIN32_API_MOUSE_PROPERTIES_H
#define FOVIX_WIN32_API_MOUSE_PROPERTIES_H

#include "Mouse.h"

#include <cstdint>

namespace Fovix {

// The mouse part of the input state store on Windows. Button flags change only
// when the message pump handles a button message of the canvas window (a
// button going down sets pressed and pushed, going up clears pressed and sets
// released; previous is never set). A sample reads the pointer position in
// screen pixels (GetCursorPos).
class APIMouseProperties {
public:
    // A point of two signed 32-bit values, x then y, as GetCursorPos writes it.
    struct Position {
        std::int32_t x;
        std::int32_t y;
    };

    // Twelve flags, 0 or 1, index = button + 3 * state.
    static unsigned char buttonstate[12];
    // The position at the last sample.
    static Position position_;

    static void initialize();
    static void refresh();
    // Reads the pointer position; with `publish` it also goes to Mouse::x and
    // Mouse::y (Mouse::update).
    static void update(bool publish = false);
    static void getPosition(int& x, int& y);
    // Moves the system pointer (SetCursorPos); with `publish`, x and y also go
    // to Mouse::x and Mouse::y.
    static void setPosition(int x, int y, bool publish = false);
    // Reads flag button + 3 * state and clears it.
    static bool get(Mouse::ButtonCode button, Mouse::ButtonState state);

    // For the message pump: a button went down or up (stamped now, with the
    // message's time, in the InputLog).
    static void buttonMessage(Mouse::ButtonCode button, bool down);
};

}  // namespace Fovix

#endif
