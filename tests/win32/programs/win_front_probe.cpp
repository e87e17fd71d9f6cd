// A program that puts a window of its own in front and keeps it there for at
// most 30 s, handling its messages: the other program a participant might
// click, which takes the keyboard focus from the canvas.
#include <fovix.h>

#include <windows.h>

void fovix_main() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "FovixFrontProbe";
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(WS_EX_TOPMOST, windowClass.lpszClassName, "front", WS_POPUP | WS_VISIBLE, 100,
                                  100, 300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    SetForegroundWindow(window);
    const ULONGLONG end = GetTickCount64() + 30000;
    while (GetTickCount64() < end) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
}
