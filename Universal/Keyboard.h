#ifndef FOVIX_KEYBOARD_H
#define FOVIX_KEYBOARD_H

#include "Clock.h"

#include <vector>

namespace Fovix {

// The keyboard, polled by key code.
//
//   if (Keyboard::get(Keyboard::space, Keyboard::pushed)) ...   // once per press
//   if (Keyboard::get(Keyboard::shift, Keyboard::pressed)) ...  // while held
//
// The input listener (see Input) keeps four flags per key up to date:
//   pressed   the key was down at the latest sample
//   previous  it was down at the sample before the latest
//   pushed    it went down at some sample since this flag was last read
//   released  it went up at some sample since this flag was last read
// Reading previous, pushed or released clears that flag, so each press is seen
// once however many samples pass; reading pressed clears nothing.
//
// Each code is bound to the key that carries its symbol, unshifted, on the
// current keyboard map (keypad digits and keypad decimal also on their Num Lock
// level). A code whose symbol no key carries reads as never pressed: on a US
// map that is yen, caret, underscore, colon, at, keypad comma and keypad clear.
// Windows: the same from the keyboard layout; keypad comma, keypad equals and
// keypad clear have no key there, and keys are read as the keyboard sends
// them (Raw Input), so they count while another window has the focus.
// A query is a table look-up under the input lock: it never allocates and never
// waits on the listener longer than one sample takes.
//
// Reaction times: every push and release is also stamped on the framework's
// Clock as it is received (see Input for how finely), the clock of frame onsets:
//
//   Input::refresh();                                // forget earlier presses
//   Clock onset = ...;                               // the stimulus frame's onset
//   while (!Keyboard::get(Keyboard::space, Keyboard::pushed)) Display::flip(1);
//   double rt = (Keyboard::pushedAt(Keyboard::space) - onset).at_msec();
//
//   Keyboard::Response answer;                       // or wait for one of several keys
//   if (Keyboard::waitAny({Keyboard::F, Keyboard::J}, 2000, answer))
//       rt = (answer.time - onset).at_msec();        // answer.code is F or J
class Keyboard {
public:
    enum KeyCode {
        digit1 = 0,
        digit2,
        digit3,
        digit4,
        digit5,
        digit6,
        digit7,
        digit8,
        digit9,
        digit0,
        A = 10,
        B,
        C,
        D,
        E,
        F,
        G,
        H,
        I,
        J,
        K,
        L,
        M,
        N,
        O,
        P,
        Q,
        R,
        S,
        T,
        U,
        V,
        W,
        X,
        Y,
        Z,
        comma = 36,
        period,
        slash,
        pad0 = 39,
        pad1,
        pad2,
        pad3,
        pad4,
        pad5,
        pad6,
        pad7,
        pad8,
        pad9,
        enter = 49,
        space,
        escape,
        up,
        down,
        left,
        right,
        shift,
        control,
        alt,
        minus,
        // 60 is not assigned: it reads as never pressed.
        yen = 61,
        caret,
        underscore,
        semicolon,
        colon,
        leftBracket,
        rightBracket,
        at,
        padComma = 69,
        padDecimal,
        padEnter,
        padPlus,
        padMinus,
        padMultiply,
        padDivide,
        padEquals,
        padClear
    };
    static const int keyCodeCount = 78;

    enum KeyState { pressed = 0, previous = 1, pushed = 2, released = 3 };

    // Binds the key codes to the keys of the current keyboard map. Called once
    // by Input::initialize().
    static void initialize();

    // Takes one sample of the whole keyboard: previous = pressed, pressed = the
    // keys down now, and pushed / released set for the keys that changed.
    static void update();

    // Clears the pushed and released flags of every key; pressed stays. On
    // Windows it first handles the window messages waiting, so that a key
    // pressed before the call is not counted after it.
    static void refresh();

    // The flag `state` of the key `code`, cleared by the read unless `state`
    // is pressed. Throws "ARGUMENT ERROR" for a code or state out of range.
    static bool get(KeyCode code, KeyState state);
    static bool getKey(KeyCode code, KeyState state);

    // Blocks until the key goes down (state true) or up (state false), then
    // consumes that pushed or released flag. A press or release that came before
    // the call and was not read yet ends the wait at once. Without a running
    // listener the keyboard is sampled about every millisecond meanwhile.
    // Throws "API ERROR" when there is no keyboard to wait on (no X display).
    static void wait(KeyCode code, bool state);

    // True when no key at all was down at the latest sample.
    static bool allReleased();

    // When the key last went down (pushedAt) or up (releasedAt), on the
    // framework's Clock; Clock(0) when it has not since the program started.
    // Reads only: no flag is cleared. Throws "ARGUMENT ERROR" for a code out
    // of range.
    static Clock pushedAt(KeyCode code);
    static Clock releasedAt(KeyCode code);

    // The key that ended waitAny, and when it went down.
    struct Response {
        KeyCode code;
        Clock time;
    };
    // Waits until one of `codes` is pushed, at most `timeout_ms` milliseconds
    // (infinity: no limit; 0: only looks). Then consumes that key's pushed
    // flag, puts the key and the time of its push into `response` and answers
    // true; on time-out answers false and leaves `response` alone. As with
    // wait, a push not read yet ends the wait at once, with the time of that
    // first push (the key pushed earliest, when several keys have one, however
    // often any was pushed since): call Input::refresh() first to forget them.
    // Codes no key of the keyboard map carries are ignored.
    // Throws "API ERROR" when there is no keyboard (no X display), and
    // "ARGUMENT ERROR" for an empty set, a code out of range, a set of which no
    // key carries any code, or a time-out that is negative or not a number.
    static bool waitAny(const std::vector<KeyCode>& codes, double timeout_ms, Response& response);
};

}  // namespace Fovix

#endif
