#include "APIInputProperties.h"

#include "APIApplicationProperties.h"
#include "APIMouseProperties.h"
#include "Keyboard.h"
#include "Mouse.h"
#include "Win32.h"

namespace Fovix {

std::mutex APIInputProperties::storeLock;

void APIInputProperties::initialize() {}

bool APIInputProperties::startListener() { return false; }

void APIInputProperties::stopListener() {}

bool APIInputProperties::listening() { return false; }

namespace {

// Handles one removed message; false when it still has to be translated and
// dispatched.
bool handledHere(const MSG& message) {
    switch (message.message) {
    case WM_DESTROY:
    case WM_CLOSE:
    case WM_QUIT:
        APIApplicationProperties::endAfterClose();
    case WM_SYSKEYDOWN:
        if (message.wParam == VK_F4)
            PostQuitMessage(0);
        return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
        return true;
    case WM_LBUTTONDOWN:
        APIMouseProperties::buttonMessage(Mouse::left, true);
        return true;
    case WM_LBUTTONUP:
        APIMouseProperties::buttonMessage(Mouse::left, false);
        return true;
    case WM_RBUTTONDOWN:
        APIMouseProperties::buttonMessage(Mouse::right, true);
        return true;
    case WM_RBUTTONUP:
        APIMouseProperties::buttonMessage(Mouse::right, false);
        return true;
    case WM_MBUTTONDOWN:
        APIMouseProperties::buttonMessage(Mouse::middle, true);
        return true;
    case WM_MBUTTONUP:
        APIMouseProperties::buttonMessage(Mouse::middle, false);
        return true;
    default:
        return false;
    }
}

} // namespace

void APIInputProperties::processMessage() {
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) && !handledHere(message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    Keyboard::update();
    Mouse::update();
}

} // namespace Fovix
