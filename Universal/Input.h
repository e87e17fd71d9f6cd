#ifndef FOVIX_INPUT_H
#define FOVIX_INPUT_H

#include "Clock.h"
#include "Keyboard.h"
#include "Mouse.h"

#include <cstdint>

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
//
// Every key and button event is also stamped on the framework's Clock as it is
// received and kept in a queue, for reaction times that do not depend on how
// often the program looks. Frame onsets are on the same Clock, so
//
//   Input::flushEvents();                        // at the trial's start
//   Clock onset = ...;                           // the stimulus frame's onset
//   Input::Event event;
//   while (Input::nextEvent(event))              // at every flip, or after the trial
//       if (event.device == Input::Event::keyboard && event.down)
//           rt = (event.time - onset).at_msec();    // milliseconds
//
// Linux: the listener takes the Clock when the X server's event reaches it,
// typically a few tenths of a millisecond after the key went down, however
// rarely the program polls. It runs at a real-time level where the system
// allows that (root, CAP_SYS_NICE or RLIMIT_RTPRIO; one line on standard error
// says where not), so that a busy program or machine does not delay it; and
// where the X server's event time is on the same clock (a local Xorg or Xvfb),
// a stamp is never later than that time allows (its millisecond, plus one).
// Windows: there is no listener; the stamp is taken
// on the performance counter when the message pump sees the input, that is at
// the program's next keyboard query (which handles one waiting message),
// Mouse::update, refresh or nextEvent (which handle all of them): it is only as
// fine as the program polls, a frame late when it polls once per flip.
// Changes found by reading the devices rather than from events (Linux with no
// listener running) are stamped when they are read.
class Input {
public:
    // One key or button going down or up.
    struct Event {
        enum Device { keyboard, mouse };
        Device device;
        int code;    // a Keyboard::KeyCode (keyboard) or Mouse::ButtonCode (mouse)
        bool down;   // true: it went down (a push); false: it went up (a release)
        Clock time;  // when it was received, on the framework's Clock
        // The system's own time of the event, in its milliseconds, wrapping at
        // 2^32; kept for checking. Linux: the X server's event time (a local
        // server counts CLOCK_MONOTONIC milliseconds, so `time` follows it by
        // the delivery delay). Windows: the message time (GetMessageTime). 0
        // when the change was found by reading the devices.
        std::uint32_t serverTime;
    };

    // The queue holds this many events; when it is full, the oldest make room
    // and are counted by lostEvents(). It is filled without allocating.
    static const int eventCapacity = 1024;

    // Takes the oldest event not read yet out of the queue; false when there is
    // none (always so without an X display). Events come in the order received.
    static bool nextEvent(Event& event);
    // Empties the queue and resets lostEvents() (say at a trial's start). Flags
    // and push times are left alone: a press before the call still reads as
    // pushed (Keyboard::get, waitAny) until refresh() clears the flags. At a
    // trial's start, to forget every earlier press both ways, call both:
    //
    //   Input::refresh();       // the keyboard's pushed and released flags
    //   Input::flushEvents();   // the stamped events' queue
    static void flushEvents();
    // How many events were dropped from a full queue since the last flush.
    static unsigned long lostEvents();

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

    // Keyboard::refresh(): clears the keyboard's pushed and released flags;
    // the mouse flags are left alone. The event queue is another state:
    // refresh() leaves its events in it (nextEvent still returns them) and
    // flushEvents() empties it. Call both to forget every earlier press.
    static void refresh();

    static bool runningInputListner;
};

}  // namespace Fovix

#endif
