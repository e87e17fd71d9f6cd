#include "APICanvasProperties.h"

#include "DisplayClaim.h"
#include "DisplayGuardian.h"
#include "Exception.h"
#include "GammaRamp.h"
#include "GlxContext.h"
#include "PresentEvents.h"
#include "RandrCrtc.h"
#include "ScreenSize.h"
#include "VblankClock.h"
#include "WindowCopies.h"
#include "WindowManager.h"
#include "XHelpers.h"
#include "Xwayland.h"

#include <GL/glx.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

namespace Fovix {

namespace {

const char* const api_error = "API ERROR";
const char* const gamma_refused = "Failed to set color calibration table for the video renderer.";

[[noreturn]] void fail(const char* title, const std::string& message) {
    throw Exception(typeid(APICanvasProperties), title, message);
}

}  // namespace

// What one take-over holds. Each step that takes something registers how to
// give it back; the destructor gives back in reverse order, so a take-over
// that fails half-way leaves nothing behind.
struct APICanvasProperties::Session {
    ::Display* display = nullptr;
    int screen = 0;
    Window root = 0;

    // The main display: a RandR CRTC, or (crtc 0) the whole root window.
    bool xwayland = false;  // then the compositor owns it (see Xwayland.h)
    RRCrtc crtc = 0;
    RROutput output = 0;
    CrtcConfiguration shown;  // the CRTC's position, mode, rotation and outputs now
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    double refreshRate = 60.0;
    bool modeGivesRate = false;
    const char* rateSource = "";

    XVisualInfo* visual = nullptr;
    int colorDepth = 0;
    Window window = 0;
    GLXContext context = nullptr;
    std::unique_ptr<PresentEvents> presentEvents;
    std::unique_ptr<VblankClock> vblanks;  // null where swaps wait for the retrace
    std::unique_ptr<WindowCopies> copies;  // with vblanks: which request copied each frame
    SwapCompletion lastSwap;
    // Swaps locked to the retrace: whether their completions arrive, the
    // serial the next swap's completion carries (Mesa's swap count), and the
    // last frame's vblank and time.
    bool swapsCounted = false;
    bool serialKnown = false;
    std::uint32_t nextSerial = 0;
    bool hasShown = false;
    std::uint64_t lastShown = 0;
    double lastOnset = 0;
    std::unique_ptr<DisplayClaim> claim;
    std::unique_ptr<DisplayGuardian> guardian;

    int gammaSize = 0;
    GammaRamps savedRamp;

    std::vector<std::function<void()>> giveBack;

    ~Session() {
        for (auto step = giveBack.rbegin(); step != giveBack.rend(); ++step)
            (*step)();
    }

    void onGiveBack(std::function<void()> step) { giveBack.push_back(std::move(step)); }

