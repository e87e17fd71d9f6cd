#ifndef FOVIX_TEST_DISPLAY_PROBE_H
#define FOVIX_TEST_DISPLAY_PROBE_H

// A second X connection that looks at the display the way a user would: which
// windows are mapped, what the pointer looks like, the screen's pixels, the
// RandR mode and gamma ramp, and the Present vblank counter.

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#include <xcb/present.h>

#include "XConnection.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace FovixTest {

class DisplayProbe : public XConnection {
public:
    ~DisplayProbe() {
        if (presentEvents)
            xcb_unregister_for_special_event(XGetXCBConnection(display), presentEvents);
        if (stampEvents)
            xcb_unregister_for_special_event(XGetXCBConnection(display), stampEvents);
        if (watchedEvents)
            xcb_unregister_for_special_event(XGetXCBConnection(display), watchedEvents);
    }

    ::Display* x() const { return display; }

    // Mapped override-redirect children of the root window (the canvas's window).
    std::vector<Window> fullScreenWindows() const {
        std::vector<Window> found;
        Window rootReturn, parent, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, root, &rootReturn, &parent, &children, &count);
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.override_redirect)
                found.push_back(children[i]);
        }
        if (children)
            XFree(children);
        return found;
    }

    // True when the cursor shown at the pointer is a blank 1 x 1 image.
    bool pointerHidden() const {
        XSync(display, False);
        XFixesCursorImage* image = XFixesGetCursorImage(display);
        if (!image)
            return false;
        bool blank = image->width == 1 && image->height == 1 && (image->pixels[0] & 0xff000000UL) == 0;
        XFree(image);
        return blank;
    }

    void movePointer(int x, int y) const {
        XWarpPointer(display, None, root, 0, 0, 0, 0, x, y);
        XSync(display, False);
    }

    // The screen's pixel as 0xRRGGBB (what is on screen, after a swap).
    unsigned long screenPixel(int x, int y) const {
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            throw std::runtime_error("DisplayProbe: XGetImage failed");
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return pixel;
    }

    // The refresh rate of the first active CRTC's mode, 0 for none.
    double crtcRefreshRate() const { return crtcMode().rate; }
    int crtcWidth() const { return crtcMode().width; }
    int crtcHeight() const { return crtcMode().height; }

    // The screen's (the root window's) width now.
    int screenWidth() const {
        Window r;
        int x, y;
        unsigned int width = 0, height, border, depth;
        XGetGeometry(display, root, &r, &x, &y, &width, &height, &border, &depth);
        return static_cast<int>(width);
    }

    // Switches the first active CRTC to its output's mode of this size whose
    // rate rounds to `hz`, and sizes the screen to it, as xrandr does.
    void switchTo(int width, int height, double hz) const {
        XRRScreenResources* res = XRRGetScreenResourcesCurrent(display, root);
        for (int i = 0; i < res->ncrtc; ++i) {
            XRRCrtcInfo* info = XRRGetCrtcInfo(display, res, res->crtcs[i]);
            RRMode chosen = 0;
            for (int m = 0; info->mode && !chosen && m < res->nmode; ++m) {
                const XRRModeInfo& mode = res->modes[m];
                const double rate = static_cast<double>(mode.dotClock) / (double(mode.hTotal) * mode.vTotal);
                if (int(mode.width) == width && int(mode.height) == height && std::lround(rate) == std::lround(hz))
                    chosen = mode.id;
            }
            if (chosen) {
                const int mmWidth = static_cast<int>(width * 25.4 / 96),
                          mmHeight = static_cast<int>(height * 25.4 / 96);
                if (width > screenWidth())
                    XRRSetScreenSize(display, root, width, height, mmWidth, mmHeight);
                XRRSetCrtcConfig(display, res, res->crtcs[i], CurrentTime, info->x, info->y, chosen,
                                 info->rotation, info->outputs, info->noutput);
                XRRSetScreenSize(display, root, width, height, mmWidth, mmHeight);
                XSync(display, False);
            }
            XRRFreeCrtcInfo(info);
            if (chosen)
                break;
        }
        XRRFreeScreenResources(res);
    }

    // True while the server's screen saver is on (blanked or showing its window).
    bool screenSaverOn() const {
        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        XScreenSaverQueryInfo(display, root, info);
        const bool on = info->state == ScreenSaverOn;
        XFree(info);
        return on;
    }

    // One channel of the first active CRTC's gamma ramp.
    std::vector<unsigned short> gammaRamp(int channel) const {
        std::vector<unsigned short> ramp;
        XRRScreenResources* res = XRRGetScreenResourcesCurrent(display, root);
        for (int i = 0; i < res->ncrtc && ramp.empty(); ++i) {
            XRRCrtcInfo* info = XRRGetCrtcInfo(display, res, res->crtcs[i]);
            if (info->mode) {
                XRRCrtcGamma* gamma = XRRGetCrtcGamma(display, res->crtcs[i]);
                const unsigned short* values = channel == 0   ? gamma->red
                                               : channel == 1 ? gamma->green
                                                              : gamma->blue;
                ramp.assign(values, values + gamma->size);
                XRRFreeGamma(gamma);
            }
            XRRFreeCrtcInfo(info);
        }
        XRRFreeScreenResources(res);
        return ramp;
    }

    // The Present vblank counter now (a NotifyMSC for the past completes at once).
    std::uint64_t currentMsc() { return readCounter().msc; }

    // The counter and the server's time (UST, microseconds) when it was read.
    struct CounterReading {
        std::uint64_t msc;
        std::uint64_t ust;
    };
    CounterReading readCounter() {
        xcb_connection_t* c = XGetXCBConnection(display);
        if (!presentEvents)
            presentEvents = selectPresent(presentWindow);
        xcb_present_notify_msc(c, static_cast<xcb_window_t>(presentWindow), 0, 0, 0, 0);
        xcb_flush(c);
        for (;;) {
            xcb_generic_event_t* e = xcb_wait_for_special_event(c, presentEvents);
            if (!e)
                throw std::runtime_error("DisplayProbe: Present connection lost");
            auto* n = reinterpret_cast<xcb_present_complete_notify_event_t*>(e);
            const bool msc = n->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC;
            const CounterReading reading{n->msc, n->ust};
            std::free(e);
            if (msc)
                return reading;
        }
    }

    // Asks the server for the time stamp of each vblank from `first` to `last`
    // (each by a notification of its own, so every one comes at its vblank);
    // vblankStamps() then collects them.
    void askVblankStamps(std::uint64_t first, std::uint64_t last) {
        xcb_connection_t* c = XGetXCBConnection(display);
        if (!stampEvents)
            stampEvents = selectPresent(stampWindow);
        for (std::uint64_t msc = first; msc <= last; ++msc)
            xcb_present_notify_msc(c, static_cast<xcb_window_t>(stampWindow), static_cast<std::uint32_t>(msc), msc,
                                   0, 0);
        xcb_flush(c);
    }
    // The server's UST (microseconds) of each vblank asked for whose
    // notification has arrived, by vblank count; only notifications that came
    // at their vblank (not for one already past when asked).
    const std::map<std::uint64_t, std::uint64_t>& vblankStamps() {
        drainCompletions(stampEvents, [&](const xcb_present_complete_notify_event_t& n) {
            if (n.kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC && static_cast<std::uint32_t>(n.msc) == n.serial)
                stamps[n.msc] = n.ust;
        });
        return stamps;
    }

    // Selects, with an event id of the probe's own, the Present completions
    // sent for `window` (another client's: the server sends each to every
    // selection); windowStamps() then collects their vblank counts and times.
    void watchPresentEvents(Window window) {
        watchedEvents = selectCompletions(window);
        XSync(display, False);
    }
    // Every (MSC, UST in microseconds) of the completions seen so far for the watched window.
    const std::multimap<std::uint64_t, std::uint64_t>& windowStamps() {
        drainCompletions(watchedEvents, [&](const xcb_present_complete_notify_event_t& n) {
            watched.emplace(static_cast<std::uint64_t>(n.msc), static_cast<std::uint64_t>(n.ust));
        });
        return watched;
    }

    // Gives the first connected output a WxH mode at `rate` Hz where it has
    // none. Xvfb ticks Present at any rate (-fakescreenfps) but its only mode
    // carries no timings, so a run at 120 Hz adds a mode whose timings make
    // exactly 120 Hz, for the canvas to switch to.
    void offerMode(int width, int height, double rate) const {
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
        for (int i = 0; resources && i < resources->noutput; ++i) {
            XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
            const bool connected = output && output->connection == RR_Connected;
            bool offered = false;
            for (int m = 0; connected && m < output->nmode; ++m)
                for (int k = 0; k < resources->nmode; ++k) {
                    const XRRModeInfo& mode = resources->modes[k];
                    offered = offered || (mode.id == output->modes[m] && static_cast<int>(mode.width) == width &&
                                          static_cast<int>(mode.height) == height &&
                                          std::lround(rateOf(mode)) == std::lround(rate));
                }
            if (output)
                XRRFreeOutputInfo(output);
            if (!connected)
                continue;
            if (!offered) {
                std::string name = std::to_string(width) + "x" + std::to_string(height) + "_" +
                                   std::to_string(std::lround(rate));
                XRRModeInfo mode{};
                mode.width = static_cast<unsigned>(width);
                mode.height = static_cast<unsigned>(height);
                mode.hSyncStart = mode.width + 48;
                mode.hSyncEnd = mode.width + 80;
                mode.hTotal = mode.width + 160;
                mode.vSyncStart = mode.height + 3;
                mode.vSyncEnd = mode.height + 7;
                mode.vTotal = mode.height + 45;
                mode.dotClock = static_cast<unsigned long>(std::lround(rate * mode.hTotal * mode.vTotal));
                mode.name = &name[0];
                mode.nameLength = static_cast<unsigned>(name.size());
                XRRAddOutputMode(display, resources->outputs[i], XRRCreateMode(display, root, &mode));
                XSync(display, False);
            }
            break;
        }
        if (resources)
            XRRFreeScreenResources(resources);
    }

