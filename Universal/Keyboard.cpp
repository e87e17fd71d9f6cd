#include "Keyboard.h"

#include "APIKeyboardProperties.h"
#include "Exception.h"

namespace Fovix {

namespace {

void checkKeyCode(Keyboard::KeyCode code) {
    if (code < 0 || code >= Keyboard::keyCodeCount)
        throw Exception(typeid(Keyboard), "ARGUMENT ERROR", "Key code must be between 0 and 77.");
}

void checkKeyState(Keyboard::KeyState state) {
    if (state < Keyboard::pressed || state > Keyboard::released)
        throw Exception(typeid(Keyboard), "ARGUMENT ERROR",
                        "Key state must be pressed, previous, pushed or released.");
}

} // namespace

void Keyboard::initialize() { APIKeyboardProperties::initialize(); }

void Keyboard::update() { APIKeyboardProperties::update(); }

void Keyboard::refresh() { APIKeyboardProperties::refresh(); }

bool Keyboard::get(KeyCode code, KeyState state) {
    checkKeyCode(code);
    checkKeyState(state);
    return APIKeyboardProperties::get(code, state);
}

bool Keyboard::getKey(KeyCode code, KeyState state) { return get(code, state); }

void Keyboard::wait(KeyCode code, bool state) {
    checkKeyCode(code);
    APIKeyboardProperties::wait(code, state);
}

bool Keyboard::allReleased() { return APIKeyboardProperties::allReleased(); }

} // namespace Fovix
