/*
 * Helpers for the Windows tests: starting programs and collecting their output or exit status,
 * reading and loading the display's gamma ramp, taking screenshots, sending keys and answering
 * message boxes. `runProgram` runs a program to its end, while `RunningProgram` keeps one alive
 * until the test waits for it or the object is destroyed. `LoneProgram` copies a test program into
 * a temporary folder of its own and removes the copy on destruction.
 */
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace FovixWinTest {

namespace {

DWORD milliseconds(double seconds) { return static_cast<DWORD>(seconds * 1000); }

}  // namespace

// Starts the program with its standard output on a pipe and collects that output until the program
// ends or the timeout passes. A failed pipe gives exit code 98 and a failed start gives 97, with
// no output.
ProcessResult runProgram(const std::string& program, const std::string& arguments, double timeoutSeconds) {
    ProcessResult result;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        result.exitCode = 98;
        return result;
    }
    // Only the write end is inherited; if the child also held the read end, the pipe would never
    // report its end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    std::string commandLine = "\"" + program + "\" " + arguments;
    const BOOL ok = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &startup, &started);
    // The parent drops its copy of the write end, so `ReadFile` fails once the child's copy closes
    // and the reader thread stops.
    CloseHandle(writeEnd);
    if (!ok) {
        CloseHandle(readEnd);
        result.exitCode = 97;
        return result;
    }
    // Reading on a separate thread keeps a child that writes more than the pipe holds from
    // blocking while this thread waits for it to exit.
    std::thread reader([&] {
        char buffer[4096];
        DWORD count = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &count, nullptr) && count > 0)
            result.output.append(buffer, count);
    });
    // On timeout the program is ended with code 99, and the result reports `timedOut`.
    if (WaitForSingleObject(started.hProcess, milliseconds(timeoutSeconds)) != WAIT_OBJECT_0) {
        result.timedOut = true;
        TerminateProcess(started.hProcess, 99);
        WaitForSingleObject(started.hProcess, INFINITE);
    }
    GetExitCodeProcess(started.hProcess, &result.exitCode);
    reader.join();
    // Text-mode output ends its lines with CR LF.
    for (size_t at = 0; (at = result.output.find("\r\n", at)) != std::string::npos;)
        result.output.erase(at, 1);
    CloseHandle(readEnd);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return result;
}

// Starts the program without waiting for it. A `showCommand` of -1 leaves the window's show state
// to the program, and an empty folder gives it this process's working directory. If the start
// fails, both handles stay null and `running()` is false.
RunningProgram::RunningProgram(const std::string& program, const std::string& arguments, const std::string& folder,
                               int showCommand) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (showCommand != -1) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(showCommand);
    }
    PROCESS_INFORMATION started{};
    std::string commandLine = "\"" + program + "\" " + arguments;
    if (CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
        process = started.hProcess;
        thread = started.hThread;
    }
}

// Ends a program that is still running before its handles are closed.
RunningProgram::~RunningProgram() {
    terminate();
    if (thread)
        CloseHandle(thread);
    if (process)
        CloseHandle(process);
}

