#include "MainDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace Fovix {

namespace {

struct ResourcesDeleter {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};

// The CRTC lighting `output` when it is connected, else 0.
RRCrtc crtcOf(::Display* display, XRRScreenResources* resources, RROutput output) {
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
    if (!info)
        return 0;
    const RRCrtc crtc = info->connection == RR_Connected ? info->crtc : 0;
    XRRFreeOutputInfo(info);
    return crtc;
}

} // namespace

MainDisplayArea mainDisplayArea(_XDisplay* display) {
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    MainDisplayArea area = {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    int opcode = 0, eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // The server is asked first: on a server without RandR, libXrandr keeps
    // data for the connection that closing it never frees.
    if (!XQueryExtension(display, RANDR_NAME, &opcode, &eventBase, &errorBase) ||
        !XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        (major == 1 && minor < 3))
        return area;
    std::unique_ptr<XRRScreenResources, ResourcesDeleter> resources(XRRGetScreenResourcesCurrent(display, root));
    if (!resources)
        return area;
    const RROutput primary = XRRGetOutputPrimary(display, root);
    RRCrtc crtc = primary ? crtcOf(display, resources.get(), primary) : 0;
    for (int i = 0; !crtc && i < resources->noutput; ++i)
        crtc = crtcOf(display, resources.get(), resources->outputs[i]);
    XRRCrtcInfo* info = crtc ? XRRGetCrtcInfo(display, resources.get(), crtc) : nullptr;
    if (info && info->width > 0 && info->height > 0)
        area = {info->x, info->y, static_cast<int>(info->width), static_cast<int>(info->height)};
    if (info)
        XRRFreeCrtcInfo(info);
    return area;
}

} // namespace Fovix
