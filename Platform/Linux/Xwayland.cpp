/*
 * Recognises an Xwayland server from the server's own answers, and estimates the true refresh rate
 * from Present clock stamps. isXwayland returns at the first sign it finds: the extension first,
 * then, on servers with RandR 1.3, each output's properties and then its name in turn.
 * refreshRateFromStamps does not touch the display: it fits a line to the stamps and compares its
 * slope with the reported period.
 */
#include "Xwayland.h"

#include "XHelpers.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace Fovix {

namespace {

bool carriesEmulation(::Display* display, RROutput output, Atom emulation) {
    int count = 0;
    // The list is null when the output has no properties, and it is freed even when a match was
    // found early.
    Atom* properties = XRRListOutputProperties(display, output, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
        found = properties[i] == emulation;
    if (properties)
        XFree(properties);
    return found;
}

}  // namespace

bool isXwayland(::Display* display) {
    int opcode = 0, eventBase = 0, errorBase = 0;
    if (XQueryExtension(display, "XWAYLAND", &opcode, &eventBase, &errorBase))
        return true;
    if (!offersRandrCrtcs(display))
        return false;
    const Atom emulation = XInternAtom(display, "RANDR Emulation", True);  // None where no output has it
    const ScreenResources resources(XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display)));
    for (int i = 0; resources && i < resources->noutput; ++i) {
        const RROutput output = resources->outputs[i];
        if (emulation != None && carriesEmulation(display, output, emulation))
            return true;
        const OutputInfo info(XRRGetOutputInfo(display, resources.get(), output));
        // A prefix compare, so an output name that begins with XWAYLAND followed by a number
        // matches too.
        if (info && std::strncmp(info->name, "XWAYLAND", 8) == 0)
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

double refreshRateFromStamps(const std::vector<VblankStamp>& stamps, double reported) {
    const size_t n = stamps.size();
    // With fewer than three stamps, the n - 2 divisor of the standard error would be zero or
    // negative. A reported rate that is zero, negative or NaN is returned unchanged.
    if (n < 3 || !(reported > 0))
        return reported;
    double meanVblank = 0, meanTime = 0;
    for (const VblankStamp& s : stamps) {
        // Vblank counts are taken relative to the first stamp, so the large 64-bit counts become
        // small doubles without losing precision.
        meanVblank += static_cast<double>(s.vblank - stamps.front().vblank);
        meanTime += s.time;
    }
    meanVblank /= static_cast<double>(n);
    meanTime /= static_cast<double>(n);
    double spread = 0, covariance = 0;
    for (const VblankStamp& s : stamps) {
        const double v = static_cast<double>(s.vblank - stamps.front().vblank) - meanVblank;
        spread += v * v;
        covariance += v * (s.time - meanTime);
    }
    // The spread is zero when every stamp carries the same vblank count; no slope can be fitted
    // then.
    if (spread <= 0)
        return reported;
    const double period = covariance / spread;
    double residuals = 0;
    for (const VblankStamp& s : stamps) {
        const double v = static_cast<double>(s.vblank - stamps.front().vblank) - meanVblank;
        const double r = s.time - meanTime - period * v;
        residuals += r * r;
    }
    // This is the standard error of the fitted slope: the residual variance over n - 2 degrees of
    // freedom, divided by the spread of the vblank counts.
    const double standardError = std::sqrt(residuals / static_cast<double>(n - 2) / spread);
    const double reportedPeriod = 1000.0 / reported;
    const double difference = std::fabs(period - reportedPeriod);
    if (period <= 0 || difference <= 4 * standardError || difference <= 0.0005 * reportedPeriod)
        return reported;
    // Example: a period of 16.667 ms gives 100000 / 16.667 = 5999.88, which rounds to 6000, so
    // 60.00 Hz. Against a reported 59.92 Hz (period 16.689 ms), the difference of 0.022 ms exceeds
    // the 0.05 % bound of 0.0083 ms, and must also exceed four standard errors.
    return std::round(100000.0 / period) / 100.0;
}

}  // namespace Fovix
