/*
 * Pumps the calling thread's window messages one at a time and turns them into keyboard and mouse
 * state. handledHere deals itself with window-closing, key and mouse-button messages. It hands Raw
 * Input to the keyboard platform before the message is dispatched. Every pump step, with or
 * without a message, then takes one keyboard and one mouse sample. initialize opens the Raw Input
 * sink, and whether its registration succeeds tells the keyboard platform which source to sample.
 */
#include "APIInputProperties.h"

#include "APIApplicationProperties.h"
#include "APIKeyboardProperties.h"
#include "APIMouseProperties.h"
#include "Keyboard.h"
#include "Mouse.h"
#include "Win32.h"

namespace Fovix {

std::mutex APIInputProperties::storeLock;

namespace {

// The message-only window that Raw Input from the keyboard is sent to.
class RawInputSink {
public:
    ~RawInputSink() {
        if (window_)
            DestroyWindow(window_);
    }
    void open() {
        // Opening twice is harmless: a live window is kept, and only a missing or destroyed one is
        // made again.
        if (window_ && IsWindow(window_))
            return;
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcA;  // cleans up after each WM_INPUT
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "FovixInputSink";
        RegisterClassExA(&windowClass);  // fails harmlessly when already registered
        // A message-only window (parent HWND_MESSAGE) is never shown and never takes the focus.
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
        if (!window_)
            return;
        RAWINPUTDEVICE keyboard{};
        keyboard.usUsagePage = 1;  // generic desktop
        keyboard.usUsage = 6;      // keyboard
        keyboard.dwFlags = RIDEV_INPUTSINK;
        keyboard.hwndTarget = window_;
        // Tells the keyboard platform whether Raw Input will arrive; without it, samples fall back
        // to GetKeyboardState.
        APIKeyboardProperties::followRawInput(RegisterRawInputDevices(&keyboard, 1, sizeof keyboard) != 0);
    }

private:
    HWND window_ = nullptr;
};

// Lives at file scope, so its window is destroyed when the program ends.
RawInputSink rawInputSink;

void takeRawInput(const MSG& message) {
    RAWINPUT input;
    UINT size = sizeof input;
    // A failed read, or input from a device other than the keyboard, is ignored.
    if (GetRawInputData(reinterpret_cast<HRAWINPUT>(message.lParam), RID_INPUT, &input, &size,
                        sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1) ||
        input.header.dwType != RIM_TYPEKEYBOARD)
        return;
    const RAWKEYBOARD& key = input.data.keyboard;
    // RI_KEY_BREAK marks a release, so a key is down when that bit is clear; RI_KEY_E0 tells the
    // extended keys apart, such as the dedicated arrows from the keypad.
    APIKeyboardProperties::follow(key.MakeCode, (key.Flags & RI_KEY_E0) != 0, key.VKey,
                                  (key.Flags & RI_KEY_BREAK) == 0);
}

// Handles one removed message; false when it still has to be translated and
// dispatched.
bool handledHere(const MSG& message) {
    switch (message.message) {
    // The closing messages have no break: after endAfterClose they run into the next case and are
    // reported as handled.
    case WM_DESTROY:
    case WM_CLOSE:
    case WM_QUIT: APIApplicationProperties::endAfterClose();
    case WM_SYSKEYDOWN:
        if (message.wParam == VK_F4)
            PostQuitMessage(0);
        return true;
    // Key messages are neither translated nor dispatched, so no character messages come of them;
    // the key state comes from Raw Input or the sample instead.
    case WM_KEYDOWN:
    case WM_KEYUP: return true;
    // Answers false so that the message is still dispatched after the key state has followed it.
    case WM_INPUT: takeRawInput(message); return false;
    case WM_LBUTTONDOWN: APIMouseProperties::buttonMessage(Mouse::left, true); return true;
    case WM_LBUTTONUP: APIMouseProperties::buttonMessage(Mouse::left, false); return true;
    case WM_RBUTTONDOWN: APIMouseProperties::buttonMessage(Mouse::right, true); return true;
    case WM_RBUTTONUP: APIMouseProperties::buttonMessage(Mouse::right, false); return true;
    case WM_MBUTTONDOWN: APIMouseProperties::buttonMessage(Mouse::middle, true); return true;
    case WM_MBUTTONUP: APIMouseProperties::buttonMessage(Mouse::middle, false); return true;
    default: return false;
    }
}

}  // namespace

void APIInputProperties::initialize() { rawInputSink.open(); }

bool APIInputProperties::startListener() { return false; }

void APIInputProperties::stopListener() {}

bool APIInputProperties::listening() { return false; }

bool APIInputProperties::processMessage() {
    MSG message;
    // A null window takes messages for every window of this thread, the Raw Input sink included.
    const bool removed = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0;
    if (removed && !handledHere(message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Sampled even when no message was waiting, so the store keeps up with the keyboard between
    // messages.
    APIKeyboardProperties::update();
    APIMouseProperties::update(true);
    return removed;
}

void APIInputProperties::processMessages() {
    // Stops at the first empty queue or after 1,000 messages, whichever comes first.
    for (int handled = 0; handled < 1000 && processMessage(); ++handled) {
    }
}

}  // namespace Fovix
