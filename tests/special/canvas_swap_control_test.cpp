// The canvas's swap-control path, which a GPU driver takes, exercised on Xvfb
// with stand-ins for three kinds of driver. The stand-ins are GLX functions
// defined in this program, so that the canvas linked into it calls them; each
// calls the real function where it does not stand in:
//
// - one that offers GLX_EXT_swap_control but ignores the interval (as Mesa
//   with vblank_mode=0): the canvas must see that swaps do not wait for the
//   retrace, say so, and pace them on the server's vblank clock;
// - one whose swaps wait for the next vblank but send no Present events (as
//   DRI2): the canvas must say that it counts by time, and mark its onsets as
//   estimates;
// - one that presents as Mesa's DRI3 code does: the frame rendered by llvmpipe
//   into a GLX pixmap, presented with PresentPixmap at the vblank after the last
//   completed one, glFinish waiting for its completion. The canvas's own
//   selection on its window must report each frame's vblank count and time
//   exactly as the presenter's selection sees them.
#include <gtest/gtest.h>

#include <fovix.h>

#include "DisplayProbe.h"  // after gtest: X11 defines macros such as None

#include <GL/glx.h>
#include <dlfcn.h>
#include <xcb/present.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Fovix::Canvas;
using Fovix::Color;

namespace {

enum class Driver { Real, IgnoresInterval, LocksWithoutEvents, PresentsPixmaps };
Driver driver = Driver::Real;
int swapInterval = 0;

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void realFinish() { real<void (*)()>("glFinish")(); }

xcb_present_complete_notify_event_t awaitNotify(xcb_connection_t* c, xcb_special_event_t* events, int kind,
                                                std::uint32_t serial) {
    for (;;) {
        xcb_generic_event_t* e = xcb_wait_for_special_event(c, events);
        if (!e)
            throw std::runtime_error("Present connection lost");
        const auto notify = *reinterpret_cast<xcb_present_complete_notify_event_t*>(e);
        std::free(e);
        if (notify.event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY && notify.kind == kind &&
            notify.serial == serial)
            return notify;
    }
}

// Mesa's DRI3 swap, on a connection of its own: render into one of two GLX
// pixmaps, present it at the last completed vblank + the swap interval.
class PixmapPresenter {
public:
    struct Completion {
        std::uint64_t msc;
        std::uint64_t ust;
    };