private:
    // Hz from a mode's timings; a mode without them (as Xvfb's) counts as 60 Hz.
    static double rateOf(const XRRModeInfo& mode) {
        if (mode.dotClock == 0 || mode.hTotal == 0 || mode.vTotal == 0)
            return 60.0;
        return static_cast<double>(mode.dotClock) / (static_cast<double>(mode.hTotal) * mode.vTotal);
    }

    // A 1 x 1 window of the probe's own, and its Present events.
    xcb_special_event_t* selectPresent(Window& window) const {
        window = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
        XSync(display, False);
        return selectCompletions(window);
    }

    xcb_special_event_t* selectCompletions(Window window) const {
        xcb_connection_t* c = XGetXCBConnection(display);
        const std::uint32_t eid = xcb_generate_id(c);
        xcb_special_event_t* events = xcb_register_for_special_xge(c, &xcb_present_id, eid, nullptr);
        xcb_present_select_input(c, eid, static_cast<xcb_window_t>(window),
                                 XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
        return events;
    }

    // Passes each completion that has arrived on `events` to `take`.
    template <typename F>
    void drainCompletions(xcb_special_event_t* events, F take) {
        xcb_connection_t* c = XGetXCBConnection(display);
        XSync(display, False);
        while (events) {
            xcb_generic_event_t* e = xcb_poll_for_special_event(c, events);
            if (!e)
                break;
            const auto* n = reinterpret_cast<const xcb_present_complete_notify_event_t*>(e);
            if (n->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY)
                take(*n);
            std::free(e);
        }
    }

    struct ModeSummary {
        double rate = 0;
        int width = 0;
        int height = 0;
    };
    ModeSummary crtcMode() const {
        ModeSummary summary;
        XRRScreenResources* res = XRRGetScreenResourcesCurrent(display, root);
        for (int i = 0; i < res->ncrtc && summary.width == 0; ++i) {
            XRRCrtcInfo* info = XRRGetCrtcInfo(display, res, res->crtcs[i]);
            for (int m = 0; info->mode && m < res->nmode; ++m)
                if (res->modes[m].id == info->mode) {
                    const XRRModeInfo& mode = res->modes[m];
                    summary.width = static_cast<int>(mode.width);
                    summary.height = static_cast<int>(mode.height);
                    if (mode.hTotal && mode.vTotal)
                        summary.rate = static_cast<double>(mode.dotClock) / (double(mode.hTotal) * mode.vTotal);
                }
            XRRFreeCrtcInfo(info);
        }
        XRRFreeScreenResources(res);
        return summary;
    }

    Window presentWindow = 0;
    xcb_special_event_t* presentEvents = nullptr;
    Window stampWindow = 0;
    xcb_special_event_t* stampEvents = nullptr;
    std::map<std::uint64_t, std::uint64_t> stamps;
    xcb_special_event_t* watchedEvents = nullptr;
    std::multimap<std::uint64_t, std::uint64_t> watched;
};

