#ifndef FOVIX_LINUX_API_KEYBOARD_PROPERTIES_H
#define FOVIX_LINUX_API_KEYBOARD_PROPERTIES_H

#include "Internal/InputLog.h"
#include "Keyboard.h"

#include <cstdint>

struct _XDisplay;

namespace Fovix {

// The keyboard part of the input state store, by X key code (8 to 255).
class APIKeyboardProperties {
public:
    // One bit per X key code.
    struct KeySet {
        std::uint64_t word[4];

        bool has(int keycode) const { return (word[keycode >> 6] >> (keycode & 63)) & 1u; }
        void set(int keycode, bool down);
        void clear();
        bool empty() const;
    };

    // The four flag sets, indexed by Keyboard::KeyState: pressed, previous,
    // pushed, released.
    static KeySet key[4];
    // The X key code bound to each Keyboard::KeyCode; 0 when no key carries it.
    static unsigned char keybinder[Keyboard::keyCodeCount];

    // Binds the key codes (bindKeyCode).
    static void initialize();
    // Binds each code to the lowest key code whose unshifted symbol is the
    // code's symbol; keypad digits and keypad decimal also match on the key's
    // second (Num Lock) level. No X display: every code stays unbound.
    static void bindKeyCode();

    // One sample: previous = pressed, pressed = the keys down now, then
    // pushed |= pressed & ~previous and released |= previous & ~pressed.
    // The keys down now are those the listener follows while it runs, and a
    // keymap read (one round trip) otherwise. Every bound key that changed goes
    // to the InputLog with the sample's stamp.
    static void update();
    static void refresh();
    // The query: the flag, cleared unless `state` is pressed.
    static bool get(Keyboard::KeyCode code, Keyboard::KeyState state);
    static bool allReleased();
    // Whether there is a keyboard to wait on (an X display).
    static bool available();
    // Waits until the pushed (down) or released (!down) flag of one of the
    // `count` codes is set, at most `timeoutMs` milliseconds; clears it and
    // answers its index in `codes` with the time of that change in `time`:
    // the first change since the flag was last cleared. When several are set,
    // the one set earliest wins. -1 on time-out.
    static int waitAny(const Keyboard::KeyCode* codes, int count, bool down, double timeoutMs, Clock& time);

    // The keys down now on `display` (one keymap round trip; takes no lock).
    static KeySet keysDownOn(_XDisplay* display);

    // For the listener: one key changed; then a sample (one locked step).
    static void follow(int keycode, bool down, const InputLog::Stamp& stamp);
    // For the listener: the whole keyboard as read now; then a sample.
    static void followAll(const KeySet& down, const InputLog::Stamp& stamp);
    // For the listener's start: the keys down now become pressed and previous
    // without any edge, so that a key held before the start is no new push.
    static void startFrom(const KeySet& down);

private:
    static void sampleLocked(const KeySet& now, const InputLog::Stamp& stamp);
    static KeySet keysDown_;  // the keys down now, as the listener follows them
    // When each released (0) and pushed (1) flag was set: the first change not
    // read yet, which waitAny reports.
    static unsigned long long flagTime_[2][256];
};

}  // namespace Fovix

#endif
