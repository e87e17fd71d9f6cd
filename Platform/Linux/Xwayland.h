#ifndef FOVIX_XWAYLAND_H
#define FOVIX_XWAYLAND_H

#include <cstdint>
#include <vector>

struct _XDisplay;

namespace Fovix {

// Xwayland is the X server of a Wayland desktop (GNOME's and KDE's sessions by
// default). There the compositor owns the display, not the X server: RandR
// modes are emulated for the asking client only, a gamma ramp is accepted and
// never shown, the mode's refresh rate is a rounded figure, pointer warps are
// not honoured (and have crashed Xwayland), and a frame is on screen when the
// compositor repaints, not at a vblank the X server can stamp.
//
//   if (isXwayland(display))
//       noticeXwayland();
//
// Recognised by the X server itself: its own XWAYLAND extension (Xwayland 23.1
// on), a RandR output carrying the property "RANDR Emulation", or one named
// XWAYLAND… Three round trips at most. WAYLAND_DISPLAY and XDG_SESSION_TYPE
// decide nothing: a program started in a Wayland session may be shown on an
// Xorg server (another DISPLAY), and one started under Xwayland may lack them.
bool isXwayland(_XDisplay* display);

// Once per process, one line on standard error: the compositor controls timing,
// gamma and modes, and experiments belong in an X11 ("on Xorg") session.
void noticeXwayland();

// One stamp of a Present clock: a vblank count and its time in milliseconds.
struct VblankStamp {
    std::uint64_t vblank;
    double time;
};

// The refresh rate in Hz: `reported` (RandR's figure for the mode), unless
// the stamps, a few hundred milliseconds of them, show another with
// confidence. The stamps' period is their least-squares line; it disagrees
// when it lies more than four of its standard errors, and more than 0.05 %,
// from the reported period. Then it is the rate, to 0.01 Hz.
//
//   refreshRateFromStamps({{100, 0.0}, {101, 16.667}, ...}, 59.92)  // 60.00
//
// Xwayland's mode is the compositor's rate rounded into mode timings (59.92 Hz
// for 60), and its Present clock, which paces the canvas, may run at another
// rate than the compositor's (60 Hz under a 75 Hz monitor).
double refreshRateFromStamps(const std::vector<VblankStamp>& stamps, double reported);

}  // namespace Fovix

#endif
