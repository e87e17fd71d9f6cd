/*
 * Connects the keyboard, mouse and event queue to the platform input layer. runningInputListner
 * records whether a listener started. nextEvent, flushEvents and lostEvents take
 * APIInputProperties::storeLock around InputLog, so the queue is not changed while they read it.
 */
#include "Input.h"

#include "APIInputProperties.h"
#include "Exception.h"
#include "Internal/InputLog.h"

#include <mutex>

namespace Fovix {

bool Input::runningInputListner = false;

void Input::initialize() {
    APIInputProperties::initialize();
    Keyboard::initialize();
    Mouse::initialize();
}

void Input::startListener() {
    // Stores whether the start succeeded, so a failed start leaves the flag false and a later call
    // tries again.
    if (!runningInputListner)
        runningInputListner = APIInputProperties::startListener();
}

void Input::stopListener() {
    if (runningInputListner)
        APIInputProperties::stopListener();
    // Cleared even when no listener ran, so the flag is false after every call.
    runningInputListner = false;
}

bool Input::get(Keyboard::KeyCode code, Keyboard::KeyState state) { return Keyboard::get(code, state); }

bool Input::get(Mouse::ButtonCode button, Mouse::ButtonState state) { return Mouse::get(button, state); }

void Input::wait(Keyboard::KeyCode code, Keyboard::KeyState state) {
    // Accepts only states from pressed through released in enum order. released waits for the key
    // to go up, every other accepted state waits for it to go down.
    if (state < Keyboard::pressed || state > Keyboard::released)
        throw Exception(typeid(Input), "ARGUMENT ERROR",
                        "Key state must be pressed, previous, pushed or released.");
    Keyboard::wait(code, state != Keyboard::released);
}

void Input::refresh() { Keyboard::refresh(); }

bool Input::nextEvent(Event& event) {
    // Handles waiting platform messages before taking the lock, so events they bring can already
    // be returned by this call.
    APIInputProperties::processMessages();
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    return InputLog::next(event);
}

void Input::flushEvents() {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    InputLog::flush();
}

unsigned long Input::lostEvents() {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    return InputLog::lost();
}

}  // namespace Fovix
