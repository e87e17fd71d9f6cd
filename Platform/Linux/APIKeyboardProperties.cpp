#include "APIKeyboardProperties.h"

#include "APIInputProperties.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace Fovix {

APIKeyboardProperties::KeySet APIKeyboardProperties::key[4] = {};
unsigned char APIKeyboardProperties::keybinder[Keyboard::keyCodeCount] = {};
APIKeyboardProperties::KeySet APIKeyboardProperties::keysDown_ = {};
unsigned long long APIKeyboardProperties::flagTime_[2][256] = {};

namespace {

// The X symbol of each Keyboard::KeyCode, in code order.
const KeySym keySymbols[Keyboard::keyCodeCount] = {
    XK_1,           XK_2,
    XK_3,           XK_4,
    XK_5,           XK_6,
    XK_7,           XK_8,
    XK_9,           XK_0,
    XK_a,           XK_b,
    XK_c,           XK_d,
    XK_e,           XK_f,
    XK_g,           XK_h,
    XK_i,           XK_j,
    XK_k,           XK_l,
    XK_m,           XK_n,
    XK_o,           XK_p,
    XK_q,           XK_r,
    XK_s,           XK_t,
    XK_u,           XK_v,
    XK_w,           XK_x,
    XK_y,           XK_z,
    XK_comma,       XK_period,
    XK_slash,       XK_KP_0,
    XK_KP_1,        XK_KP_2,
    XK_KP_3,        XK_KP_4,
    XK_KP_5,        XK_KP_6,
    XK_KP_7,        XK_KP_8,
    XK_KP_9,        XK_Return,
    XK_space,       XK_Escape,
    XK_Up,          XK_Down,
    XK_Left,        XK_Right,
    XK_Shift_L,     XK_Control_L,
    XK_Alt_L,       XK_minus,
    NoSymbol,       XK_yen,
    XK_asciicircum, XK_underscore,
    XK_semicolon,   XK_colon,
    XK_bracketleft, XK_bracketright,
    XK_at,          XK_KP_Separator,
    XK_KP_Decimal,  XK_KP_Enter,
    XK_KP_Add,      XK_KP_Subtract,
    XK_KP_Multiply, XK_KP_Divide,
    XK_KP_Equal,    XK_Clear,
};

// Keypad digits and separators sit on the Num Lock level of their keys.
bool onNumLockLevel(KeySym symbol) {
    return (symbol >= XK_KP_0 && symbol <= XK_KP_9) || symbol == XK_KP_Decimal || symbol == XK_KP_Separator;
}

// The lowest key code that carries `symbol` on one of its first `levels` levels
// of the first group, or 0.
int keyCarrying(KeySym symbol, const KeySym* map, int minKeycode, int maxKeycode, int perKey, int levels) {
    for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
        const KeySym* symbols = map + (keycode - minKeycode) * perKey;
        for (int level = 0; level < levels; ++level) {
            if (symbols[level] == symbol)
                return keycode;
        }
    }
    return 0;
}

bool validKeycode(int keycode) { return keycode > 0 && keycode < 256; }

}  // namespace

void APIKeyboardProperties::KeySet::set(int keycode, bool down) {
    const std::uint64_t bit = std::uint64_t(1) << (keycode & 63);
    if (down)
        word[keycode >> 6] |= bit;
    else
        word[keycode >> 6] &= ~bit;
}

void APIKeyboardProperties::KeySet::clear() { std::fill(word, word + 4, 0); }

bool APIKeyboardProperties::KeySet::empty() const { return (word[0] | word[1] | word[2] | word[3]) == 0; }

void APIKeyboardProperties::initialize() { bindKeyCode(); }

void APIKeyboardProperties::bindKeyCode() {
    // Made aside and copied under the lock: the listener reads the binding.
    unsigned char binding[Keyboard::keyCodeCount] = {};
    ::Display* display = APIInputProperties::connection();
    int minKeycode = 0;
    int maxKeycode = 0;
    int perKey = 0;
    if (display)
        XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    KeySym* map = display ? XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode),
                                                maxKeycode - minKeycode + 1, &perKey)
                          : nullptr;
    for (int code = 0; map && code < Keyboard::keyCodeCount; ++code) {
        const KeySym symbol = keySymbols[code];
        if (symbol == NoSymbol)
            continue;
        const int levels = std::min(onNumLockLevel(symbol) ? 2 : 1, perKey);
        binding[code] = static_cast<unsigned char>(
            keyCarrying(symbol, map, minKeycode, maxKeycode, perKey, levels));
    }
    if (map)
        XFree(map);
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    std::copy(binding, binding + Keyboard::keyCodeCount, keybinder);
}

