#include "Input.h"

#include "APIInputProperties.h"
#include "Exception.h"

namespace Fovix {

bool Input::runningInputListner = false;

void Input::initialize() {
    APIInputProperties::initialize();
    Keyboard::initialize();
    Mouse::initialize();
}

void Input::startListener() {
    if (!runningInputListner)
        runningInputListner = APIInputProperties::startListener();
}

void Input::stopListener() {
    if (runningInputListner)
        APIInputProperties::stopListener();
    runningInputListner = false;
}

bool Input::get(Keyboard::KeyCode code, Keyboard::KeyState state) { return Keyboard::get(code, state); }

bool Input::get(Mouse::ButtonCode button, Mouse::ButtonState state) { return Mouse::get(button, state); }

void Input::wait(Keyboard::KeyCode code, Keyboard::KeyState state) {
    if (state < Keyboard::pressed || state > Keyboard::released)
        throw Exception(typeid(Input), "ARGUMENT ERROR",
                        "Key state must be pressed, previous, pushed or released.");
    Keyboard::wait(code, state != Keyboard::released);
}

void Input::refresh() { Keyboard::refresh(); }

} // namespace Fovix