bool RunningProgram::running() const { return process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

// Waits at most 5 s for the terminated process to go.
void RunningProgram::terminate() {
    if (running()) {
        TerminateProcess(process, 99);
        WaitForSingleObject(process, 5000);
    }
}

// Returns false, leaving `exitCode` unchanged, if nothing was started or the program is still
// running after the timeout.
bool RunningProgram::wait(double timeoutSeconds, unsigned long& exitCode) {
    if (!process || WaitForSingleObject(process, milliseconds(timeoutSeconds)) != WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    exitCode = code;
    return true;
}

// Returns the folder of this executable with its trailing backslash, so that a file name can be
// appended to it directly.
std::string ownFolder() {
    char name[2048] = "";
    GetModuleFileNameA(nullptr, name, sizeof name);
    std::string path = name;
    return path.substr(0, path.find_last_of('\\') + 1);
}

std::string testProgram(const std::string& name) { return ownFolder() + name + ".exe"; }

// The copy sits alone in `fovix-lone-NAME` under the temporary folder, away from any files next to
// the test programs.
LoneProgram::LoneProgram(const std::string& name) {
    char temporary[MAX_PATH] = "";
    GetTempPathA(sizeof temporary, temporary);
    folder = std::string(temporary) + "fovix-lone-" + name + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    exe = folder + name + ".exe";
    CopyFileA(testProgram(name).c_str(), exe.c_str(), FALSE);
}

// `RemoveDirectoryA` only removes an empty folder, so files the program left there keep the
// folder.
LoneProgram::~LoneProgram() {
    DeleteFileA(exe.c_str());
    RemoveDirectoryA(folder.c_str());
}

Ramp displayRamp() {
    Ramp ramp{};
    HDC screen = GetDC(nullptr);
    if (!GetDeviceGammaRamp(screen, ramp.entries))
        ADD_FAILURE() << "the display reports no gamma ramp";
    ReleaseDC(nullptr, screen);
    return ramp;
}

// The cast is needed because `SetDeviceGammaRamp` takes a non-const pointer.
void loadDisplayRamp(const Ramp& ramp) {
    HDC screen = GetDC(nullptr);
    SetDeviceGammaRamp(screen, const_cast<std::uint16_t*>(ramp.entries));
    ReleaseDC(nullptr, screen);
}

// Entries may differ by up to 256, one step of the upper 8 bits; for example, 32832 and 33000
// count as the same.
bool sameRamp(const Ramp& a, const Ramp& b) {
    // The display's ramps are 16-bit but the server keeps fewer bits.
    for (int i = 0; i < 3 * 256; ++i)
        if (std::abs(a.entries[i] - b.entries[i]) > 256)
            return false;
    return true;
}

// Each entry is 65535 x (i/255)^(1/g), rounded. With g 2 and i 64: sqrt(0.25098) = 0.50098, which
// gives 32832. Red, green and blue get the same 256 entries.
Ramp gammaRamp(double g) {
    Ramp ramp{};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            ramp.entries[c * 256 + i] = static_cast<std::uint16_t>(
                std::lround(65535 * std::pow(i / 255.0, 1 / g)));
    return ramp;
}

int screenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int screenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

// Checks the condition first, so one that already holds returns true at once; otherwise it polls
// every 50 ms until the deadline passes.
bool waitUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds(timeoutSeconds);
    while (!condition()) {
        if (GetTickCount64() > end)
            return false;
        Sleep(50);
    }
    return true;
}

// Copies the whole screen into a 32-bit DIB section and repacks it as tightly packed RGB bytes,
// rows top first.
Screenshot captureScreen() {
    Screenshot shot;
    shot.width = GetSystemMetrics(SM_CXSCREEN);
    shot.height = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height;  // rows top first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, shot.width, shot.height, screen, 0, 0, SRCCOPY);
    // GDI may batch the `BitBlt`; flushing makes sure the bits are written before they are read.
    GdiFlush();
    const auto* bgra = static_cast<const std::uint8_t*>(bits);
    shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    // The DIB holds each pixel as blue, green, red, unused, so bytes 2, 1 and 0 become R, G and B.
    for (size_t i = 0; i < static_cast<size_t>(shot.width) * shot.height; ++i) {
        shot.rgb[3 * i] = bgra[4 * i + 2];
        shot.rgb[3 * i + 1] = bgra[4 * i + 1];
        shot.rgb[3 * i + 2] = bgra[4 * i];
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

void sendKey(int virtualKey, bool down, bool extended) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(virtualKey);
    // The scan code is derived from the virtual key and sent with it.
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
    SendInput(1, &input, sizeof input);
}

void tapKey(int virtualKey) {
    sendKey(virtualKey, true);
    sendKey(virtualKey, false);
}

bool waitForWindow(const char* className, double timeoutSeconds) {
    return waitUntil([&] { return FindWindowA(className, nullptr) != nullptr; }, timeoutSeconds);
}

// Finds a dialog-class window with exactly this caption, reads its static text (control ID
// 0xFFFF), and posts OK to it. Returns an empty string when no such box is open.
std::string answerMessageBoxOf(const char* caption) {
    HWND box = FindWindowA("#32770", caption);
    if (!box)
        return "";
    char text[4096] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // A box with no text still returns a non-empty string, so callers that test for emptiness see
    // that a box was answered.
    return text[0] ? text : "(a message box)";
}

}  // namespace FovixWinTest
