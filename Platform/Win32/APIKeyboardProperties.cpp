#include "APIKeyboardProperties.h"

#include "APIInputProperties.h"
#include "Win32.h"

#include <cstring>

namespace Fovix {

unsigned char APIKeyboardProperties::key[4][256];
unsigned char APIKeyboardProperties::keybinder[Keyboard::keyCodeCount];

namespace {

const unsigned char down_bit = 0x80;

// Virtual-key codes in Keyboard::KeyCode order; 0 where no key carries the code.
const unsigned char virtual_keys[Keyboard::keyCodeCount] = {
    '1', '2', '3', '4', '5', '6', '7', '8', '9', '0',
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M',
    'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z',
    VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2,
    VK_NUMPAD0, VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD4,
    VK_NUMPAD5, VK_NUMPAD6, VK_NUMPAD7, VK_NUMPAD8, VK_NUMPAD9,
    VK_RETURN, VK_SPACE, VK_ESCAPE, VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT,
    VK_SHIFT, VK_CONTROL, VK_MENU, VK_OEM_MINUS,
    0,                                  // 60: not assigned
    VK_OEM_5, 0, 0, VK_OEM_1, VK_OEM_1,  // yen, caret, underscore, semicolon, colon
    VK_OEM_4, VK_OEM_6, 0,              // leftBracket, rightBracket, at
    0, 0, 0,                            // padComma, padDecimal, padEnter
    VK_ADD, VK_SUBTRACT, VK_MULTIPLY, VK_DIVIDE,
    0, 0,                               // padEquals, padClear
};

bool isMouseButton(int virtualKey) {
    return virtualKey == VK_LBUTTON || virtualKey == VK_RBUTTON || virtualKey == VK_MBUTTON ||
           virtualKey == VK_XBUTTON1 || virtualKey == VK_XBUTTON2;
}

} // namespace

void APIKeyboardProperties::initialize() {
    std::memset(key, 0, sizeof key);
    bindKeyCode();
}

void APIKeyboardProperties::bindKeyCode() {
    std::memcpy(keybinder, virtual_keys, sizeof keybinder);
}

void APIKeyboardProperties::update() {
    unsigned char (&pressed)[256] = key[Keyboard::pressed];
    unsigned char (&previous)[256] = key[Keyboard::previous];
    std::memcpy(previous, pressed, sizeof previous);
    if (!GetKeyboardState(pressed))
        std::memcpy(pressed, previous, sizeof pressed);
    for (int i = 0; i < 256; ++i) {
        const unsigned char changed = pressed[i] ^ previous[i];
        key[Keyboard::pushed][i] |= pressed[i] & changed;
        key[Keyboard::released][i] |= previous[i] & changed;
    }
}

void APIKeyboardProperties::refresh() {
    std::memset(key[Keyboard::pushed], 0, sizeof key[Keyboard::pushed]);
    std::memset(key[Keyboard::released], 0, sizeof key[Keyboard::released]);
}

bool APIKeyboardProperties::get(Keyboard::KeyCode code, Keyboard::KeyState state) {
    APIInputProperties::processMessage();
    const int virtualKey = keybinder[code];
    if (virtualKey == 0)
        return false;
    unsigned char& flag = key[state][virtualKey];
    const bool set = (flag & down_bit) != 0;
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

void APIKeyboardProperties::wait(Keyboard::KeyCode code, bool down) {
    const Keyboard::KeyState edge = down ? Keyboard::pushed : Keyboard::released;
    while (!get(code, edge))
        Sleep(1);
}

} // namespace Fovix
