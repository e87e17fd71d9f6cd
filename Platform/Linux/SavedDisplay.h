#ifndef FOVIX_SAVED_DISPLAY_H
#define FOVIX_SAVED_DISPLAY_H

#include "RandrCrtc.h"
#include "ScreenSize.h"
#include "XHelpers.h"

namespace Fovix {

// What a take-over may change on a CRTC, as it was, and how it is put back:
// the CRTC's mode, position, rotation and outputs, the screen size, the gamma
// ramp and whether DPMS was on. The display guardian and the program's own
// restorer (DisplayGuardian.h) keep one each.
//
//   SavedDisplay saved;
//   saved.crtc = crtc;
//   if (saved.read(display))
//       ...  // later: saved.restore(display);
struct SavedDisplay {
    RRCrtc crtc = 0;
    CrtcConfiguration configuration;
    ScreenSize screenSize;
    GammaRamps ramp;
    bool dpms = false;  // the server has DPMS and it was on

    // Reads the state now; false when the CRTC is not there.
    bool read(::Display* display);
    // Puts it back; requests the server refuses are skipped (set an error
    // handler that ignores them).
    void restore(::Display* display) const;

private:
    void restoreCrtc(::Display* display, Window root) const;
    void restoreGamma(::Display* display) const;
};

}  // namespace Fovix

#endif
