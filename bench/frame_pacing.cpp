// Frame pacing of Canvas::flip(1) on the X server named by $DISPLAY, run on a
// server of its own by bench/run (Xvfb at 60 and at 120 Hz) and by
// frame_pacing.sh (Xvfb at 60 Hz; Xorg's dummy driver in its 75 Hz mode).
//
//   frame_pacing [--frames N] [--mode WxH@HZ] [--priority high|normal]
//
// --mode takes over the display in that mode, first adding it to the server
// where it has none (start Xvfb with -fakescreenfps HZ so that Present ticks
// at the same rate).
//
// For N quick frames it prints the intervals between swaps (flip returns): min,
// median, p99, max, and the median and p99 of |interval - period|; the dropped
// refreshes the canvas counted; the vblanks the server's Present counter shows
// skipped; and, apart from those, intervals off by more than 5 ms (machine
// stalls). The baseline, measured in the same run on the same server, is the
// plain loop: clear, glFinish, swap, then wait for the next Present vblank event.
//
// Then the frame records: the onsets (lastFrame().onset) against the server's
// own time stamps of those vblanks, with, as baseline, the times flip returned
// (what a program that times its flips itself gets); and a second run of N
// frames with a 40 ms stall before every 50th, whose dropped refreshes the
// canvas counts against the vblanks the server skipped.
#include <fovix.h>

#include "../tests/support/DisplayProbe.h"

#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
    int frames = 600;
    int width = 0, height = 0;
    double rate = 0;  // 0: the current mode
    bool highPriority = true;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--frames")
            o.frames = std::max(10, std::atoi(argv[i + 1]));
        else if (name == "--mode")
            std::sscanf(argv[i + 1], "%dx%d@%lf", &o.width, &o.height, &o.rate);
        else if (name == "--priority")
            o.highPriority = std::string(argv[i + 1]) != "normal";
    }
    return o;
}

struct Run {
    std::vector<double> intervals;     // ms between swap ends
    long skipped = 0;                  // vblanks skipped by the server's counter
    int counted = -1;                  // dropped refreshes the canvas counted (-1: none)
    std::vector<double> onsetErrors;   // us, |onset - the server's UST of its vblank|
    std::vector<double> returnErrors;  // us, |flip return - the same UST|
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::min(rank > 0 ? rank - 1 : 0, values.size() - 1)];
}

// |interval - period| per frame; a skipped vblank is counted as such, not as timing error.
std::vector<double> timingErrors(const Run& run, double period) {
    std::vector<double> errors;
    for (double interval : run.intervals)
        errors.push_back(std::fabs(interval - std::max(1.0, std::round(interval / period)) * period));
    return errors;
}

void report(const char* name, const Run& run, double period) {
    const std::vector<double> errors = timingErrors(run, period);
    const auto stalls = std::count_if(errors.begin(), errors.end(), [](double e) { return e > 5.0; });
    std::printf(
        "%-9s intervals ms: min %.3f median %.3f p99 %.3f max %.3f | |interval-period| median %.3f p99 %.3f"
        " | vblanks skipped %ld",
        name, percentile(run.intervals, 0), percentile(run.intervals, 0.5), percentile(run.intervals, 0.99),
        percentile(run.intervals, 1), percentile(errors, 0.5), percentile(errors, 0.99), run.skipped);
    if (run.counted >= 0)
        std::printf(" | drops counted %d", run.counted);
    std::printf(" | stalls >5 ms %ld\n", static_cast<long>(stalls));
}

// Runs `frame` n times after a few warm-up frames, timing the returns and
// reading the server's vblank counter after each.
Run measure(int n, FovixTest::DisplayProbe& probe, const std::function<void()>& frame) {
    Run run;
    for (int i = 0; i < 5; ++i)
        frame();
    Fovix::Clock last;
    const std::uint64_t firstMsc = probe.currentMsc();
    std::uint64_t lastMsc = firstMsc;
    for (int i = 0; i < n; ++i) {
        frame();
        const Fovix::Clock now;
        lastMsc = probe.currentMsc();
        run.intervals.push_back((now - last).at_msec());
        last = now;
    }
    // Over the whole run: a reading that comes a vblank late after one frame
    // (the machine stalled) would otherwise be counted at that frame and again
    // at the next.
    run.skipped = static_cast<long>(lastMsc - firstMsc) - n;
    return run;
}

// The frame log's onsets and return times against the server's stamps.
void compareOnsets(Run& run, const std::vector<Fovix::Canvas::FrameRecord>& frames,
                   FovixTest::DisplayProbe& probe) {
    const auto& stamps = probe.vblankStamps();
    for (const Fovix::Canvas::FrameRecord& frame : frames) {
        const auto stamp = stamps.find(frame.vblank);
        if (stamp == stamps.end())
            continue;
        const double ust = static_cast<double>(stamp->second);
        run.onsetErrors.push_back(std::fabs(static_cast<double>(frame.onset.ticks) / 1e3 - ust));
        run.returnErrors.push_back(std::fabs(static_cast<double>(frame.returned.ticks) / 1e3 - ust));
    }
}

