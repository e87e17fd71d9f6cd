#ifndef FOVIX_API_KEYBOARD_PROPERTIES_H
#define FOVIX_API_KEYBOARD_PROPERTIES_H

#include "Keyboard.h"

namespace Fovix {

// The keyboard part of the input state store on Windows: four sets of 256
// bytes indexed by virtual-key code, in the form GetKeyboardState writes them;
// a key counts as set when bit 7 (0x80) of its byte is 1.
class APIKeyboardProperties {
public:
    // The four flag sets, indexed by Keyboard::KeyState: pressed, previous,
    // pushed, released.
    static unsigned char key[4][256];
    // The virtual-key code bound to each Keyboard::KeyCode; 0 for a code with
    // no key (caret, underscore, at, padComma, padDecimal, padEnter,
    // padEquals, padClear and the unassigned 60). semicolon and colon share
    // VK_OEM_1.
    static unsigned char keybinder[Keyboard::keyCodeCount];

    // Clears the four sets, then binds the codes.
    static void initialize();
    static void bindKeyCode();

    // One sample: previous = pressed; pressed = GetKeyboardState; then per
    // byte pushed |= pressed & (pressed ^ previous) and
    // released |= previous & (pressed ^ previous).
    static void update();
    // Clears pushed and released.
    static void refresh();
    // The query: one step of the message pump, then bit 7 of the code's byte
    // in set `state`, whose byte is cleared unless `state` is pressed.
    static bool get(Keyboard::KeyCode code, Keyboard::KeyState state);
    // True when no key was down at the latest sample (mouse buttons, which
    // GetKeyboardState also reports, do not count).
    static bool allReleased();
    // Queries the key's pushed (down) or released (!down) flag about every
    // millisecond until it is set.
    static void wait(Keyboard::KeyCode code, bool down);
};

} // namespace Fovix

#endif