    explicit PixmapPresenter(Window target) : window(target) {
        x = XOpenDisplay(nullptr);
        c = XGetXCBConnection(x);
        const int screen = DefaultScreen(x);
        int attributes[] = {GLX_X_RENDERABLE,
                            True,
                            GLX_DRAWABLE_TYPE,
                            GLX_PIXMAP_BIT,
                            GLX_RENDER_TYPE,
                            GLX_RGBA_BIT,
                            GLX_RED_SIZE,
                            8,
                            GLX_GREEN_SIZE,
                            8,
                            GLX_BLUE_SIZE,
                            8,
                            GLX_DOUBLEBUFFER,
                            False,
                            None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(x, screen, attributes, &count);
        GLXFBConfig config = configs[0];
        for (int i = 0; i < count; ++i) {
            XVisualInfo* visual = glXGetVisualFromFBConfig(x, configs[i]);
            const bool fits = visual && visual->depth == DefaultDepth(x, screen);
            if (visual)
                XFree(visual);
            if (fits) {
                config = configs[i];
                break;
            }
        }
        XFree(configs);
        width = static_cast<unsigned>(DisplayWidth(x, screen));
        height = static_cast<unsigned>(DisplayHeight(x, screen));
        for (int k = 0; k < 2; ++k) {
            pixmaps[k] = XCreatePixmap(x, window, width, height, static_cast<unsigned>(DefaultDepth(x, screen)));
            glxPixmaps[k] = glXCreatePixmap(x, config, pixmaps[k], nullptr);
        }
        context = glXCreateNewContext(x, config, GLX_RGBA_TYPE, nullptr, True);
        const std::uint32_t eid = xcb_generate_id(c);
        events = xcb_register_for_special_xge(c, &xcb_present_id, eid, nullptr);
        xcb_present_select_input(c, eid, static_cast<xcb_window_t>(window),
                                 XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
        xcb_present_notify_msc(c, static_cast<xcb_window_t>(window), 0, 0, 0, 0);
        xcb_flush(c);
        lastMsc = awaitNotify(c, events, XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC, 0).msc;
    }
    ~PixmapPresenter() {
        xcb_unregister_for_special_event(c, events);
        glXDestroyContext(x, context);
        for (int k = 0; k < 2; ++k) {
            glXDestroyPixmap(x, glxPixmaps[k]);
            XFreePixmap(x, pixmaps[k]);
        }
        XCloseDisplay(x);
    }
    PixmapPresenter(const PixmapPresenter&) = delete;
    PixmapPresenter& operator=(const PixmapPresenter&) = delete;

    Window target() const { return window; }

    void swap() {
        ::Display* canvasDisplay = glXGetCurrentDisplay();
        const GLXDrawable draw = glXGetCurrentDrawable();
        const GLXDrawable read = glXGetCurrentReadDrawable();
        const GLXContext canvasContext = glXGetCurrentContext();
        glXMakeCurrent(x, glxPixmaps[next], context);
        glClearColor(static_cast<float>(serial % 200 + 20) / 255.0f, 0.25f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        realFinish();
        glXMakeContextCurrent(canvasDisplay, draw, read, canvasContext);
        ++serial;
        xcb_present_pixmap(c, static_cast<xcb_window_t>(window), static_cast<xcb_pixmap_t>(pixmaps[next]), serial,
                           0, 0, 0, 0, 0, 0, 0, XCB_PRESENT_OPTION_NONE,
                           lastMsc + static_cast<std::uint64_t>(swapInterval), 0, 0, 0, nullptr);
        xcb_flush(c);
        next ^= 1;
        outstanding = true;
    }

    // glFinish after a swap: waits for the swap's completion.
    void finish() {
        if (!outstanding)
            return;
        const auto done = awaitNotify(c, events, XCB_PRESENT_COMPLETE_KIND_PIXMAP, serial);
        lastMsc = done.msc;
        completions.push_back({done.msc, done.ust});
        outstanding = false;
    }

    std::vector<Completion> completions;

private:
    Window window;
    ::Display* x = nullptr;
    xcb_connection_t* c = nullptr;
    unsigned width = 0, height = 0;
    Pixmap pixmaps[2] = {};
    GLXPixmap glxPixmaps[2] = {};
    GLXContext context = nullptr;
    xcb_special_event_t* events = nullptr;
    std::uint32_t serial = 0;
    std::uint64_t lastMsc = 0;
    int next = 0;
    bool outstanding = false;
};

std::unique_ptr<PixmapPresenter> presenter;

// A driver whose swap waits for the next vblank (here: a notification on a
// window of its own, which the canvas does not watch).
class VblankWaiter {
public:
    VblankWaiter() : x(XOpenDisplay(nullptr)), c(XGetXCBConnection(x)) {
        window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
        XSync(x, False);
        const std::uint32_t eid = xcb_generate_id(c);
        events = xcb_register_for_special_xge(c, &xcb_present_id, eid, nullptr);
        xcb_present_select_input(c, eid, static_cast<xcb_window_t>(window),
                                 XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    }
    ~VblankWaiter() {
        xcb_unregister_for_special_event(c, events);
        XCloseDisplay(x);
    }
    void waitForNextVblank() {
        xcb_present_notify_msc(c, static_cast<xcb_window_t>(window), ++serial, 0, 1, 0);
        xcb_flush(c);
        awaitNotify(c, events, XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC, serial);
    }

private:
    ::Display* x;
    xcb_connection_t* c;
    Window window = 0;
    xcb_special_event_t* events = nullptr;
    std::uint32_t serial = 0;
};

std::unique_ptr<VblankWaiter> vblankWaiter;

void standInSwapInterval(::Display*, GLXDrawable, int interval) { swapInterval = interval; }

}  // namespace

extern "C" {

const char* glXQueryExtensionsString(::Display* display, int screen) {
    static std::string offered;
    const char* own = real<const char* (*)(::Display*, int)>("glXQueryExtensionsString")(display, screen);
    if (driver == Driver::Real)
        return own;
    offered = std::string(own ? own : "") + " GLX_EXT_swap_control ";
    return offered.c_str();
}

__GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) {
    if (driver != Driver::Real && std::strcmp(reinterpret_cast<const char*>(name), "glXSwapIntervalEXT") == 0)
        return reinterpret_cast<__GLXextFuncPtr>(&standInSwapInterval);
    return real<__GLXextFuncPtr (*)(const GLubyte*)>("glXGetProcAddressARB")(name);
}

void glXSwapBuffers(::Display* display, GLXDrawable drawable) {
    if (driver == Driver::PresentsPixmaps) {
        if (!presenter || presenter->target() != drawable)
            presenter = std::make_unique<PixmapPresenter>(drawable);
        presenter->swap();
        return;
    }
    real<void (*)(::Display*, GLXDrawable)>("glXSwapBuffers")(display, drawable);
    if (driver == Driver::LocksWithoutEvents) {
        if (!vblankWaiter)
            vblankWaiter = std::make_unique<VblankWaiter>();
        vblankWaiter->waitForNextVblank();
    }
}

void glFinish() {
    if (driver == Driver::PresentsPixmaps && presenter)
        presenter->finish();
    realFinish();
}

}  // extern "C"

namespace {

class SwapControl : public testing::Test {
protected:
    // Takes over with the given driver; returns what the canvas said on standard error.
    std::string takeOver(Driver kind) {
        driver = kind;
        swapInterval = 0;
        testing::internal::CaptureStderr();
        canvas = std::make_unique<Canvas>(Canvas::FULLSCREEN);
        return testing::internal::GetCapturedStderr();
    }
    void TearDown() override {
        canvas.reset();
        presenter.reset();
        vblankWaiter.reset();
        driver = Driver::Real;
    }

    FovixTest::DisplayProbe probe;
    std::unique_ptr<Canvas> canvas;
};

}  // namespace

TEST_F(SwapControl, ASwapIntervalThatDoesNotLockIsDetectedAndFlipsArePacedOnTheServersVblanks) {
    EXPECT_EQ(takeOver(Driver::IgnoresInterval),
              "Fovix: swaps do not wait for the retrace although swap control was asked for (a driver setting "
              "such as vblank_mode=0): flips are paced on the X server's vblank clock.\n");
    EXPECT_EQ(swapInterval, 1);
    canvas->watchFPS();
    canvas->flip(1);
    const std::uint64_t before = probe.currentMsc();
    canvas->initFPS();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 120; ++i) {
        canvas->clear(Color(0.5), Canvas::BACK);
        canvas->flip(1);
        EXPECT_EQ(canvas->lastFrame().source, Canvas::FrameRecord::SERVER_STAMP);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::int64_t skipped = static_cast<std::int64_t>(probe.currentMsc() - before) - 120;
    EXPECT_EQ(canvas->FPSStatus.failed, skipped);
    EXPECT_GE(seconds, 119 / canvas->getRefreshRate());  // paced: not 120 swaps as fast as they go
}

TEST_F(SwapControl, ADriverWithoutCompletionEventsIsCountedByTimeAndSaysSo) {
    EXPECT_EQ(takeOver(Driver::LocksWithoutEvents),
              "Fovix: this driver sends no swap completion events: frame onsets and dropped refreshes are "
              "estimated from time.\n");
    canvas->watchFPS();
    for (int i = 0; i < 30; ++i) {
        canvas->clear(Color(0.5), Canvas::BACK);
        canvas->flip(1);
        const Canvas::FrameRecord& frame = canvas->lastFrame();
        EXPECT_EQ(frame.source, Canvas::FrameRecord::ESTIMATE);
        EXPECT_EQ(frame.onset, frame.returned);
        EXPECT_EQ(frame.vblank, frame.targetVblank + static_cast<std::uint64_t>(frame.missed));
    }
    EXPECT_EQ(canvas->FPSStatus.requested, 30);
}

// Each frame's vblank and onset are those of its own PresentCompleteNotify,
// as the presenting client sees them; frames drawn late (a 40 ms stall) and
// frames held for 3 refreshes step exactly as the server's counter did.
TEST_F(SwapControl, EachFramesVblankAndOnsetComeFromItsCompletionEvent) {
    EXPECT_EQ(takeOver(Driver::PresentsPixmaps), "");
    EXPECT_EQ(swapInterval, 1);
    canvas->watchFPS();
    canvas->flip(1);
    canvas->initFPS();
    std::int64_t skipped = 0;
    int pending = 1, stalled = 0;
    for (int i = 1; i <= 150; ++i) {
        const int count = i % 25 >= 20 ? 3 : 1;  // five flip(3) in every 25
        canvas->clear(Color(0.5), Canvas::BACK);
        const bool stall = i % 30 == 0;
        if (stall)
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        const std::size_t seen = presenter->completions.size();
        canvas->flip(count);
        ASSERT_EQ(presenter->completions.size(), seen + 1) << "flip " << i;
        const PixmapPresenter::Completion& now = presenter->completions.back();
        const PixmapPresenter::Completion& before = presenter->completions[seen - 1];
        const Canvas::FrameRecord& frame = canvas->lastFrame();
        const auto step = static_cast<std::int64_t>(now.msc - before.msc);
        EXPECT_EQ(frame.vblank, now.msc) << "flip " << i;
        EXPECT_EQ(frame.onset.ticks, now.ust * 1000) << "flip " << i;
        EXPECT_EQ(frame.source, Canvas::FrameRecord::SERVER_STAMP);
        EXPECT_EQ(frame.missed, step - pending) << "flip " << i;
        EXPECT_GE(frame.missed, 0) << "flip " << i;  // never shown early, also after a frame held for 3
        if (stall) {
            EXPECT_GE(step, 3) << "flip " << i;
            ++stalled;
        }
        skipped += step - pending;
        pending = count;
    }
    EXPECT_EQ(stalled, 5);
    EXPECT_EQ(canvas->FPSStatus.failed, skipped);
}
