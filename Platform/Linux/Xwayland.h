#ifndef FOVIX_XWAYLAND_H
#define FOVIX_XWAYLAND_H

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

} // namespace Fovix

#endif