void APIKeyboardProperties::sampleLocked(const KeySet& now, const InputLog::Stamp& stamp) {
    KeySet& pressedSet = key[Keyboard::pressed];
    KeySet changed{};
    KeySet raised[2]{};  // flags released (0) and pushed (1) set by this sample
    for (int w = 0; w < 4; ++w) {
        const std::uint64_t before = pressedSet.word[w];
        key[Keyboard::previous].word[w] = before;
        pressedSet.word[w] = now.word[w];
        raised[1].word[w] = now.word[w] & ~before & ~key[Keyboard::pushed].word[w];
        raised[0].word[w] = before & ~now.word[w] & ~key[Keyboard::released].word[w];
        key[Keyboard::pushed].word[w] |= now.word[w] & ~before;
        key[Keyboard::released].word[w] |= before & ~now.word[w];
        changed.word[w] = before ^ now.word[w];
    }
    if (changed.empty())
        return;
    for (int down = 0; down < 2; ++down)
        for (int keycode = 0; keycode < 256 && !raised[down].empty(); ++keycode)
            if (raised[down].has(keycode))
                flagTime_[down][keycode] = stamp.time.ticks;
    for (int code = 0; code < Keyboard::keyCodeCount; ++code) {
        const int keycode = keybinder[code];
        if (keycode != 0 && changed.has(keycode))
            InputLog::key(static_cast<Keyboard::KeyCode>(code), now.has(keycode), stamp);
    }
}

void APIKeyboardProperties::update() {
    if (APIInputProperties::listening()) {
        std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
        sampleLocked(keysDown_, {Clock(), 0});
        return;
    }
    ::Display* display = APIInputProperties::connection();
    const KeySet now = display ? keysDownOn(display) : KeySet{};
    const InputLog::Stamp read = {Clock(), 0};
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    sampleLocked(now, read);
}

APIKeyboardProperties::KeySet APIKeyboardProperties::keysDownOn(_XDisplay* display) {
    char keymap[32] = {};
    XQueryKeymap(display, keymap);
    KeySet keys{};
    for (int keycode = 0; keycode < 256; ++keycode)
        keys.set(keycode, (keymap[keycode >> 3] >> (keycode & 7)) & 1);
    return keys;
}

void APIKeyboardProperties::refresh() {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    key[Keyboard::pushed].clear();
    key[Keyboard::released].clear();
}

bool APIKeyboardProperties::get(Keyboard::KeyCode code, Keyboard::KeyState state) {
    const int keycode = keybinder[code];
    if (keycode == 0)
        return false;
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    KeySet& flags = key[state];
    const bool on = flags.has(keycode);
    if (on && state != Keyboard::pressed)
        flags.set(keycode, false);
    return on;
}

bool APIKeyboardProperties::allReleased() {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    return key[Keyboard::pressed].empty();
}

bool APIKeyboardProperties::available() { return APIInputProperties::connection() != nullptr; }

int APIKeyboardProperties::waitAny(const Keyboard::KeyCode* codes, int count, bool down, double timeoutMs,
                                   Clock& time) {
    const Keyboard::KeyState edge = down ? Keyboard::pushed : Keyboard::released;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double, std::milli>(std::min(timeoutMs, 1e12)));
    std::unique_lock<std::mutex> lock(APIInputProperties::storeLock);
    for (;;) {
        int found = -1;
        for (int i = 0; i < count; ++i) {
            const int keycode = keybinder[codes[i]];
            if (keycode != 0 && key[edge].has(keycode) &&
                (found < 0 || flagTime_[down][keycode] < flagTime_[down][keybinder[codes[found]]]))
                found = i;
        }
        if (found >= 0) {
            const int keycode = keybinder[codes[found]];
            key[edge].set(keycode, false);
            time = Clock(flagTime_[down][keycode]);
            return found;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return -1;
        if (APIInputProperties::listening()) {
            // The 10 ms bound only guards against the listener stopping meanwhile.
            APIInputProperties::storeChanged.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                                                                deadline - now, std::chrono::milliseconds(10)));
        } else {
            lock.unlock();
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(1)));
            update();
            lock.lock();
        }
    }
}

void APIKeyboardProperties::follow(int keycode, bool down, const InputLog::Stamp& stamp) {
    if (!validKeycode(keycode))
        return;
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    keysDown_.set(keycode, down);
    sampleLocked(keysDown_, stamp);
    APIInputProperties::storeChanged.notify_all();
}

void APIKeyboardProperties::followAll(const KeySet& down, const InputLog::Stamp& stamp) {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    keysDown_ = down;
    sampleLocked(keysDown_, stamp);
    APIInputProperties::storeChanged.notify_all();
}

void APIKeyboardProperties::startFrom(const KeySet& down) {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    keysDown_ = down;
    key[Keyboard::pressed] = down;
    key[Keyboard::previous] = down;
}

}  // namespace Fovix
