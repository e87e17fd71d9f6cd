/*
 * Holds the Windows start-up values and the priority tables, and implements the canvas window's
 * procedure and the end of the program after a close. The constructor fills the tables, so
 * setThreadPriority can index them at once. windowProcedure and endAfterClose are static and serve
 * any canvas window. A window that its canvas is destroying is told apart by the GWLP_USERDATA
 * value that markGivenBack sets.
 */
#include "APIApplicationProperties.h"

#include "APICanvasProperties.h"

#include <cstdlib>
#include <exception>

namespace Fovix {

namespace {
// GWLP_USERDATA of a canvas window that its canvas is destroying.
const LONG_PTR given_back = 0x466f7678;  // "Fovx"
// Posted to a canvas window that has lost the front to another program.
const UINT take_front = WM_APP + 0x46;
}  // namespace

// Built by the default constructor at program load, before WinMain runs, so the module handle and
// class name are ready even without WinMain's values.
APIApplicationProperties APIApplicationProperties::startupinfo;
bool APIApplicationProperties::closed = false;
DWORD APIApplicationProperties::entryThread = 0;

APIApplicationProperties::APIApplicationProperties()
    : APIApplicationProperties(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWNORMAL) {}

APIApplicationProperties::APIApplicationProperties(HINSTANCE hInstance, HINSTANCE hPrevInstance, char* commandLine,
                                                   int showCommand)
    : hInstance(hInstance), hPrevInstance(hPrevInstance), commandLine(commandLine), showCommand(showCommand) {
    fillTables();
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
}

void APIApplicationProperties::fillTables() {
    const DWORD classes[5] = {HIGH_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS, BELOW_NORMAL_PRIORITY_CLASS,
                              IDLE_PRIORITY_CLASS, IDLE_PRIORITY_CLASS};
    const int levels[5] = {THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_BELOW_NORMAL,
                           THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_IDLE};
    for (int i = 0; i < 5; ++i) {
        priorityTable[i] = classes[i];
        threadPriorityTable[i] = levels[i];
    }
    windowClassName = "FovixWindow";
}

void APIApplicationProperties::setThreadPriority(int priority) {
    // An out-of-range priority leaves both the priority class and the thread level unchanged.
    if (priority < 0 || priority > 4)
        return;
    SetPriorityClass(GetCurrentProcess(), priorityTable[priority]);
    SetThreadPriority(GetCurrentThread(), threadPriorityTable[priority]);
}

int APIApplicationProperties::getThreadPriority() const {
    const int level = GetThreadPriority(GetCurrentThread());
    // Above normal, highest and time-critical levels all read as 0. Level -2 down to -14 reads as
    // 3, and idle as 4. Thus setThreadPriority(3) followed by getThreadPriority() gives 3.
    if (level > THREAD_PRIORITY_NORMAL)
        return 0;
    if (level == THREAD_PRIORITY_NORMAL)
        return 1;
    if (level == THREAD_PRIORITY_BELOW_NORMAL)
        return 2;
    if (level > THREAD_PRIORITY_IDLE)
        return 3;
    return 4;
}

LRESULT CALLBACK APIApplicationProperties::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                                           LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
    case WM_CLOSE:
        // A window whose canvas is destroying it has been marked by markGivenBack, so its own
        // WM_DESTROY ends nothing.
        if (GetWindowLongPtrA(window, GWLP_USERDATA) != given_back)
            PostQuitMessage(0);
        return 0;
    case WM_ACTIVATEAPP:
        // Not now: the other program's activation is still under way.
        if (!wParam && GetWindowLongPtrA(window, GWLP_USERDATA) != given_back)
            PostMessageA(window, take_front, 0, 0);
        return 0;
    case take_front: bringToFront(window); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

void APIApplicationProperties::markGivenBack(HWND window) { SetWindowLongPtrA(window, GWLP_USERDATA, given_back); }

void APIApplicationProperties::bringToFront(HWND window) {
    if (IsIconic(window) || !IsWindowVisible(window))
        ShowWindow(window, SW_RESTORE);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(window);
}

void APIApplicationProperties::endAfterClose() {
    closed = true;
    // Throwing while another exception is unwinding through a destructor would end in
    // std::terminate. A throw from any thread other than the entry thread would not reach
    // WinMain's handler.
    if (entryThread == GetCurrentThreadId() && std::uncaught_exceptions() == 0) {
        PostQuitMessage(1);
        throw WindowClosed();
    }
    // std::exit does not unwind the stack, so the canvases are given back here to restore the
    // display's mode and gamma first.
    APICanvasProperties::giveBackAll();
    std::exit(1);
}

}  // namespace Fovix