Run measureCanvas(Fovix::Canvas& canvas, int frames, FovixTest::DisplayProbe& probe, double stallMs) {
    using Fovix::Canvas;
    int flips = 0;
    const std::uint64_t now = probe.currentMsc();
    probe.askVblankStamps(now + 2, now + 2 + 3 * static_cast<std::uint64_t>(frames));
    canvas.startFrameLog(frames + 5);
    // The warm-up's fourth flip starts the count, its fifth zeroes it: every measured flip is judged.
    Run run = measure(frames, probe, [&] {
        canvas.clear(Fovix::Color(0.5), Canvas::BACK);
        if (++flips % 50 == 0 && stallMs > 0)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(stallMs));
        canvas.flip(1);
        if (flips == 4)
            canvas.watchFPS();
        if (flips == 5)
            canvas.initFPS();
    });
    run.counted = canvas.FPSStatus.failed;
    canvas.ignoreFPS();
    compareOnsets(run, canvas.frameLog(), probe);
    return run;
}

// The plain loop on a window and context of its own.
Run measureBaseline(int frames, FovixTest::DisplayProbe& probe) {
    ::Display* x = XOpenDisplay(nullptr);
    const int screen = DefaultScreen(x);
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    XVisualInfo* visual = glXChooseVisual(x, screen, attributes);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.colormap = XCreateColormap(x, RootWindow(x, screen), visual->visual, AllocNone);
    const Window window = XCreateWindow(x, RootWindow(x, screen), 0, 0, DisplayWidth(x, screen),
                                        DisplayHeight(x, screen), 0, visual->depth, InputOutput, visual->visual,
                                        CWOverrideRedirect | CWColormap, &a);
    XMapRaised(x, window);
    const GLXContext context = glXCreateContext(x, visual, nullptr, True);
    glXMakeCurrent(x, window, context);

    xcb_connection_t* c = XGetXCBConnection(x);
    const std::uint32_t eid = xcb_generate_id(c);
    xcb_special_event_t* events = xcb_register_for_special_xge(c, &xcb_present_id, eid, nullptr);
    xcb_present_select_input(c, eid, static_cast<xcb_window_t>(window), XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    Run run = measure(frames, probe, [&] {
        glClearColor(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        glXSwapBuffers(x, window);
        xcb_present_notify_msc(c, static_cast<xcb_window_t>(window), 0, 0, 1, 0);
        xcb_flush(c);
        std::free(xcb_wait_for_special_event(c, events));
    });
    xcb_unregister_for_special_event(c, events);
    glXMakeCurrent(x, None, nullptr);
    glXDestroyContext(x, context);
    XDestroyWindow(x, window);
    XFreeColormap(x, a.colormap);
    XFree(visual);
    XCloseDisplay(x);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    Fovix::AppState::initialize();
    if (options.highPriority)
        Fovix::AppState::setThreadPriority(Fovix::AppState::HIGH);
    try {
        FovixTest::DisplayProbe probe;
        if (options.rate > 0)
            probe.offerMode(options.width, options.height, options.rate);
        Run canvasRun, stallRun;
        double period = 0;
        {
            using Fovix::Canvas;
            Canvas canvas;
            if (options.rate > 0)
                canvas.set(options.width, options.height, 32, options.rate, Canvas::FULLSCREEN);
            else
                canvas.set(Canvas::FULLSCREEN);
            period = 1000.0 / canvas.getRefreshRate();
            std::printf("canvas    %dx%d at %.4f Hz, %d frames of flip(1), thread priority %s\n",
                        canvas.getWidth(), canvas.getHeight(), canvas.getRefreshRate(), options.frames,
                        options.highPriority ? "HIGH" : "NORMAL");
            canvasRun = measureCanvas(canvas, options.frames, probe, 0);
            stallRun = measureCanvas(canvas, options.frames, probe, 40);
        }
        const Run baseline = measureBaseline(options.frames, probe);
        report("canvas", canvasRun, period);
        report("baseline", baseline, period);
        const double canvasP99 = percentile(timingErrors(canvasRun, period), 0.99);
        const double baselineP99 = percentile(timingErrors(baseline, period), 0.99);
        std::printf("ratio     p99 |interval-period| canvas/baseline %.2f\n",
                    baselineP99 > 0 ? canvasP99 / baselineP99 : 0.0);
        if (!canvasRun.onsetErrors.empty())
            std::printf(
                "onsets    vs server UST us: median %.1f p99 %.1f | flip returns vs server UST us: median %.1f "
                "p99 %.1f | frames %zu\n",
                percentile(canvasRun.onsetErrors, 0.5), percentile(canvasRun.onsetErrors, 0.99),
                percentile(canvasRun.returnErrors, 0.5), percentile(canvasRun.returnErrors, 0.99),
                canvasRun.onsetErrors.size());
        std::printf("stalls    40 ms before every 50th of %d flips: drops counted %d | vblanks skipped %ld\n",
                    options.frames, stallRun.counted, stallRun.skipped);
    } catch (const Fovix::Exception& e) {
        std::printf("%s\n", e.to_s().c_str());
        return 1;
    }
    return 0;
}
