/*
 * Installs a CBT hook on the loading thread when the program loads, through a global object's
 * constructor. Each time a dialog-class window is activated, its caption and text are recorded,
 * printed, and answered with OK. The records and the expectation flag live in function-local
 * statics, so they are built on first use and do not depend on the order in which globals are
 * constructed.
 */
#include "MessageBoxAnswerer.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>

#ifdef FOVIX_WIN_GTEST
#include <gtest/gtest.h>
#endif

namespace FovixWinTest {

namespace {

std::vector<MessageBoxSeen>& seen() {
    static std::vector<MessageBoxSeen> boxes;
    return boxes;
}

bool& expected() {
    static bool value = false;
    return value;
}

// The control that holds a message box's text.
const int message_text_id = 0xFFFF;

// OK is posted rather than sent, so the box closes after the hook returns instead of inside its
// activation.
void answer(HWND dialog) {
    char caption[512] = "";
    char text[4096] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    GetDlgItemTextA(dialog, message_text_id, text, sizeof text);
    const bool canvas = FindWindowA("FovixWindow", nullptr) != nullptr;
    seen().push_back({caption, text, canvas});
    std::printf("[message box] %s | %s | canvas window: %s\n", caption, text, canvas ? "yes" : "no");
    std::fflush(stdout);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
#ifdef FOVIX_WIN_GTEST
    // In test builds an unexpected box fails the running test, even though it has already been
    // answered.
    if (!expected())
        ADD_FAILURE() << "unexpected message box: " << caption << " | " << text;
#endif
}

LRESULT CALLBACK onWindowEvent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char className[64] = "";
        GetClassNameA(window, className, sizeof className);
        // "#32770" is the window class of standard dialogs, and message boxes among them.
        if (std::strcmp(className, "#32770") == 0)
            answer(window);
    }
    // Passes the event along so that other hooks and the activation itself still proceed.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct Installer {
    // The hook is installed for the current thread only, which is the thread that constructs
    // globals at load.
    Installer() { SetWindowsHookExA(WH_CBT, &onWindowEvent, nullptr, GetCurrentThreadId()); }
} installer;

}  // namespace

const std::vector<MessageBoxSeen>& messageBoxes() { return seen(); }

void forgetMessageBoxes() { seen().clear(); }

void expectMessageBoxes(bool value) { expected() = value; }

}  // namespace FovixWinTest
