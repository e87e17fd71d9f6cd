/*
 * Starts from the whole default screen and narrows it to the main CRTC's position and size when
 * RandR offers CRTCs and that CRTC has an area.
 */
#include "MainDisplay.h"

#include "RandrCrtc.h"
#include "XHelpers.h"

namespace Fovix {

MainDisplayArea mainDisplayArea(_XDisplay* display) {
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    MainDisplayArea area = {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    if (!offersRandrCrtcs(display))
        return area;
    const ScreenResources resources(XRRGetScreenResourcesCurrent(display, root));
    if (!resources)
        return area;
    RROutput output = 0;
    const RRCrtc crtc = mainCrtc(display, resources.get(), output);
    const CrtcInfo info(crtc ? XRRGetCrtcInfo(display, resources.get(), crtc) : nullptr);
    // A zero width or height keeps the whole screen.
    if (info && info->width > 0 && info->height > 0)
        area = {info->x, info->y, static_cast<int>(info->width), static_cast<int>(info->height)};
    return area;
}

}  // namespace Fovix
