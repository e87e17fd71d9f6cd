/*
 * Saves a CRTC's configuration with the screen's size, gamma ramp and DPMS state in read(), and
 * restore() puts back what differs: the CRTC (growing the screen first if needed), then the screen
 * size, then the gamma ramp, then DPMS. The final XSync makes the server carry out the requests
 * before restore() returns.
 */
#include "SavedDisplay.h"

#include <X11/extensions/Xrandr.h>
#include <X11/extensions/dpms.h>

namespace Fovix {

bool SavedDisplay::read(::Display* display) {
    const ScreenResources resources(XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display)));
    // crtc must be set before read() is called.
    if (!resources || !configuration.read(display, resources.get(), crtc))
        return false;
    screenSize = ScreenSize::of(display, DefaultScreen(display));
    // A CRTC without a gamma ramp leaves ramp empty, which restoreGamma() then skips.
    if (XRRGetCrtcGammaSize(display, crtc) > 0)
        crtcGamma(display, crtc, ramp);
    int eventBase = 0, errorBase = 0;
    CARD16 level = 0;
    BOOL on = False;
    // True only when the extension is present, the display capable, the query answered and DPMS
    // on; restore() only ever enables it.
    dpms = DPMSQueryExtension(display, &eventBase, &errorBase) && DPMSCapable(display) &&
           DPMSInfo(display, &level, &on) && on;
    return true;
}

void SavedDisplay::restore(::Display* display) const {
    const Window root = DefaultRootWindow(display);
    restoreCrtc(display, root);
    // Runs after restoreCrtc(), so a screen grown to fit the saved mode shrinks back to its saved
    // size.
    if (!ScreenSize::of(display, DefaultScreen(display)).sameAs(screenSize))
        screenSize.apply(display, root);
    restoreGamma(display);
    if (dpms)
        DPMSEnable(display);
    XSync(display, False);
}

// A mode larger than the screen is the program's: the screen grows for the
// saved one first, and shrinks back after it.
void SavedDisplay::restoreCrtc(::Display* display, Window root) const {
    const ScreenResources resources(XRRGetScreenResourcesCurrent(display, root));
    CrtcConfiguration now;
    if (!resources || !now.read(display, resources.get(), crtc))
        return;
    const CrtcConfiguration& saved = configuration;
    // Same mode, position and rotation: nothing is applied; the outputs are not compared.
    if (now.mode == saved.mode && now.x == saved.x && now.y == saved.y && now.rotation == saved.rotation)
        return;
    if (const XRRModeInfo* mode = findModeInfo(resources.get(), saved.mode)) {
        const ScreenSize current = ScreenSize::of(display, DefaultScreen(display));
        const ScreenSize needed = current.holding(saved.x, saved.y, *mode, saved.rotation);
        // The server does not take a CRTC reaching past the screen, so the screen grows before the
        // mode is set.
        if (!needed.sameAs(current))
            needed.apply(display, root);
    }
    saved.apply(display, resources.get(), crtc, saved.mode);
}

void SavedDisplay::restoreGamma(::Display* display) const {
    const int size = static_cast<int>(ramp[0].size());
    // Loaded only when a ramp was saved and the CRTC's ramp still has that size.
    if (size != 0 && XRRGetCrtcGammaSize(display, crtc) == size)
        setCrtcGamma(display, crtc, ramp);
}

}  // namespace Fovix
