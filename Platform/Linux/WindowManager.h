#ifndef FOVIX_WINDOW_MANAGER_H
#define FOVIX_WINDOW_MANAGER_H

struct _XDisplay;

namespace Fovix {

// A canvas window under a window manager. Where one runs (every Wayland
// desktop's Xwayland has one, and most X11 desktops), an override-redirect
// window is outside its reach: it may be kept below panels, never given the
// keyboard (so no key reaches the program), or, under a Wayland compositor,
// never repainted. There the canvas asks the window manager for a full-screen
// window instead.
//
//   if (windowManagerRuns(display)) {
//       const FullScreenWindow shown = showFullScreen(display, window, 0, 0, 1024, 768, 2.0);
//       if (!shown.focused) ...  // no keyboard focus given: take it, and say so
//   }

// Whether a window manager that follows the EWMH runs: the root window's
// _NET_SUPPORTING_WM_CHECK names a window whose own property names itself.
bool windowManagerRuns(_XDisplay* display);

// What the window manager did within the time allowed.
struct FullScreenWindow {
    bool mapped = false;
    bool coversDisplay = false;  // at x, y, width x height on the root window
    bool focused = false;        // holds the keyboard focus
};

// Maps `window` (a child of the root window, not override-redirect, not yet
// mapped) as a full-screen window over x, y, width x height that bypasses the
// compositor (_NET_WM_STATE_FULLSCREEN, _NET_WM_BYPASS_COMPOSITOR, no
// decorations), asks for it to be activated, and waits until it is mapped,
// covers that rectangle and holds the keyboard focus, or `timeoutSeconds` have
// passed. Selects no events on the window when it returns.
FullScreenWindow showFullScreen(_XDisplay* display, unsigned long window, int x, int y, int width, int height,
                                double timeoutSeconds);

}  // namespace Fovix

#endif