// The first CRTC in another mode, with the screen sized to it, while it lives;
// then in its former mode again.
class TemporaryMode {
public:
    TemporaryMode(const DisplayProbe& probe, int width, int height, double hz)
        : probe(probe), formerWidth(probe.crtcWidth()), formerHeight(probe.crtcHeight()),
          formerHz(probe.crtcRefreshRate()) {
        probe.switchTo(width, height, hz);
    }
    ~TemporaryMode() { probe.switchTo(formerWidth, formerHeight, formerHz); }
    TemporaryMode(const TemporaryMode&) = delete;
    TemporaryMode& operator=(const TemporaryMode&) = delete;

private:
    const DisplayProbe& probe;
    int formerWidth, formerHeight;
    double formerHz;
};

// The colour of a pixel of the canvas's current read buffer as 0xRRGGBB,
// y counted from the top of a canvas `height` pixels high.
inline unsigned long glPixel(GLenum buffer, int x, int y, int height) {
    GLint former = 0;
    glGetIntegerv(GL_READ_BUFFER, &former);
    glReadBuffer(buffer);
    std::array<unsigned char, 4> rgba{};
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glReadBuffer(static_cast<GLenum>(former));
    return (static_cast<unsigned long>(rgba[0]) << 16) | (rgba[1] << 8) | rgba[2];
}

}  // namespace FovixTest

#endif
