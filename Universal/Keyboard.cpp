/*
 * Validates the arguments of Keyboard's static calls and passes them on to APIKeyboardProperties,
 * which keeps the key flags and does the waiting. Each query checks its code, and its state where
 * it takes one, before the look-up, so the layer below sees codes 0 to 77 only. Push and release
 * stamps are read from InputLog with APIInputProperties::storeLock held.
 */
#include "Keyboard.h"

#include "APIInputProperties.h"
#include "APIKeyboardProperties.h"
#include "Exception.h"
#include "Internal/InputLog.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace Fovix {

namespace {

void checkKeyCode(Keyboard::KeyCode code) {
    // keyCodeCount is 78, so codes 0 to 77 pass, including the unassigned 60.
    if (code < 0 || code >= Keyboard::keyCodeCount)
        throw Exception(typeid(Keyboard), "ARGUMENT ERROR", "Key code must be between 0 and 77.");
}

void checkKeyState(Keyboard::KeyState state) {
    if (state < Keyboard::pressed || state > Keyboard::released)
        throw Exception(typeid(Keyboard), "ARGUMENT ERROR",
                        "Key state must be pressed, previous, pushed or released.");
}

// Throws unless the keyboard can be waited on and some key carries one of the codes.
void checkWaitable(const Keyboard::KeyCode* codes, int count) {
    // The display is checked before the codes, so without one the error is API ERROR even for
    // codes that would be refused.
    if (!APIKeyboardProperties::available())
        throw Exception(typeid(Keyboard), "API ERROR", "There is no keyboard to wait on: no X display is open.");
    // A zero keybinder entry means no key of the current map carries that code; one bound code in
    // the set is enough to go on waiting.
    for (int i = 0; i < count; ++i)
        if (APIKeyboardProperties::keybinder[codes[i]] != 0)
            return;
    throw Exception(typeid(Keyboard), "ARGUMENT ERROR",
                    count == 1 ? "No key of the current keyboard map carries this key code."
                               : "No key of the current keyboard map carries any of these key codes.");
}

}  // namespace

void Keyboard::initialize() { APIKeyboardProperties::initialize(); }

void Keyboard::update() { APIKeyboardProperties::update(); }

void Keyboard::refresh() {
    APIInputProperties::processMessages();
    APIKeyboardProperties::refresh();
}

bool Keyboard::get(KeyCode code, KeyState state) {
    checkKeyCode(code);
    checkKeyState(state);
    return APIKeyboardProperties::get(code, state);
}

bool Keyboard::getKey(KeyCode code, KeyState state) { return get(code, state); }

void Keyboard::wait(KeyCode code, bool state) {
    checkKeyCode(code);
    checkWaitable(&code, 1);
    // wait needs no time stamp, so waitAny writes it into a discarded clock, and the time-out is
    // infinite.
    Clock ignored(0);
    APIKeyboardProperties::waitAny(&code, 1, state, std::numeric_limits<double>::infinity(), ignored);
}

bool Keyboard::allReleased() { return APIKeyboardProperties::allReleased(); }

Clock Keyboard::pushedAt(KeyCode code) {
    checkKeyCode(code);
    // The lock keeps this read from overlapping a store made under the same lock.
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    return InputLog::keyTime(code, true);
}

Clock Keyboard::releasedAt(KeyCode code) {
    checkKeyCode(code);
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    return InputLog::keyTime(code, false);
}

bool Keyboard::waitAny(const std::vector<KeyCode>& codes, double timeout_ms, Response& response) {
    if (codes.empty())
        throw Exception(typeid(Keyboard), "ARGUMENT ERROR", "The set of keys to wait for is empty.");
    for (KeyCode code : codes)
        checkKeyCode(code);
    // NaN needs its own test: NaN < 0 is false, so it would slip past the second one. Infinity
    // passes and means no limit.
    if (std::isnan(timeout_ms) || timeout_ms < 0)
        throw Exception(typeid(Keyboard), "ARGUMENT ERROR",
                        "The time-out must be a number of milliseconds, 0 or more.");
    checkWaitable(codes.data(), static_cast<int>(codes.size()));
    Clock time(0);
    // found is the index into codes of the key that ended the wait, negative on time-out; true
    // asks for a push rather than a release.
    const int found = APIKeyboardProperties::waitAny(codes.data(), static_cast<int>(codes.size()), true,
                                                     timeout_ms, time);
    if (found < 0)
        return false;
    response.code = codes[found];
    response.time = time;
    return true;
}

}  // namespace Fovix
