#ifndef FOVIX_RANDR_CRTC_H
#define FOVIX_RANDR_CRTC_H

// The main display as RandR shows it: a CRTC, its mode and configuration, and
// its gamma ramp. Used by the canvas (which changes them), by mainDisplayArea
// (which reads where the display is) and by the display guardian process
// (which puts them back).

#include "GammaRamp.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <vector>

namespace Fovix {

// The CRTC of the primary output when that output is connected and lit, else
// of the first connected output that has one; 0 when there is none. The
// output goes to `output` (the last one looked at when there is no CRTC).
//
//   RROutput output = 0;
//   if (RRCrtc crtc = mainCrtc(display, resources, output)) ...
RRCrtc mainCrtc(::Display* display, XRRScreenResources* resources, RROutput& output);

// What a CRTC shows: enough to show it again.
struct CrtcConfiguration {
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    RRMode mode = 0;
    Rotation rotation = RR_Rotate_0;
    std::vector<RROutput> outputs;

    // False when the server has no such CRTC.
    bool read(::Display* display, XRRScreenResources* resources, RRCrtc crtc);
    // The CRTC shows this configuration again, in `mode`; the server's status.
    Status apply(::Display* display, XRRScreenResources* resources, RRCrtc crtc, RRMode mode) const;
};

// Hz from the mode's timings; 0 when it has none (as Xvfb's mode).
double refreshRateOf(const XRRModeInfo& mode);
// The mode of that id among the screen's modes; null when there is none.
const XRRModeInfo* findModeInfo(const XRRScreenResources* resources, RRMode id);

// Reads the CRTC's gamma ramp into `ramps`; false, and `ramps` as they were,
// when the CRTC gives none.
bool crtcGamma(::Display* display, RRCrtc crtc, GammaRamps& ramps);
// Loads three channels of one size as the CRTC's ramp (without checking
// that the CRTC's ramp has this size; X errors go to the handler); false
// when the channels differ in size or the ramp cannot be made.
bool setCrtcGamma(::Display* display, RRCrtc crtc, const GammaRamps& ramps);

}  // namespace Fovix

#endif