    void openDisplay();
    void findMainDisplay();
    void readCrtc();
    void claimDisplay();
    void guardDisplay();
    void suspendPowerSaving();
    void chooseVisual();
    RRMode findMode(const Mode& requested) const;
    void growScreenFor(RRMode mode);
    void switchMode(RRMode mode);
    void setCrtcMode(RRMode mode) const;
    void createWindow();
    void hidePointer();
    void createContext();
    void startRetracePacing();
    void rateFromPresent();
    bool checkSwapLock(bool& withEvents);
    bool awaitCompletion(PresentEvents::Completion& found, double deadline);
    SwapStamp swap(std::uint64_t target);
    SwapStamp lockedSwap(std::uint64_t target);
};

void APICanvasProperties::Session::openDisplay() {
    XInitThreads();
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        fail(api_error, "Cannot open a display: DISPLAY is not set.");
    display = XOpenDisplay(name);
    if (!display)
        fail(api_error, std::string("Cannot open the display \"") + name + "\".");
    onGiveBack([this] { XCloseDisplay(display); });
    screen = DefaultScreen(display);
    root = RootWindow(display, screen);
}

// The primary RandR output's CRTC, else the first connected output's. A
// server without RandR 1.3 offers only the root window, taken as 60 Hz.
void APICanvasProperties::Session::findMainDisplay() {
    width = DisplayWidth(display, screen);
    height = DisplayHeight(display, screen);
    refreshRate = 60.0;
    rateSource = "assumed: the X server offers no RandR modes";

    if (!offersRandrCrtcs(display))
        return;
    ScreenResources resources(XRRGetScreenResourcesCurrent(display, root));
    if (!resources)
        return;
    crtc = mainCrtc(display, resources.get(), output);
    if (crtc)
        readCrtc();
    xwayland = isXwayland(display);
    if (xwayland)
        noticeXwayland();
    // Xwayland stores a gamma ramp and never shows it: refused, as where there is none.
    gammaSize = crtc && !xwayland ? XRRGetCrtcGammaSize(display, crtc) : 0;
}

void APICanvasProperties::Session::readCrtc() {
    ScreenResources resources(XRRGetScreenResourcesCurrent(display, root));
    if (!resources || !shown.read(display, resources.get(), crtc)) {
        crtc = 0;
        return;
    }
    x = shown.x;
    y = shown.y;
    width = static_cast<int>(shown.width);
    height = static_cast<int>(shown.height);
    const XRRModeInfo* mode = findModeInfo(resources.get(), shown.mode);
    const double rate = mode ? refreshRateOf(*mode) : 0;
    modeGivesRate = rate > 0;
    refreshRate = modeGivesRate ? rate : 60.0;
    rateSource = modeGivesRate ? "the RandR mode's pixel clock and timings"
                               : "assumed: the RandR mode has no timings";
}

// Another live Fovix program on this display would give back our mode and
// gamma ramp, and we its: refused, naming it (DisplayClaim.h).
void APICanvasProperties::Session::claimDisplay() {
    claim = std::make_unique<DisplayClaim>(display, crtc);
    onGiveBack([this] { claim.reset(); });
    if (!claim->held())
        fail(api_error, "The display is held by another Fovix program, " + claim->holder() +
                            ": end it before taking the display over.");
}

// From here on the CRTC's mode and gamma ramp come back as they are now
// however the program ends, even by SIGKILL.
void APICanvasProperties::Session::guardDisplay() {
    if (!crtc || xwayland)  // under Xwayland nothing is changed that could be put back
        return;
    guardian = std::make_unique<DisplayGuardian>(display, crtc);
    onGiveBack([this] { guardian.reset(); });
}

// A fixation or adaptation block without input must not go dark: the screen
// saver is suspended for this connection (the server resumes it when the
// connection closes, however the program ends) and DPMS is switched off.
void APICanvasProperties::Session::suspendPowerSaving() {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XScreenSaverQueryExtension(display, &eventBase, &errorBase) &&
        XScreenSaverQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 1))) {
        XScreenSaverSuspend(display, True);
        onGiveBack([this] { XScreenSaverSuspend(display, False); });
    }
    XForceScreenSaver(display, ScreenSaverReset);  // a saver already on goes off
    CARD16 level = 0;
    BOOL on = False;
    if (DPMSQueryExtension(display, &eventBase, &errorBase) && DPMSCapable(display) &&
        DPMSInfo(display, &level, &on) && on) {
        DPMSDisable(display);
        onGiveBack([this] { DPMSEnable(display); });
    }
}

void APICanvasProperties::Session::chooseVisual() {
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase))
        fail(api_error, "API Error (Failed to set pixel format).");
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    visual = glXChooseVisual(display, screen, attributes);
    if (!visual)
        fail(api_error, "API Error (Failed to set pixel format).");
    onGiveBack([this] { XFree(visual); });

    colorDepth = visual->depth;
    int count = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == visual->depth)
                colorDepth = formats[i].bits_per_pixel;
        XFree(formats);
    }
}

