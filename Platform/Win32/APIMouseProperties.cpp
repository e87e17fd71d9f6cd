/*
 * The Windows mouse store: the message pump's button messages set flags under the shared store
 * lock, get reads and clears them, and update samples the pointer position, which getPosition
 * reads back under the same lock.
 */
#include "APIMouseProperties.h"

#include "APIInputProperties.h"
#include "Internal/InputLog.h"
#include "Win32.h"

#include <cstring>
#include <mutex>

namespace Fovix {

unsigned char APIMouseProperties::buttonstate[12];
APIMouseProperties::Position APIMouseProperties::position_ = {0, 0};

namespace {
unsigned char& flag(Mouse::ButtonCode button, Mouse::ButtonState state) {
    // Three buttons per state, so button 2 in state 3 lands at 11, the last of the twelve flags.
    return APIMouseProperties::buttonstate[button + 3 * state];
}
}  // namespace

void APIMouseProperties::initialize() { refresh(); }

void APIMouseProperties::refresh() {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    std::memset(buttonstate, 0, sizeof buttonstate);
}

void APIMouseProperties::update(bool publish) {
    POINT point;
    // The pointer is read before the lock is taken; a failed read leaves the last position in
    // place.
    const bool read = GetCursorPos(&point) != 0;
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    if (read)
        position_ = {static_cast<std::int32_t>(point.x), static_cast<std::int32_t>(point.y)};
    if (publish) {
        Mouse::x.value_ = position_.x;
        Mouse::y.value_ = position_.y;
    }
}

void APIMouseProperties::getPosition(int& x, int& y) {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    x = position_.x;
    y = position_.y;
}

void APIMouseProperties::setPosition(int x, int y, bool publish) {
    SetCursorPos(x, y);
    if (publish) {
        std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
        Mouse::x.value_ = x;
        Mouse::y.value_ = y;
    }
}

bool APIMouseProperties::get(Mouse::ButtonCode button, Mouse::ButtonState state) {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    unsigned char& f = flag(button, state);
    // Each read consumes the flag, so a second get without a new button message answers false.
    const bool set = f != 0;
    f = 0;
    return set;
}

void APIMouseProperties::buttonMessage(Mouse::ButtonCode button, bool down) {
    // The stamp is taken before the lock, so waiting for the lock does not make it later.
    const InputLog::Stamp stamp = {Clock(), static_cast<std::uint32_t>(GetMessageTime())};
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    InputLog::button(button, down, stamp);
    if (down) {
        flag(button, Mouse::pushed) = 1;
        flag(button, Mouse::pressed) = 1;
    } else {
        flag(button, Mouse::released) = 1;
        flag(button, Mouse::pressed) = 0;
    }
}

}  // namespace Fovix
