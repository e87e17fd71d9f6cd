#include "Xwayland.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace Fovix {

namespace {

struct ScreenResourcesDeleter {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};

bool carriesEmulation(::Display* display, RROutput output, Atom emulation) {
    int count = 0;
    Atom* properties = XRRListOutputProperties(display, output, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
        found = properties[i] == emulation;
    if (properties)
        XFree(properties);
    return found;
}

} // namespace

bool isXwayland(::Display* display) {
    int opcode = 0, eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XQueryExtension(display, "XWAYLAND", &opcode, &eventBase, &errorBase))
        return true;
    // The server is asked first: on a server without RandR, libXrandr keeps
    // data for the connection that closing it never frees.
    if (!XQueryExtension(display, RANDR_NAME, &opcode, &eventBase, &errorBase) ||
        !XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        (major == 1 && minor < 3))
        return false;
    const Atom emulation = XInternAtom(display, "RANDR Emulation", True);  // None where no output has it
    std::unique_ptr<XRRScreenResources, ScreenResourcesDeleter> resources(
        XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display)));
    for (int i = 0; resources && i < resources->noutput; ++i) {
        const RROutput output = resources->outputs[i];
        if (emulation != None && carriesEmulation(display, output, emulation))
            return true;
        XRROutputInfo* info = XRRGetOutputInfo(display, resources.get(), output);
        const bool named = info && std::strncmp(info->name, "XWAYLAND", 8) == 0;
        if (info)
            XRRFreeOutputInfo(info);
        if (named)
            return true;
    }
    return false;
}

void noticeXwayland() {
    static std::once_flag said;
    std::call_once(said, [] {
        std::fputs("Fovix: this X server is Xwayland: the Wayland compositor controls timing, gamma and display "
                   "modes (frame times are estimates, gamma is corrected in software, only the current mode is "
                   "available); run experiments in an X11 (\"on Xorg\") session.\n",
                   stderr);
    });
}

} // namespace Fovix
