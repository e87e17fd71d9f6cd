/*
 * Keeps a fixed ring of input events and, for each key and mouse button, the tick count of its
 * latest push and release. key and button first store that time and then queue the event through
 * add. next hands out events oldest first. When the ring is full, add drops the oldest event and
 * counts it as lost. flush empties the queue and resets the lost count but keeps the stored times.
 */
#include "Internal/InputLog.h"

namespace Fovix {

namespace {

// Plain values, so that the arrays are zero at load (a Clock made without a
// value reads the time).
struct Record {
    unsigned long long ticks;
    std::uint32_t serverTime;
    unsigned char device;
    unsigned char code;
    bool down;
};

Record ring[Input::eventCapacity];
int first = 0;  // the oldest unread event
int count = 0;
unsigned long lostCount = 0;

// Latest push and release times in ticks, by code.
unsigned long long keyTimes[2][Keyboard::keyCodeCount];
unsigned long long buttonTimes[2][3];

}  // namespace

void InputLog::add(Input::Event::Device device, int code, bool down, const Stamp& stamp) {
    // A full ring moves `first` on so the new event takes the oldest slot: with capacity 4, first
    // 0 and count 4 gives first 1, count 3, then a write at (1 + 3) % 4 = 0.
    if (count == Input::eventCapacity) {
        first = (first + 1) % Input::eventCapacity;  // the oldest makes room
        --count;
        ++lostCount;
    }
    ring[(first + count) % Input::eventCapacity] = {stamp.time.ticks, stamp.serverTime,
                                                    static_cast<unsigned char>(device),
                                                    static_cast<unsigned char>(code), down};
    ++count;
}

void InputLog::key(Keyboard::KeyCode code, bool down, const Stamp& stamp) {
    // `down` indexes the row: 1 holds pushes, 0 holds releases.
    keyTimes[down][code] = stamp.time.ticks;
    add(Input::Event::keyboard, code, down, stamp);
}

void InputLog::button(Mouse::ButtonCode button, bool down, const Stamp& stamp) {
    buttonTimes[down][button] = stamp.time.ticks;
    add(Input::Event::mouse, button, down, stamp);
}

bool InputLog::next(Input::Event& event) {
    if (count == 0)
        return false;
    const Record& record = ring[first];
    event.device = static_cast<Input::Event::Device>(record.device);
    event.code = record.code;
    event.down = record.down;
    // The stored raw ticks are turned back into a Clock only here, when the event is read.
    event.time = Clock(record.ticks);
    event.serverTime = record.serverTime;
    first = (first + 1) % Input::eventCapacity;
    --count;
    return true;
}

// The key and button times are left as they are.
void InputLog::flush() {
    first = 0;
    count = 0;
    lostCount = 0;
}

unsigned long InputLog::lost() { return lostCount; }

Clock InputLog::keyTime(Keyboard::KeyCode code, bool down) { return Clock(keyTimes[down][code]); }

Clock InputLog::buttonTime(Mouse::ButtonCode button, bool down) { return Clock(buttonTimes[down][button]); }

}  // namespace Fovix