// The output's mode of exactly the requested size whose rate rounds to the
// requested whole hertz (displays report rates such as 60.0038), the current
// one where it qualifies. X cannot change the depth: it must be the current
// one, given as bits per pixel (32) or as the visual's depth (24).
RRMode APICanvasProperties::Session::findMode(const Mode& requested) const {
    const bool depthMatches = requested.colorDepth == colorDepth || requested.colorDepth == visual->depth;
    const bool rateValid = std::isfinite(requested.refreshRate) && requested.refreshRate > 0 &&
                           requested.refreshRate < 1e6;
    if (depthMatches && rateValid) {
        const long wantedHz = std::lround(requested.refreshRate);
        auto matches = [&](int w, int h, double rate) {
            return w == requested.width && h == requested.height &&
                   std::lround(rate > 0 ? rate : 60.0) == wantedHz;
        };
        if (!crtc) {
            if (matches(width, height, refreshRate))
                return 0;
        } else {
            ScreenResources resources(XRRGetScreenResourcesCurrent(display, root));
            const OutputInfo info(resources ? XRRGetOutputInfo(display, resources.get(), output) : nullptr);
            RRMode found = 0;
            bool currentMatches = false;
            for (int i = 0; info && i < info->nmode; ++i) {
                const XRRModeInfo* mode = findModeInfo(resources.get(), info->modes[i]);
                if (!mode ||
                    !matches(static_cast<int>(mode->width), static_cast<int>(mode->height), refreshRateOf(*mode)))
                    continue;
                // Xwayland's other modes are emulated for the asking client
                // only (the compositor scales the window): not a display mode.
                if (mode->id == shown.mode)
                    currentMatches = true;
                else if (!found && !xwayland)
                    found = mode->id;
            }
            if (currentMatches)
                return 0;
            if (found)
                return found;
        }
    }
    fail("API Error", "Specified display mode was not available.");
}

void APICanvasProperties::Session::setCrtcMode(RRMode mode) const {
    ScreenResources resources(XRRGetScreenResourcesCurrent(display, root));
    if (!resources)
        fail(api_error, "API Error (Failed to switch display mode)");
    XErrorTrap trap(display);
    const Status status = shown.apply(display, resources.get(), crtc, mode);
    if (trap.sync() != 0 || status != RRSetConfigSuccess)
        fail(api_error, "API Error (Failed to switch display mode)");
}

// A mode larger than the screen needs a larger screen first; the screen
// shrinks back after the former mode is back.
void APICanvasProperties::Session::growScreenFor(RRMode mode) {
    ScreenResources resources(XRRGetScreenResourcesCurrent(display, root));
    const XRRModeInfo* info = resources ? findModeInfo(resources.get(), mode) : nullptr;
    const ScreenSize former = ScreenSize::of(display, screen);
    const ScreenSize grown = info ? former.holding(x, y, *info, shown.rotation) : former;
    if (grown.sameAs(former))
        return;
    XErrorTrap trap(display);
    grown.apply(display, root);
    if (trap.sync() != 0)
        fail(api_error, "API Error (Failed to switch display mode)");
    onGiveBack([this, former] {
        XErrorTrap refused(display);
        former.apply(display, root);
    });
}

// mode 0: the current mode already is the requested one.
void APICanvasProperties::Session::switchMode(RRMode mode) {
    if (mode == 0)
        return;
    const RRMode formerMode = shown.mode;
    growScreenFor(mode);
    setCrtcMode(mode);
    onGiveBack([this, formerMode] {
        try {
            setCrtcMode(formerMode);
        } catch (const Exception&) {
            // Giving back cannot fail: the display keeps the mode it has.
        }
    });
    readCrtc();
}

