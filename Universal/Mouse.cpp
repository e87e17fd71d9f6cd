/*
 * Implements the Mouse statics on top of APIMouseProperties and APIInputProperties. Mouse::x and
 * Mouse::y wrap atomic coordinates. Reading one takes a sample first, and writing one moves the
 * system pointer while keeping the other stored coordinate. Mouse::position reads both coordinates
 * while holding storeLock. Button queries check their arguments before delegating, and push and
 * release times come from InputLog under the same lock. drawPointer draws a cross at the stored
 * position without sampling.
 */
#include "Mouse.h"

#include "APIInputProperties.h"
#include "APIMouseProperties.h"
#include "Color.h"
#include "Exception.h"
#include "Internal/InputLog.h"
#include "Rectangle.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

namespace Fovix {

Mouse::POSITIONVAL Mouse::x;
Mouse::POSITIONVAL Mouse::y;
Mouse::POSITION Mouse::position;
bool Mouse::show_local_pointer_ = false;

namespace {

void checkButton(Mouse::ButtonCode button) {
    // This relies on the enum order, where left is 0 and middle is 2.
    if (button < Mouse::left || button > Mouse::middle)
        throw Exception(typeid(Mouse), "ARGUMENT ERROR", "Button code must be left, right or middle.");
}

void checkButtonState(Mouse::ButtonState state) {
    // The enum runs from pressed (0) to released (3).
    if (state < Mouse::pressed || state > Mouse::released)
        throw Exception(typeid(Mouse), "ARGUMENT ERROR",
                        "Button state must be pressed, previous, pushed or released.");
}

// Truncates toward zero; coordinates beyond the 32-bit range stop at its ends.
int pixelOf(double coordinate) {
    // NaN is rejected because converting it to int would have no defined result.
    if (std::isnan(coordinate))
        throw Exception(typeid(Mouse), "ARGUMENT ERROR", "The pointer position must be a number.");
    const double limit = std::numeric_limits<std::int32_t>::max();
    // Saturating first keeps the cast below in range. Infinity and 5e9 both give 2147483647.
    if (coordinate >= limit)
        return std::numeric_limits<std::int32_t>::max();
    if (coordinate <= -limit)
        return -std::numeric_limits<std::int32_t>::max();
    // For example, 3.9 gives 3 and -3.9 gives -3.
    return static_cast<int>(coordinate);
}

}  // namespace

Mouse::POSITIONVAL::operator int() const {
    APIMouseProperties::update();
    return value_.load();
}

int Mouse::POSITIONVAL::operator=(int v) {
    // Which object was assigned decides the coordinate. For example, Mouse::x = 50 with y stored
    // at 80 moves the pointer to (50, 80).
    const bool horizontal = this == &Mouse::x;
    const int newX = horizontal ? v : Mouse::x.value_.load();
    const int newY = horizontal ? Mouse::y.value_.load() : v;
    APIMouseProperties::setPosition(newX, newY, true);
    return v;
}

Mouse::POSITION::operator Point() const {
    APIMouseProperties::update();
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    // Both values are read under the lock so that the Point is taken as one pair.
    return Point(Mouse::x.value_.load(), Mouse::y.value_.load());
}

Point Mouse::POSITION::operator=(const Point& p) {
    const int newX = pixelOf(p.x);
    const int newY = pixelOf(p.y);
    APIMouseProperties::setPosition(newX, newY, true);
    return Point(newX, newY);
}

void Mouse::initialize() {
    APIMouseProperties::initialize();
    // Initializing the mouse also hides the software pointer.
    show_local_pointer_ = false;
}

void Mouse::update() {
    APIInputProperties::processMessages();
    APIMouseProperties::update(true);
}

void Mouse::refresh() { APIMouseProperties::refresh(); }

bool Mouse::get(ButtonCode button, ButtonState state) {
    checkButton(button);
    checkButtonState(state);
    return APIMouseProperties::get(button, state);
}

Clock Mouse::pushedAt(ButtonCode button) {
    checkButton(button);
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    return InputLog::buttonTime(button, true);
}

Clock Mouse::releasedAt(ButtonCode button) {
    checkButton(button);
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    return InputLog::buttonTime(button, false);
}

void Mouse::show() { show_local_pointer_ = true; }

void Mouse::hide() { show_local_pointer_ = false; }

void Mouse::drawPointer() {
    if (!show_local_pointer_)
        return;
    // These are the values of the last sample; nothing is sampled here.
    const double px = x.value_.load();
    const double py = y.value_.load();
    // The black 11×3 and 3×11 bars are drawn first. The white 9×1 and 1×9 bars then cover their
    // middles and leave a one-pixel black border.
    Rectangle(11, 3).centering(px, py).draw(Color::black);
    Rectangle(3, 11).centering(px, py).draw(Color::black);
    Rectangle(9, 1).centering(px, py).draw(Color::white);
    Rectangle(1, 9).centering(px, py).draw(Color::white);
}

}  // namespace Fovix
