#include "DisplayGuardian.h"

#include "APICanvasProperties.h"
#include "APIFileProperties.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace Fovix {

const char* const DisplayGuardian::executableName = "fovix-guardian.exe";

namespace {

// The write end of the pipe to the guardian process, once it runs.
HANDLE guardian_pipe = nullptr;
bool guardian_tried = false;

LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
std::terminate_handler previous_terminate = nullptr;

LONG WINAPI onCrash(EXCEPTION_POINTERS* info) {
    APICanvasProperties::restoreDisplays();
    return previous_filter ? previous_filter(info) : EXCEPTION_CONTINUE_SEARCH;
}

void onTerminate() {
    APICanvasProperties::restoreDisplays();
    if (previous_terminate)
        previous_terminate();
    std::abort();
}

HANDLE inheritableCopy(HANDLE handle, DWORD access, DWORD options) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, access, TRUE, options))
        return nullptr;
    return copy;
}

// Says once, as the Linux build does, that nothing puts the display back if
// the program is killed.
void sayUnguarded(const std::string& why) {
    std::fprintf(stderr, "Fovix: %s; the display is not put back if the program is killed.\n", why.c_str());
    std::fflush(stderr);
}

// Starts the guardian with the pipe's read end and this process as its only
// inherited handles; false when it cannot run (said on standard error).
bool startGuardian(HANDLE pipeRead) {
    const std::string program = APIFileProperties::applicationFolder() + DisplayGuardian::executableName;
    if (GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
        sayUnguarded(std::string("the display guardian (") + DisplayGuardian::executableName + ") was not found");
        return false;
    }
    HANDLE handles[2] = {inheritableCopy(pipeRead, 0, DUPLICATE_SAME_ACCESS),
                         inheritableCopy(GetCurrentProcess(), SYNCHRONIZE, 0)};
    bool started = false;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributes(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (handles[0] && handles[1] && InitializeProcThreadAttributeList(list, 1, 0, &size)) {
        if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, sizeof handles, nullptr,
                                      nullptr)) {
            std::string commandLine = "\"" + program + "\" " +
                                      std::to_string(reinterpret_cast<std::uintptr_t>(handles[0])) + " " +
                                      std::to_string(reinterpret_cast<std::uintptr_t>(handles[1]));
            // Not in the program's folder, which it would keep from being removed.
            char systemFolder[MAX_PATH] = "";
            GetSystemDirectoryA(systemFolder, MAX_PATH);
            STARTUPINFOEXA startup;
            std::memset(&startup, 0, sizeof startup);
            startup.StartupInfo.cb = sizeof startup;
            startup.StartupInfo.dwFlags = STARTF_FORCEOFFFEEDBACK;
            startup.lpAttributeList = list;
            PROCESS_INFORMATION process;
            // Out of the program's job where that is allowed, so that ending the
            // job does not end the guardian with it.
            for (DWORD jobFlag : {static_cast<DWORD>(CREATE_BREAKAWAY_FROM_JOB), 0ul}) {
                started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                                         EXTENDED_STARTUPINFO_PRESENT | jobFlag, nullptr,
                                         systemFolder[0] ? systemFolder : nullptr, &startup.StartupInfo,
                                         &process) != 0;
                if (started)
                    break;
            }
            if (started) {
                CloseHandle(process.hThread);
                CloseHandle(process.hProcess);
            }
        }
        DeleteProcThreadAttributeList(list);
    }
    for (HANDLE handle : handles)
        if (handle)
            CloseHandle(handle);
    if (!started)
        sayUnguarded("the display guardian " + program + " did not start");
    return started;
}

// The pipe to the guardian, started at the first call; nullptr without one.
HANDLE guardian() {
    if (guardian_tried)
        return guardian_pipe;
    guardian_tried = true;
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    // Room for every message of a canvas, so that a write never waits.
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 16384))
        return nullptr;
    const bool started = startGuardian(readEnd);
    CloseHandle(readEnd);
    if (started)
        guardian_pipe = writeEnd;
    else
        CloseHandle(writeEnd);
    return guardian_pipe;
}

// One message in one write; a guardian that is gone is forgotten. A change
// starts the guardian; a give-back needs none when none was started.
void send(const void* message, DWORD size, bool change) {
    HANDLE pipe = change ? guardian() : guardian_pipe;
    if (!pipe)
        return;
    DWORD written = 0;
    if (!WriteFile(pipe, message, size, &written, nullptr) || written != size) {
        CloseHandle(pipe);
        guardian_pipe = nullptr;
    }
}

void send(DisplayGuardian::Message kind, bool change) { send(&kind, 1, change); }

}  // namespace

void DisplayGuardian::installHandlers() {
    previous_filter = SetUnhandledExceptionFilter(&onCrash);
    previous_terminate = std::set_terminate(&onTerminate);
}

void DisplayGuardian::modeSwitching() { send(MODE_SWITCHED, true); }

void DisplayGuardian::modeRestored() { send(MODE_RESTORED, false); }

void DisplayGuardian::rampLoading(const WORD* saved) {
    unsigned char message[1 + 3 * 256 * sizeof(WORD)];
    message[0] = RAMP_LOADED;
    std::memcpy(message + 1, saved, sizeof message - 1);
    send(message, sizeof message, true);
}

void DisplayGuardian::rampRestored() { send(RAMP_RESTORED, false); }

}  // namespace Fovix
