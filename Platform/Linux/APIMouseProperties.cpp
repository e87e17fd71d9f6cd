#include "APIMouseProperties.h"

#include "APIInputProperties.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace Fovix {

unsigned char APIMouseProperties::buttonstate[12] = {};
APIMouseProperties::Position APIMouseProperties::position_ = {0, 0};
bool APIMouseProperties::buttonsDown_[3] = {};
APIMouseProperties::Position APIMouseProperties::pointer_ = {0, 0};
unsigned APIMouseProperties::moves_ = 0;

namespace {

// The buttons as they were at the last sample: edges and `previous` come from
// these, not from the flags, so a query that clears `pressed` makes no new push.
bool sampledDown[3] = {};

int flagIndex(int button, int state) { return button + 3 * state; }

}  // namespace

void APIMouseProperties::initialize() { refresh(); }

void APIMouseProperties::refresh() {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    std::fill(buttonstate, buttonstate + 12, 0);
}

void APIMouseProperties::sampleLocked(bool publish, const InputLog::Stamp& stamp) {
    for (int button = 0; button < 3; ++button) {
        const bool was = sampledDown[button];
        const bool now = buttonsDown_[button];
        if (now != was)
            InputLog::button(static_cast<Mouse::ButtonCode>(button), now, stamp);
        buttonstate[flagIndex(button, Mouse::previous)] = was;
        buttonstate[flagIndex(button, Mouse::pressed)] = now;
        if (now && !was)
            buttonstate[flagIndex(button, Mouse::pushed)] = 1;
        if (was && !now)
            buttonstate[flagIndex(button, Mouse::released)] = 1;
        sampledDown[button] = now;
    }
    position_ = pointer_;
    if (publish) {
        Mouse::x.value_.store(position_.x);
        Mouse::y.value_.store(position_.y);
    }
}

void APIMouseProperties::update(bool publish) {
    ::Display* display = APIInputProperties::connection();
    if (APIInputProperties::listening() || !display) {
        std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
        sampleLocked(publish, {Clock(), 0});
        return;
    }
    const Reading now = pointerOn(display, mainDisplayArea(display));
    const InputLog::Stamp read = {Clock(), 0};
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    pointer_ = now.position;
    std::copy(now.down, now.down + 3, buttonsDown_);
    sampleLocked(publish, read);
}

APIMouseProperties::Reading APIMouseProperties::pointerOn(_XDisplay* display, const MainDisplayArea& area) {
    Window root = 0;
    Window child = 0;
    int windowX = 0;
    int windowY = 0;
    int rootX = 0;
    int rootY = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
    Reading now{{rootX - area.x, rootY - area.y}, {}};
    now.down[Mouse::left] = mask & Button1Mask;
    now.down[Mouse::right] = mask & Button3Mask;
    now.down[Mouse::middle] = mask & Button2Mask;
    return now;
}

void APIMouseProperties::getPosition(int& x, int& y) {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    x = position_.x;
    y = position_.y;
}

void APIMouseProperties::setPosition(int x, int y, bool publish) {
    ::Display* display = APIInputProperties::connection();
    // Xwayland honours no warp (the compositor owns the pointer), and one has
    // crashed it under a compositor without a seat: none is sent.
    const bool warps = display && !APIInputProperties::onXwayland();
    Position moved = {x, y};
    if (warps) {
        // The pointer stays on the main display; clamping here also keeps far
        // values from wrapping in the protocol's 16-bit coordinates.
        const MainDisplayArea area = mainDisplayArea(display);
        moved = {std::clamp(x, 0, area.width - 1), std::clamp(y, 0, area.height - 1)};
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, area.x + moved.x, area.y + moved.y);
        XSync(display, False);
    }
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    if (warps) {
        pointer_ = moved;
        ++moves_;
    }
    if (publish) {
        Mouse::x.value_.store(x);
        Mouse::y.value_.store(y);
    }
}

bool APIMouseProperties::get(Mouse::ButtonCode button, Mouse::ButtonState state) {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    unsigned char& flag = buttonstate[flagIndex(button, state)];
    const bool on = flag != 0;
    flag = 0;
    return on;
}

void APIMouseProperties::followButton(Mouse::ButtonCode button, bool down, const InputLog::Stamp& stamp) {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    buttonsDown_[button] = down;
    sampleLocked(true, stamp);
    APIInputProperties::storeChanged.notify_all();
}

bool APIMouseProperties::followPointer(int x, int y, unsigned moveCount) {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    if (moveCount != moves_)
        return false;
    pointer_ = {x, y};
    sampleLocked(true, {Clock(), 0});
    APIInputProperties::storeChanged.notify_all();
    return true;
}

void APIMouseProperties::followAll(const Reading& now, unsigned moveCount, const InputLog::Stamp& stamp) {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    std::copy(now.down, now.down + 3, buttonsDown_);
    if (moveCount == moves_)
        pointer_ = now.position;
    sampleLocked(true, stamp);
    APIInputProperties::storeChanged.notify_all();
}

void APIMouseProperties::settle() {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    sampleLocked(true, {Clock(), 0});
}

void APIMouseProperties::startFrom(const Reading& now) {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    for (int button = 0; button < 3; ++button) {
        buttonsDown_[button] = now.down[button];
        sampledDown[button] = now.down[button];
        buttonstate[flagIndex(button, Mouse::pressed)] = now.down[button];
        buttonstate[flagIndex(button, Mouse::previous)] = now.down[button];
    }
    pointer_ = now.position;
    position_ = pointer_;
    Mouse::x.value_.store(position_.x);
    Mouse::y.value_.store(position_.y);
}

unsigned APIMouseProperties::moveCount() {
    std::lock_guard<std::mutex> guard(APIInputProperties::storeLock);
    return moves_;
}

}  // namespace Fovix
