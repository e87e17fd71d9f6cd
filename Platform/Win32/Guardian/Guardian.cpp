// fovix-guardian.exe, the display guardian of Fovix programs (DisplayGuardian.h).
// A program starts it at its first change of the display, with two inherited
// handles on the command line: the read end of a pipe from the program, and
// the program's process. The guardian reads the program's messages until the
// pipe closes, which happens only when the program has ended (the program
// alone holds the write end), then puts back the ramp and mode that were
// still changed. It links nothing of Fovix.
#include "DisplayGuardian.h"

#include <cstdint>
#include <cstdlib>

namespace {

using Fovix::DisplayGuardian;

bool readAll(HANDLE pipe, void* data, DWORD size) {
    auto* bytes = static_cast<unsigned char*>(data);
    while (size > 0) {
        DWORD got = 0;
        if (!ReadFile(pipe, bytes, size, &got, nullptr) || got == 0)
            return false;
        bytes += got;
        size -= got;
    }
    return true;
}

HANDLE handleAt(const char* text, char** end) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(text, end, 10)));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    char* end = nullptr;
    HANDLE pipe = handleAt(commandLine, &end);
    HANDLE program = handleAt(end, &end);
    if (!pipe || !program)
        return 2;

    bool modeSwitched = false, rampLoaded = false;
    WORD saved[3 * 256];
    unsigned char kind = 0;
    while (readAll(pipe, &kind, 1)) {
        if (kind == DisplayGuardian::MODE_SWITCHED)
            modeSwitched = true;
        else if (kind == DisplayGuardian::MODE_RESTORED)
            modeSwitched = false;
        else if (kind == DisplayGuardian::RAMP_RESTORED)
            rampLoaded = false;
        else if (kind == DisplayGuardian::RAMP_LOADED) {
            // A message cut short was never followed by its change.
            WORD ramp[3 * 256];
            if (!readAll(pipe, ramp, sizeof ramp))
                break;
            for (int i = 0; i < 3 * 256; ++i)
                saved[i] = ramp[i];
            rampLoaded = true;
        }
    }
    WaitForSingleObject(program, INFINITE);

    // The order of the program's own give-back: the ramp, then the mode.
    if (rampLoaded) {
        HDC screen = GetDC(nullptr);
        SetDeviceGammaRamp(screen, saved);
        ReleaseDC(nullptr, screen);
    }
    if (modeSwitched)
        ChangeDisplaySettingsA(nullptr, 0);
    return 0;
}
