/*
 * Wraps RandR calls for one CRTC: choosing the main one, saving and reapplying its configuration,
 * deriving a refresh rate from mode timings, and reading or loading its gamma ramp. Server replies
 * are held in OutputInfo, CrtcInfo and CrtcGamma objects and tested for null before use.
 */
#include "RandrCrtc.h"

#include "XHelpers.h"

#include <algorithm>

namespace Fovix {

namespace {

// The CRTC lighting `output` when it is connected, else 0.
RRCrtc crtcOf(::Display* display, XRRScreenResources* resources, RROutput output) {
    const OutputInfo info(XRRGetOutputInfo(display, resources, output));
    // A disconnected or unreadable output gives 0, as does a connected one without a CRTC.
    return info && info->connection == RR_Connected ? info->crtc : 0;
}

}  // namespace

RRCrtc mainCrtc(::Display* display, XRRScreenResources* resources, RROutput& output) {
    output = XRRGetOutputPrimary(display, DefaultRootWindow(display));
    // Without a primary output, or when it gives no CRTC, the outputs are scanned in the server's
    // order.
    RRCrtc crtc = output ? crtcOf(display, resources, output) : 0;
    for (int i = 0; !crtc && i < resources->noutput; ++i) {
        output = resources->outputs[i];
        crtc = crtcOf(display, resources, output);
    }
    return crtc;
}

bool CrtcConfiguration::read(::Display* display, XRRScreenResources* resources, RRCrtc crtc) {
    const CrtcInfo info(XRRGetCrtcInfo(display, resources, crtc));
    if (!info)
        return false;
    x = info->x;
    y = info->y;
    width = info->width;
    height = info->height;
    mode = info->mode;
    rotation = info->rotation;
    // The output list is copied so it outlives the reply.
    outputs.assign(info->outputs, info->outputs + info->noutput);
    return true;
}

Status CrtcConfiguration::apply(::Display* display, XRRScreenResources* resources, RRCrtc crtc,
                                RRMode shown) const {
    // Applied at CurrentTime with the saved position, rotation and outputs; only the mode can
    // differ from what was read.
    return XRRSetCrtcConfig(display, resources, crtc, CurrentTime, x, y, shown, rotation,
                            const_cast<RROutput*>(outputs.data()), static_cast<int>(outputs.size()));
}

double refreshRateOf(const XRRModeInfo& mode) {
    if (mode.dotClock == 0 || mode.hTotal == 0 || mode.vTotal == 0)
        return 0;
    double lines = mode.vTotal;
    if (mode.modeFlags & RR_DoubleScan)
        lines *= 2;
    if (mode.modeFlags & RR_Interlace)
        lines /= 2;
    // Example: dot clock 148500000, hTotal 2200, vTotal 1125 give 148500000 / 2475000 = 60 Hz;
    // double scan doubles the lines, interlace halves them.
    return static_cast<double>(mode.dotClock) / (static_cast<double>(mode.hTotal) * lines);
}

const XRRModeInfo* findModeInfo(const XRRScreenResources* resources, RRMode id) {
    for (int i = 0; i < resources->nmode; ++i)
        if (resources->modes[i].id == id)
            return &resources->modes[i];
    return nullptr;
}

bool crtcGamma(::Display* display, RRCrtc crtc, GammaRamps& ramps) {
    const CrtcGamma gamma(XRRGetCrtcGamma(display, crtc));
    if (!gamma)
        return false;
    const unsigned short* channels[3] = {gamma->red, gamma->green, gamma->blue};
    for (int c = 0; c < 3; ++c)
        ramps[c].assign(channels[c], channels[c] + gamma->size);
    return true;
}

bool setCrtcGamma(::Display* display, RRCrtc crtc, const GammaRamps& ramps) {
    const size_t size = ramps[0].size();
    // Sizes are checked before anything is allocated.
    if (ramps[1].size() != size || ramps[2].size() != size)
        return false;
    const CrtcGamma gamma(XRRAllocGamma(static_cast<int>(size)));
    if (!gamma)
        return false;
    unsigned short* channels[3] = {gamma->red, gamma->green, gamma->blue};
    for (int c = 0; c < 3; ++c)
        std::copy(ramps[c].begin(), ramps[c].end(), channels[c]);
    XRRSetCrtcGamma(display, crtc, gamma.get());
    return true;
}

}  // namespace Fovix
