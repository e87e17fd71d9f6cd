#ifndef FOVIX_DISPLAY_CLAIM_H
#define FOVIX_DISPLAY_CLAIM_H

#include <X11/Xlib.h>

#include <string>

namespace Fovix {

// One Fovix program at a time on a display: a program that takes a CRTC over
// owns an X selection named for it, _FOVIX_CRTC_<crtc> (_FOVIX_CRTC_0 for the
// root window of a server without RandR), through a small window of its own
// that names the program and its process. The server gives the selection up
// when the owner's connection closes, however the program ends, so a claim
// never outlives its program. Two programs cannot share a display exactly
// (each would give back the other's mode and gamma ramp), so the second is
// refused. Canvases of one program each take the selection; one given back
// hands it to another of the same CRTC.
//
//   DisplayClaim claim(display, crtc);
//   if (!claim.held())
//       ...  // claim.holder(): "spintop (process 1234)"
class DisplayClaim {
public:
    DisplayClaim(::Display* display, unsigned long crtc);
    ~DisplayClaim();  // gives the selection up
    DisplayClaim(const DisplayClaim&) = delete;
    DisplayClaim& operator=(const DisplayClaim&) = delete;

    // Whether this program holds the display now (it did already, or took it).
    bool held() const { return heldByUs; }
    // The program that holds it instead, as it names itself.
    const std::string& holder() const { return otherHolder; }

private:
    ::Display* display;
    std::string displayName;
    std::string selectionName;
    Window window = 0;
    Atom selection = 0;
    bool heldByUs = false;
    std::string otherHolder;
};

}  // namespace Fovix

#endif
