#ifndef FOVIX_WIN32_DISPLAY_GUARDIAN_H
#define FOVIX_WIN32_DISPLAY_GUARDIAN_H

#include "Win32.h"

namespace Fovix {

// Puts the display's gamma ramp and mode back however the program ends.
//
// The paths the program controls give back in the program itself: a released
// canvas, WinMain before it reports an error or lets an exception end the
// program, a closed canvas window (APIApplicationProperties::endAfterClose).
// For the rest there are two more:
//   - installHandlers(): a crash (an unhandled structured exception) and
//     std::terminate restore ramp and mode, then the system's own handling
//     goes on;
//   - a guardian process, fovix-guardian.exe beside the program, started at
//     the first take-over. It runs nothing of the program: the canvas tells it
//     each change over a pipe before making it, and each give-back after it.
//     When the program disappears (TerminateProcess, taskkill /F) with a
//     change still in force, the guardian puts it back.
// A program with no fovix-guardian.exe beside it runs unguarded by a process,
// and says so in one line on standard error when it first changes the display.
//
//   DisplayGuardian::modeSwitching();
//   ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
//   ...
//   ChangeDisplaySettingsA(nullptr, 0);
//   DisplayGuardian::modeRestored();
class DisplayGuardian {
public:
    // The messages on the guardian's pipe, one byte each; RAMP_LOADED is
    // followed by the ramp to restore (3 x 256 WORDs).
    enum Message : unsigned char {
        MODE_SWITCHED = 'M',
        MODE_RESTORED = 'm',
        RAMP_LOADED = 'G',
        RAMP_RESTORED = 'g',
    };
    static const char* const executableName;

    // The crash filter and the terminate handler; WinMain installs them.
    static void installHandlers();

    // Before a mode switch; after the switch back (or a refused switch).
    static void modeSwitching();
    static void modeRestored();
    // Before loading a ramp over the display's own one, `saved`; after
    // putting `saved` back.
    static void rampLoading(const WORD* saved);
    static void rampRestored();
};

}  // namespace Fovix

#endif
