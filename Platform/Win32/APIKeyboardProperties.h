#ifndef FOVIX_WIN32_API_KEYBOARD_PROPERTIES_H
#define FOVIX_WIN32_API_KEYBOARD_PROPERTIES_H

#include "Clock.h"
#include "Keyboard.h"

namespace Fovix {

// The keyboard part of the input state store on Windows: four sets of 256
// bytes indexed by virtual-key code, in the form GetKeyboardState writes them;
// a key counts as set when bit 7 (0x80) of its byte is 1. Keys followed from
// Raw Input are stored by the key itself: the keypad's digit and decimal keys
// as VK_NUMPAD0..9 and VK_DECIMAL whether Num Lock is on or not, keypad Enter
// at padEnterKey (it has no virtual-key code of its own), and the shift,
// control and alt keys both as VK_SHIFT (etc.) and as their left or right key.
class APIKeyboardProperties {
public:
    // The four flag sets, indexed by Keyboard::KeyState: pressed, previous,
    // pushed, released.
    static unsigned char key[4][256];
    // The store index bound to each Keyboard::KeyCode; 0 for a code with no key.
    static unsigned char keybinder[Keyboard::keyCodeCount];
    // Keypad Enter's index: a virtual-key code Windows leaves unassigned.
    static const int padEnterKey = 0x0E;

    // Clears the four sets, then binds the codes.
    static void initialize();
    // Binds each code as Keyboard.h documents, from the current keyboard
    // layout: a punctuation code to the key that types its character without
    // shift (VkKeyScanEx), and none when no key does; the keypad codes to the
    // keypad keys (keypad comma, equals and clear to none); the others to
    // their fixed virtual keys.
    static void bindKeyCode();

    // One sample: previous = pressed; pressed = the keys followed from Raw
    // Input (or GetKeyboardState without it); then per byte
    // pushed |= pressed & (pressed ^ previous) and
    // released |= previous & (pressed ^ previous). Every bound key that
    // changed goes to the InputLog, stamped now with the last message's time.
    static void update();
    // Clears pushed and released.
    static void refresh();
    // The query: one step of the message pump, then bit 7 of the code's byte
    // in set `state`, whose byte is cleared unless `state` is pressed.
    static bool get(Keyboard::KeyCode code, Keyboard::KeyState state);
    // True when no key was down at the latest sample (mouse buttons, which
    // GetKeyboardState also reports, do not count).
    static bool allReleased();
    // There is always a keyboard to wait on.
    static bool available();
    // Handles the messages waiting and looks at the pushed (down) or released
    // (!down) flags of the `count` codes about every millisecond until one is set, at most `timeoutMs`
    // milliseconds; clears it and answers its index in `codes`, with the time
    // of that change in `time`: the first change since the flag was last
    // cleared (the one set earliest, when several are set). -1 on time-out.
    static int waitAny(const Keyboard::KeyCode* codes, int count, bool down, double timeoutMs, Clock& time);

    // For the message pump: whether keys are followed from Raw Input.
    static void followRawInput(bool on);
    // For the message pump: a key from Raw Input went down or up; then a sample.
    static void follow(int scanCode, bool extended, int virtualKey, bool down);
};

}  // namespace Fovix

#endif
