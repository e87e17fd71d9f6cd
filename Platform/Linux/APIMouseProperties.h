#ifndef FOVIX_LINUX_API_MOUSE_PROPERTIES_H
#define FOVIX_LINUX_API_MOUSE_PROPERTIES_H

#include "Internal/InputLog.h"
#include "MainDisplay.h"
#include "Mouse.h"

#include <cstdint>

struct _XDisplay;

namespace Fovix {

// The mouse part of the input state store. Buttons 1, 3 and 2 of the X pointer
// are Mouse::left, right and middle; positions are pixels of the main display
// (root-window pixels less the main display's origin, see MainDisplay.h).
class APIMouseProperties {
public:
    struct Position {
        std::int32_t x;
        std::int32_t y;
    };

    // The pointer and its buttons as one query reads them.
    struct Reading {
        Position position;
        bool down[3];  // by Mouse::ButtonCode
    };

    // Twelve flags, 0 or 1, index = button + 3 * state.
    static unsigned char buttonstate[12];
    // The position at the last sample.
    static Position position_;

    static void initialize();
    static void refresh();

    // One sample of buttons and pointer: for each button previous = pressed,
    // pressed = down now, and pushed / released when the button changed since
    // the last sample. The state now is the one the listener follows while it
    // runs, and one pointer query (a round trip) otherwise.
    // With `publish` the sampled position goes to Mouse::x and Mouse::y in the
    // same step (Mouse::update). Every button change goes to the InputLog.
    static void update(bool publish = false);
    static void getPosition(int& x, int& y);
    // Moves the system pointer to (x, y), kept on the main display, and waits
    // until the server has moved it. With `publish`, x and y go to Mouse::x and Mouse::y in the same step
    // that records the move, so no sample can put the old position back.
    static void setPosition(int x, int y, bool publish = false);
    // Reads flag button + 3 * state and clears it.
    static bool get(Mouse::ButtonCode button, Mouse::ButtonState state);

    // The pointer, relative to `area`, and buttons now on `display` (one round
    // trip; takes no lock).
    static Reading pointerOn(_XDisplay* display, const MainDisplayArea& area);

    // The listener's samples publish the position to Mouse::x and Mouse::y.
    // For the listener: one button changed; then a sample (one locked step).
    static void followButton(Mouse::ButtonCode button, bool down, const InputLog::Stamp& stamp);
    // For the listener: the pointer went to (x, y); then a sample. The position
    // is dropped when the program moved the pointer after `moveCount` was read
    // (the read may predate that move); the answer says whether it was kept.
    static bool followPointer(int x, int y, unsigned moveCount);
    // For the listener without raw events: buttons and pointer as read now
    // (the position only when the program has not moved the pointer since
    // `moveCount` was read); then a sample.
    static void followAll(const Reading& now, unsigned moveCount, const InputLog::Stamp& stamp);
    // For the listener: settling sample with nothing changed.
    static void settle();
    // For the listener's start: buttons and pointer as read now, no edges.
    static void startFrom(const Reading& now);
    // How many times the program has moved the pointer (read under the lock).
    static unsigned moveCount();

private:
    static void sampleLocked(bool publish, const InputLog::Stamp& stamp);
    static bool buttonsDown_[3];  // the buttons down now, as followed
    static Position pointer_;     // the pointer now, as followed
    static unsigned moves_;       // pointer moves made by the program
};

}  // namespace Fovix

#endif
