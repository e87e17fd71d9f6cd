#ifndef FOVIX_X_HELPERS_H
#define FOVIX_X_HELPERS_H

// Small pieces that every X client file of the Linux platform needs: trapping
// X errors, owning what Xlib and XRandR hand out, and asking for RandR safely.

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace Fovix {

// Collects the X errors of the requests made while it lives, instead of the
// default handler ending the program. Errors reach the handler on the thread
// that made the request, so the record is per thread.
//
//   XErrorTrap trap(display);
//   XRRSetCrtcGamma(display, crtc, ramp);
//   if (trap.sync() != 0)
//       ...  // the server refused
class XErrorTrap {
public:
    explicit XErrorTrap(::Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // The code of the first error so far, 0 when there was none.
    int sync();

private:
    ::Display* display;
    int (*previous)(::Display*, XErrorEvent*);
};

// Owners of what Xlib and XRandR allocate, each freed by its own call.
struct XRandrDeleter {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
    void operator()(XRROutputInfo* info) const { XRRFreeOutputInfo(info); }
    void operator()(XRRCrtcInfo* info) const { XRRFreeCrtcInfo(info); }
    void operator()(XRRCrtcGamma* gamma) const { XRRFreeGamma(gamma); }
};
using ScreenResources = std::unique_ptr<XRRScreenResources, XRandrDeleter>;
using OutputInfo = std::unique_ptr<XRROutputInfo, XRandrDeleter>;
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, XRandrDeleter>;
using CrtcGamma = std::unique_ptr<XRRCrtcGamma, XRandrDeleter>;

// Xlib keeps one I/O-error handler for the whole process. Ours is set at the
// first registration and hands each connection registered here to its own
// handler; any other connection goes on to the handler that was set before
// (Xlib's default, which ends the program, or another library's). A handler
// that returns lets Xlib go on to the connection's exit handler
// (XSetIOErrorExitHandler). Safe from any thread; at most 16 connections.
//
//   handleIOErrorsOf(display, [](::Display*) -> int { DisplayGuardian::connectionLost(); });
//   ...
//   stopHandlingIOErrorsOf(display);  // before the connection is closed
using IOErrorHandler = int (*)(::Display*);
void handleIOErrorsOf(::Display* display, IOErrorHandler handler);
void stopHandlingIOErrorsOf(::Display* display);

// Whether the server offers RandR 1.3 (CRTCs, outputs, the primary output).
// The server is asked first: on a server without RandR, libXrandr keeps data
// for the connection that closing it never frees.
bool offersRandrCrtcs(::Display* display);

}  // namespace Fovix

#endif