// On a bare X server an override-redirect window, which no window manager
// moves or decorates. Where one runs (always under Xwayland) it would keep
// such a window from the keyboard, under its panels, or (a compositor) from
// being repainted: there the window manager's full-screen window instead.
void APICanvasProperties::Session::createWindow() {
    const Colormap colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    onGiveBack([this, colormap] { XFreeColormap(display, colormap); });

    const bool managed = xwayland || windowManagerRuns(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = managed ? False : True;
    attributes.colormap = colormap;
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    attributes.event_mask = StructureNotifyMask;
    window = XCreateWindow(display, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                           visual->depth, InputOutput, visual->visual,
                           CWOverrideRedirect | CWColormap | CWBackPixel | CWBorderPixel | CWEventMask,
                           &attributes);
    if (!window)
        fail(api_error, "Failed to regist main window.");
    onGiveBack([this] {
        XDestroyWindow(display, window);
        XSync(display, False);
    });
    XStoreName(display, window, "Fovix Window");

    Window formerFocus = 0;
    int formerRevert = RevertToParent;
    XGetInputFocus(display, &formerFocus, &formerRevert);
    if (managed) {
        const FullScreenWindow shown = showFullScreen(display, window, x, y, width, height, 2.0);
        if (!shown.mapped || !shown.coversDisplay)
            std::fputs("Fovix: the window manager has not shown the canvas full-screen.\n", stderr);
        if (shown.focused)
            return;
        // Without a keyboard of its own (weston without a seat) or with focus
        // held elsewhere: X's focus at least, for keys sent inside the X server.
        std::fputs("Fovix: the window manager has not given the canvas the keyboard focus; keys typed may not "
                   "reach the program.\n",
                   stderr);
    } else {
        XMapRaised(display, window);
        XEvent event;
        XIfEvent(
            display, &event,
            [](::Display*, XEvent* e, XPointer w) {
                return e->type == MapNotify && e->xmap.window == *reinterpret_cast<Window*>(w) ? True : False;
            },
            reinterpret_cast<XPointer>(&window));
        XSelectInput(display, window, NoEventMask);
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    onGiveBack([this, formerFocus, formerRevert] {
        if (formerFocus == None || formerFocus == PointerRoot)
            return;
        XErrorTrap trap(display);  // the former focus window may be gone
        XSetInputFocus(display, formerFocus, formerRevert, CurrentTime);
    });
}

// A blank cursor over the window: the system pointer disappears there.
void APICanvasProperties::Session::hidePointer() {
    const Pixmap blank = XCreatePixmap(display, window, 1, 1, 1);
    onGiveBack([this, blank] { XFreePixmap(display, blank); });
    const GC gc = XCreateGC(display, blank, 0, nullptr);
    XSetForeground(display, gc, 0);
    XFillRectangle(display, blank, gc, 0, 0, 1, 1);
    XFreeGC(display, gc);

    XColor black{};
    const Cursor cursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
    onGiveBack([this, cursor] { XFreeCursor(display, cursor); });
    XDefineCursor(display, window, cursor);
    onGiveBack([this] { XUndefineCursor(display, window); });
}

void APICanvasProperties::Session::createContext() {
    context = createCurrentContext(display, visual, window);
    if (!context)
        fail(api_error, "API Error (Failed to set OpenGL context).");
    onGiveBack([this] { destroyCurrentContext(display, context); });
}

namespace {

// How long a swap's completion, or a notification of a vblank, is waited for
// beyond its time.
constexpr double event_slack = 50e6;  // ns

}  // namespace

void APICanvasProperties::Session::startRetracePacing() {
    presentEvents = std::make_unique<PresentEvents>(XGetXCBConnection(display), static_cast<xcb_window_t>(window));
    onGiveBack([this] { presentEvents.reset(); });
    rateFromPresent();
    if (lockSwapsToRetrace(display, screen, window)) {
        bool withEvents = false;
        if (checkSwapLock(withEvents)) {
            swapsCounted = withEvents;
            if (!withEvents)
                timingNotice("this driver sends no swap completion events: frame onsets and dropped refreshes "
                             "are estimated from time.");
            return;
        }
        timingNotice("swaps do not wait for the retrace although swap control was asked for (a driver setting "
                     "such as vblank_mode=0): flips are paced on the X server's vblank clock.");
    }
    vblanks = std::make_unique<VblankClock>(*presentEvents, 1e9 / refreshRate);
    onGiveBack([this] { vblanks.reset(); });
    copies = std::make_unique<WindowCopies>(display, window);
    onGiveBack([this] { copies.reset(); });
    if (!vblanks->followsPresent())
        timingNotice("the X server gives no vblank counts (no Present extension): flips are paced on the "
                     "refresh period from take-over; counts and onsets are estimates.");
}

// The refresh rate is that of the Present clock that paces the flips where it
// disagrees with the mode's figure: Xvfb's mode gives none (60 Hz is taken)
// while its clock ticks at -fakescreenfps; Xorg's dummy driver ticks at 60 Hz
// in any mode; Xwayland's mode is the compositor's rate rounded into mode
// timings, and its clock may run at another rate than the compositor's
// (Xwayland.h). Six stamps tell a clock far off; then, and always under
// Xwayland, some 0.4 s of them decide. One line on standard error says so,
// except under Xwayland, which has its own.
void APICanvasProperties::Session::rateFromPresent() {
    if (!presentEvents->active())
        return;
    std::vector<VblankStamp> stamps;
    auto collect = [&](std::size_t count, double until) {
        while (stamps.size() < count || monotonicNow() < until) {
            presentEvents->requestNext();
            presentEvents->flush();
            const double deadline = monotonicNow() + 2e9 / refreshRate + event_slack;
            while (!presentEvents->nextVblank().arrived)
                if (!presentEvents->wait(deadline))
                    return false;
            stamps.push_back({presentEvents->nextVblank().msc, presentEvents->nextVblank().time / 1e6});
        }
        return true;
    };
    if (!collect(6, 0))
        return;
    if (!xwayland && refreshRateFromStamps(stamps, refreshRate) == refreshRate) {
        rateSource = std::strcmp(rateSource, "the requested mode") == 0
                         ? "the requested mode, which the X server's vblank stamps agree with"
                     : modeGivesRate ? "the RandR mode's pixel clock and timings, which the X server's vblank "
                                       "stamps agree with"
                                     : "the X server's vblank stamps; the RandR mode gives no rate";
        return;
    }
    if (!collect(0, monotonicNow() + 400e6))
        return;
    const double measured = refreshRateFromStamps(stamps, refreshRate);
    if (!xwayland && measured != refreshRate) {
        char line[200];
        std::snprintf(
            line, sizeof line,
            "the X server's vblank clock runs at %.2f Hz, not at the display mode's %.2f Hz%s: flips are "
            "paced and counted at %.2f Hz.",
            measured, refreshRate, modeGivesRate ? "" : " (the mode gives no rate)", measured);
        timingNotice(line);
    }
    if (xwayland || measured != refreshRate)
        rateSource = xwayland ? "the X server's Present vblank stamps, Xwayland's frame clock"
                              : "the X server's Present vblank stamps, not the display mode's figure";
    refreshRate = measured;
}

// A few cleared frames swapped back to back: with swaps locked to the retrace
// each takes a refresh, and each completion event a new vblank.
bool APICanvasProperties::Session::checkSwapLock(bool& withEvents) {
    constexpr int swaps = 6;
    double intervals[swaps - 1];
    std::int64_t steps[swaps - 1];
    const double period = 1e9 / refreshRate;
    withEvents = presentEvents->active();
    double last = 0;
    std::uint64_t lastMsc = 0;
    glClearColor(0, 0, 0, 1);
    for (int i = 0; i < swaps; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        glXSwapBuffers(display, window);
        glFinish();
        const double now = monotonicNow();
        PresentEvents::Completion completion;
        if (withEvents)
            withEvents = awaitCompletion(completion, now + 2 * period + event_slack);
        if (i > 0) {
            intervals[i - 1] = (now - last) / 1e6;
            steps[i - 1] = static_cast<std::int64_t>(completion.msc - lastMsc);
        }
        last = now;
        lastMsc = completion.msc;
    }
    return swapsWaitForRetrace(intervals, withEvents ? steps : nullptr, swaps - 1, period / 1e6);
}

// The completion of the swap just made. Mesa numbers the pixmaps it presents
// by its swap count: each swap's completion carries the serial one past the
// last one's (the first is taken as it comes), and a late completion of an
// earlier swap is passed over.
bool APICanvasProperties::Session::awaitCompletion(PresentEvents::Completion& found, double deadline) {
    const std::uint32_t expected = nextSerial++;
    for (;;) {
        presentEvents->read();
        PresentEvents::Completion completion;
        while (presentEvents->takeCompletion(completion)) {
            if (serialKnown && static_cast<std::int32_t>(completion.serial - expected) < 0)
                continue;
            found = completion;
            serialKnown = true;
            nextSerial = completion.serial + 1;
            return true;
        }
        if (!presentEvents->wait(deadline))
            return false;
    }
}

SwapStamp APICanvasProperties::Session::swap(std::uint64_t target) {
    SwapStamp stamp;
    if (vblanks) {
        vblanks->waitToSwap(target);
        const unsigned long first = NextRequest(display);
        glXSwapBuffers(display, window);
        const std::uint32_t copy = copies->copyRequest(first, NextRequest(display), monotonicNow() + event_slack);
        stamp = vblanks->swapped(copy);
        lastSwap = {stamp.counted, stamp.vblank, static_cast<double>(stamp.onset.ticks),
                    stamp.stamped, copy,         SwapCompletion::paced_copy};
    } else {
        stamp = lockedSwap(target);
    }
    // Under Xwayland a frame is on screen when the compositor repaints, which
    // no stamp of the X server's tells: its vblank and onset are estimates.
    if (xwayland)
        stamp.stamped = false;
    return stamp;
}

// A locked swap takes effect at the vblank after the last one the driver saw
// complete, so a frame due later is swapped once the vblank before its own
// has passed (a wait bounded by the time that vblank is due, should the
// counter have jumped).
SwapStamp APICanvasProperties::Session::lockedSwap(std::uint64_t target) {
    const double period = 1e9 / refreshRate;
    if (swapsCounted && hasShown && target > lastShown + 1) {
        presentEvents->request(target - 1, false);
        presentEvents->flush();
        const double deadline = lastOnset + static_cast<double>(target - 1 - lastShown) * period + event_slack;
        for (const PresentEvents::Vblank* gate = presentEvents->find(target - 1); gate && !gate->arrived;)
            if (!presentEvents->wait(deadline))
                break;
    }
    glXSwapBuffers(display, window);
    glFinish();  // returns once the swap has happened at the retrace
    const double now = monotonicNow();
    SwapStamp stamp;
    if (!swapsCounted)
        return stamp;
    PresentEvents::Completion completion;
    stamp.counted = true;
    if (awaitCompletion(completion, now + 2 * period + event_slack)) {
        stamp.vblank = completion.msc;
        stamp.stamped = true;
        lastOnset = completion.time;
        lastSwap = {true, completion.msc, completion.time, true, completion.serial, completion.mode};
    } else {
        // The completion did not come: counted by the time since the last one.
        const double passed = hasShown ? std::max(1.0, std::round((now - lastOnset) / period)) : 1;
        stamp.vblank = lastShown + static_cast<std::uint64_t>(passed);
        lastOnset = now;
    }
    stamp.onset = Clock(static_cast<unsigned long long>(std::llround(lastOnset)));
    if (!stamp.stamped)
        lastSwap = {true, stamp.vblank, lastOnset, false, nextSerial - 1, SwapCompletion::unknown};
    hasShown = true;
    lastShown = stamp.vblank;
    return stamp;
}

// ---- APICanvasProperties ------------------------------------------------------------

APICanvasProperties::APICanvasProperties() = default;

APICanvasProperties::~APICanvasProperties() { destroyCanvasInstance(); }

void APICanvasProperties::generateCanvasInstance() { takeOver(nullptr); }

void APICanvasProperties::generateCanvasInstance(int width, int height, int colorDepth, double refreshRate) {
    const Mode requested{width, height, colorDepth, refreshRate};
    takeOver(&requested);
}

// Mesa's software renderer frees megabytes of vertex memory at the end of a
// frame and maps them again on the next one; keeping freed memory in the
// process spares those page faults on the per-frame path. Setting the trim
// threshold fixes glibc's mmap threshold at 128 KiB, so blocks up to 32 MiB
// (a new texture's storage too) are taken from the heap as well: mapped afresh,
// a 1024 x 1024 texture cost a thousand page faults, over ten times its upload.
static void keepFreedMemoryForFrames() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // glibc's largest
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

void APICanvasProperties::takeOver(const Mode* requested) {
    destroyCanvasInstance();
    auto taken = std::make_unique<Session>();
    taken->openDisplay();
    taken->findMainDisplay();
    taken->claimDisplay();
    taken->guardDisplay();
    taken->suspendPowerSaving();
    taken->chooseVisual();
    if (requested) {
        taken->switchMode(taken->findMode(*requested));
        taken->refreshRate = requested->refreshRate;
        taken->rateSource = "the requested mode";
    }
    taken->createWindow();
    taken->hidePointer();
    taken->createContext();
    taken->startRetracePacing();

    session = std::move(taken);
    width = session->width;
    height = session->height;
    colorDepth = session->colorDepth;
    refreshRate = session->refreshRate;
    refreshRateSource = session->rateSource;
    gammaState = GAMMA_NONE;
    active = true;
    keepFreedMemoryForFrames();
}

void APICanvasProperties::flip() {
    if (!active)
        return;
    makeCurrent();
    session->swap(0);
}

void APICanvasProperties::makeCurrent() {
    if (active && glXGetCurrentContext() != session->context)
        glXMakeCurrent(session->display, session->window, session->context);
}

const SwapCompletion& APICanvasProperties::lastSwapCompletion() const {
    static const SwapCompletion none;
    return active ? session->lastSwap : none;
}

bool APICanvasProperties::countsVblanks() const { return active && (session->vblanks || session->swapsCounted); }

SwapStamp APICanvasProperties::swap(std::uint64_t target) {
    if (!active)
        return SwapStamp();
    makeCurrent();
    return session->swap(target);
}

void APICanvasProperties::saveGammaValue() {
    if (!active || gammaState != GAMMA_NONE || session->gammaSize <= 0)
        return;
    crtcGamma(session->display, session->crtc, session->savedRamp);
}

void APICanvasProperties::requireGammaRamp() const {
    if (session->crtc == 0 || session->gammaSize <= 0)
        fail(api_error, gamma_refused);
}

int APICanvasProperties::gammaRampSize() const { return session->gammaSize; }

void APICanvasProperties::loadGammaRamp(const GammaRamps& ramps) {
    requireGammaRamp();
    saveGammaValue();
    if (ramps[0].size() != static_cast<size_t>(session->gammaSize))
        fail(api_error, gamma_refused);
    XErrorTrap trap(session->display);
    if (!setCrtcGamma(session->display, session->crtc, ramps))
        fail(api_error, gamma_refused);
    gammaError = trap.sync();
    if (gammaError != 0)
        fail(api_error, gamma_refused);
}

void APICanvasProperties::destroyGammaSettings() {
    if (!active || (gammaState != GAMMA_VALUE && gammaState != GAMMA_TABLE))
        return;
    try {
        loadGammaRamp(session->savedRamp);
    } catch (const Exception&) {
        // Giving back cannot fail: a display that refuses keeps the ramp it has.
    }
    gammaState = GAMMA_NONE;
}

void APICanvasProperties::destroyCanvasInstance() {
    if (!active)
        return;
    destroyGammaSettings();
    session.reset();
    active = false;
}

}  // namespace Fovix
