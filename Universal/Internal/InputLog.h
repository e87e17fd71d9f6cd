#ifndef FOVIX_INPUT_LOG_H
#define FOVIX_INPUT_LOG_H

#include "Clock.h"
#include "Input.h"

#include <cstdint>

namespace Fovix {

// The time-stamped side of the input state store, kept by the input platform
// as keys and buttons change: the event queue of Input::nextEvent and the time
// of the latest push and release of every key and button. Fixed-size arrays
// only, so recording never allocates.
//
// Every call must be made with APIInputProperties::storeLock held.
class InputLog {
public:
    // When a change was received: the framework's Clock and the system's own
    // time of the event (0 when the change was found by reading the devices).
    struct Stamp {
        Clock time;
        std::uint32_t serverTime;
    };

    // A key code or button went down or up.
    static void key(Keyboard::KeyCode code, bool down, const Stamp& stamp);
    static void button(Mouse::ButtonCode button, bool down, const Stamp& stamp);

    static bool next(Input::Event& event);
    static void flush();
    static unsigned long lost();

    // The latest push (down) or release of a key or button; Clock(0) for none.
    static Clock keyTime(Keyboard::KeyCode code, bool down);
    static Clock buttonTime(Mouse::ButtonCode button, bool down);

private:
    static void add(Input::Event::Device device, int code, bool down, const Stamp& stamp);
};

}  // namespace Fovix

#endif
