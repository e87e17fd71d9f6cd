/*
 * Keeps the keyboard state of the Windows build in four 256-entry tables indexed by store index
 * (pressed, previous, pushed and released), each marking a key with bit 0x80 as GetKeyboardState
 * does. update copies pressed to previous and reads a new pressed set from the Raw Input table or
 * GetKeyboardState. It then raises the pushed and released flags that changed, stamps the first
 * unread one, and logs the changes of bound keys. get and waitAny read those flags and clear what
 * they report; follow records each Raw Input key and runs update at once. initialize clears the
 * tables and fills keybinder through bindKeyCode.
 */
#include "APIKeyboardProperties.h"

#include "APIInputProperties.h"
#include "Internal/InputLog.h"
#include "Win32.h"

#include <cstring>

namespace Fovix {

// Indexed first by Keyboard::KeyState, then by store index: a virtual key, or padEnterKey for the
// keypad Enter.
unsigned char APIKeyboardProperties::key[4][256];
// The store index of each Keyboard code; 0 means unbound, and every lookup of such a code answers
// false.
unsigned char APIKeyboardProperties::keybinder[Keyboard::keyCodeCount];

namespace {

const unsigned char down_bit = 0x80;

// Set by followRawInput; true only when the Raw Input registration succeeded.
bool rawInput = false;
unsigned char keysDown[256];  // followed from Raw Input
// When each released (0) and pushed (1) flag was set: the first change not
// read yet, which waitAny reports.
unsigned long long flagTime[2][256];

// Fixed virtual keys in Keyboard::KeyCode order; 0 where the layout decides
// (see typedCharacter) or no key carries the code.
const unsigned char virtual_keys[Keyboard::keyCodeCount] = {
    '1',        '2',         '3',
    '4',        '5',         '6',
    '7',        '8',         '9',
    '0',        'A',         'B',
    'C',        'D',         'E',
    'F',        'G',         'H',
    'I',        'J',         'K',
    'L',        'M',         'N',
    'O',        'P',         'Q',
    'R',        'S',         'T',
    'U',        'V',         'W',
    'X',        'Y',         'Z',
    0,          0,           0,  // comma, period, slash
    VK_NUMPAD0, VK_NUMPAD1,  VK_NUMPAD2,
    VK_NUMPAD3, VK_NUMPAD4,  VK_NUMPAD5,
    VK_NUMPAD6, VK_NUMPAD7,  VK_NUMPAD8,
    VK_NUMPAD9, VK_RETURN,   VK_SPACE,
    VK_ESCAPE,  VK_UP,       VK_DOWN,
    VK_LEFT,    VK_RIGHT,    VK_SHIFT,
    VK_CONTROL, VK_MENU,     0,  // minus
    0,                           // 60: not assigned
    0,          0,           0,
    0,          0,                                                // yen, caret, underscore, semicolon, colon
    0,          0,           0,                                   // leftBracket, rightBracket, at
    0,          VK_DECIMAL,  APIKeyboardProperties::padEnterKey,  // padComma, padDecimal, padEnter
    VK_ADD,     VK_SUBTRACT, VK_MULTIPLY,
    VK_DIVIDE,  0,           0,  // padEquals, padClear
};

// The character whose key a punctuation code is bound to, or 0.
wchar_t typedCharacter(int code) {
    // Only the punctuation codes whose key depends on the layout have a character; bindKeyCode
    // looks each one up in the current layout.
    switch (code) {
    case Keyboard::comma: return L',';
    case Keyboard::period: return L'.';
    case Keyboard::slash: return L'/';
    case Keyboard::minus: return L'-';
    case Keyboard::yen: return 0xA5;
    case Keyboard::caret: return L'^';
    case Keyboard::underscore: return L'_';
    case Keyboard::semicolon: return L';';
    case Keyboard::colon: return L':';
    case Keyboard::leftBracket: return L'[';
    case Keyboard::rightBracket: return L']';
    case Keyboard::at: return L'@';
    default: return 0;
    }
}

// GetKeyboardState also reports the mouse buttons under these virtual keys, so allReleased leaves
// them out.
bool isMouseButton(int virtualKey) {
    return virtualKey == VK_LBUTTON || virtualKey == VK_RBUTTON || virtualKey == VK_MBUTTON ||
           virtualKey == VK_XBUTTON1 || virtualKey == VK_XBUTTON2;
}

// The keypad keys by their scan codes (without the E0 prefix), Num Lock on or off.
int keypadKey(int scanCode) {
    // Without Num Lock these keys arrive as cursor keys; going by scan code keeps them the keypad
    // keys.
    switch (scanCode) {
    case 0x52: return VK_NUMPAD0;
    case 0x4F: return VK_NUMPAD1;
    case 0x50: return VK_NUMPAD2;
    case 0x51: return VK_NUMPAD3;
    case 0x4B: return VK_NUMPAD4;
    case 0x4C: return VK_NUMPAD5;
    case 0x4D: return VK_NUMPAD6;
    case 0x47: return VK_NUMPAD7;
    case 0x48: return VK_NUMPAD8;
    case 0x49: return VK_NUMPAD9;
    case 0x53: return VK_DECIMAL;
    default: return 0;
    }
}

// The store index of a key from Raw Input; 0 for none (the fake shifts that
// some keys send, VKey 0xFF).
int storeIndex(int scanCode, bool extended, int virtualKey) {
    // Virtual keys 0 and 0xFF are dropped.
    if (virtualKey <= 0 || virtualKey >= 0xFF)
        return 0;
    // Only the unextended scan codes are keypad keys; the dedicated arrow and Home cluster keys
    // share these scan codes with the E0 prefix and keep their own virtual key.
    if (!extended && keypadKey(scanCode))
        return keypadKey(scanCode);
    switch (virtualKey) {
    case VK_RETURN: return extended ? APIKeyboardProperties::padEnterKey : VK_RETURN;
    // Scan code 0x36 is the right Shift; every other Shift is taken as the left one.
    case VK_SHIFT: return scanCode == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return virtualKey;
    }
}

}  // namespace

void APIKeyboardProperties::initialize() {
    std::memset(key, 0, sizeof key);
    std::memset(keysDown, 0, sizeof keysDown);
    bindKeyCode();
}

void APIKeyboardProperties::bindKeyCode() {
    // The layout of the calling thread; a layout changed later is seen only when bindKeyCode runs
    // again.
    const HKL layout = GetKeyboardLayout(0);
    for (int code = 0; code < Keyboard::keyCodeCount; ++code) {
        keybinder[code] = virtual_keys[code];
        if (const wchar_t character = typedCharacter(code)) {
            const SHORT typed = VkKeyScanExW(character, layout);
            // VkKeyScanExW gives the virtual key in its low byte and the modifiers needed in its
            // high byte, or -1 when no key types the character. Only a character typed without any
            // modifier binds, so a colon that needs Shift leaves its code unbound.
            const bool unshifted = typed != -1 && (typed >> 8) == 0;
            keybinder[code] = unshifted ? static_cast<unsigned char>(typed & 0xFF) : 0;
        }
    }
}

void APIKeyboardProperties::update() {
    unsigned char(&pressed)[256] = key[Keyboard::pressed];
    unsigned char(&previous)[256] = key[Keyboard::previous];
    // previous holds the last sample, so pressed ^ previous is the change since then.
    std::memcpy(previous, pressed, sizeof previous);
    if (rawInput)
        std::memcpy(pressed, keysDown, sizeof pressed);
    else if (!GetKeyboardState(pressed))
        std::memcpy(pressed, previous, sizeof pressed);
    const InputLog::Stamp stamp = {Clock(), static_cast<std::uint32_t>(GetMessageTime())};
    bool anyChange = false;
    for (int i = 0; i < 256; ++i) {
        const unsigned char changed = pressed[i] ^ previous[i];
        for (int down = 0; down < 2; ++down) {
            unsigned char& flag = key[down ? Keyboard::pushed : Keyboard::released][i];
            // Pushed flags rise where the key is down now and changed; released flags where it was
            // down before and changed. A going down: previous 0, pressed 0x80, changed 0x80, so
            // only its pushed flag rises.
            const unsigned char raised = (down ? pressed[i] : previous[i]) & changed;
            // The time is taken only when the flag goes from clear to set, so a key pushed twice
            // before it is read keeps the first stamp.
            if ((raised & down_bit) && !(flag & down_bit))
                flagTime[down][i] = stamp.time.ticks;
            // Flags only accumulate here; get, waitAny and refresh clear them.
            flag |= raised;
        }
        anyChange = anyChange || (changed & down_bit);
    }
    // Only changes of the down bit count; a flip of the low toggle bit from GetKeyboardState is
    // not logged.
    if (!anyChange)
        return;
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    for (int code = 0; code < Keyboard::keyCodeCount; ++code) {
        const int index = keybinder[code];
        // Only bound codes are logged; a key that no Keyboard code maps to changes the tables but
        // leaves no log entry.
        if (index != 0 && ((pressed[index] ^ previous[index]) & down_bit))
            InputLog::key(static_cast<Keyboard::KeyCode>(code), (pressed[index] & down_bit) != 0, stamp);
    }
}

void APIKeyboardProperties::refresh() {
    // Forgets every unread push and release; pressed and previous are kept.
    std::memset(key[Keyboard::pushed], 0, sizeof key[Keyboard::pushed]);
    std::memset(key[Keyboard::released], 0, sizeof key[Keyboard::released]);
}

bool APIKeyboardProperties::get(Keyboard::KeyCode code, Keyboard::KeyState state) {
    // Pumps one message first, so that each query sees the newest state.
    APIInputProperties::processMessage();
    const int virtualKey = keybinder[code];
    if (virtualKey == 0)
        return false;
    unsigned char& flag = key[state][virtualKey];
    const bool set = (flag & down_bit) != 0;
    // Pushed and released flags are consumed by the read: asking twice after one push gives true,
    // then false. pressed is a level and stays.
    if (state != Keyboard::pressed)
        flag = 0;
    return set;
}

bool APIKeyboardProperties::allReleased() {
    for (int i = 0; i < 256; ++i)
        if ((key[Keyboard::pressed][i] & down_bit) && !isMouseButton(i))
            return false;
    return true;
}

bool APIKeyboardProperties::available() { return true; }

// Answers the position in codes of the key whose edge came first, and that edge's time in `time`.
// It answers -1 once timeoutMs has passed; a timeout of 0 checks once.
int APIKeyboardProperties::waitAny(const Keyboard::KeyCode* codes, int count, bool down, double timeoutMs,
                                   Clock& time) {
    const Keyboard::KeyState edge = down ? Keyboard::pushed : Keyboard::released;
    const Clock start;
    for (;;) {
        APIInputProperties::processMessages();
        std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
        int found = -1;
        for (int i = 0; i < count; ++i) {
            const int index = keybinder[codes[i]];
            // down (0 or 1) indexes flagTime as released or pushed; among several set flags the
            // earliest stamp wins, and on a tie the first in codes.
            if (index != 0 && (key[edge][index] & down_bit) &&
                (found < 0 || flagTime[down][index] < flagTime[down][keybinder[codes[found]]]))
                found = i;
        }
        if (found >= 0) {
            const int index = keybinder[codes[found]];
            // Only the reported key's flag is cleared; the others stay for the next wait.
            key[edge][index] = 0;
            time = Clock(flagTime[down][index]);
            return found;
        }
        if ((Clock() - start).at_msec() >= timeoutMs)
            return -1;
        // Polls about every millisecond until a flag is set or the time runs out.
        Sleep(1);
    }
}

void APIKeyboardProperties::followRawInput(bool on) { rawInput = on; }

void APIKeyboardProperties::follow(int scanCode, bool extended, int virtualKey, bool down) {
    const int index = storeIndex(scanCode, extended, virtualKey);
    if (index == 0)
        return;
    // keysDown uses the same 0x80-or-0 encoding as GetKeyboardState, so update can copy it whole.
    keysDown[index] = down ? down_bit : 0;
    // The shift, control and alt keys are also the keys of either side.
    const int sides[3][3] = {
        {VK_SHIFT, VK_LSHIFT, VK_RSHIFT}, {VK_CONTROL, VK_LCONTROL, VK_RCONTROL}, {VK_MENU, VK_LMENU, VK_RMENU}};
    for (const auto& side : sides)
        if (index == side[1] || index == side[2])
            keysDown[side[0]] = keysDown[side[1]] | keysDown[side[2]];
    // Sampled at once, so each Raw Input change gets its own stamp instead of waiting for the next
    // pump step.
    update();
}

}  // namespace Fovix
