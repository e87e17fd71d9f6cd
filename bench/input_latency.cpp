// How soon a key press reaches Input::get, what a query costs, and what the
// listener costs when nothing happens. Needs an X server with XTest:
//
//   tests/support/xserver-run xvfb -- build/bench/input_latency [--presses N] [--idle S] [--flip-presses M]
//
// 1. Latency: a press injected with XTest, then Input::get(A, pushed) polled
//    until it answers true; median and p99 over N presses (default 1000).
//    Baseline, measured in the same run: the same press seen by a loop of
//    XQueryKeymap round trips on a connection of the benchmark's own (the
//    fastest a polling sampler could ever be).
// 2. Idle cost: the process's CPU time over S idle seconds (default 10) while
//    the main thread sleeps, in percent of one core.
// 3. Query cost (Google Benchmark): Input::get against a bare lock and unlock
//    of an uncontended mutex.
// 4. Reaction time while presenting frames: a program flips a canvas with
//    flip(1) and looks once per flip; another thread presses a key at a known
//    Clock time, every 30 to 70 ms (M presses, default 200). Ours: the event's
//    stamp minus the press's time (stamp error). Baseline, the same presses in
//    the same run: the Clock when Input::get(A, pushed) answered true minus the
//    press's time (the reaction time the flag alone gives).
#include <fovix.h>

#include <benchmark/benchmark.h>

#include "BusyLoops.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace Fovix;

namespace {

using SteadyClock = std::chrono::steady_clock;

double microseconds(SteadyClock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Summary {
    double median;
    double p99;
    double max;
};

Summary summarize(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[static_cast<size_t>(q * (values.size() - 1))]; };
    return {at(0.5), at(0.99), values.back()};
}

class Injector {
public:
    Injector() : display_(XOpenDisplay(nullptr)) {}
    ~Injector() {
        if (display_)
            XCloseDisplay(display_);
    }
    bool ready() const { return display_ != nullptr; }
    int keycode() const { return XKeysymToKeycode(display_, XK_a); }

    void send(bool down) {
        XTestFakeKeyEvent(display_, keycode(), down, CurrentTime);
        XFlush(display_);
    }
    void sync() { XSync(display_, False); }
    bool keyDownByKeymap() {
        char keymap[32];
        XQueryKeymap(display_, keymap);
        const int k = keycode();
        return (keymap[k >> 3] >> (k & 7)) & 1;
    }

private:
    ::Display* display_;
};

// A pause of 1 to 3 ms between presses, so that presses never queue up.
void pauseBetweenPresses(int i) {
    std::this_thread::sleep_for(std::chrono::microseconds(1000 + (i * 7919) % 2000));
}

// Queries back to back, or spaced by a busy wait (as a program that does other
// work between queries), or by a sleep that leaves the core to others.
enum class Between { nothing, busyWait, sleep };

Summary listenerLatency(Injector& injector, int presses, Between between) {
    const std::chrono::microseconds spacing(between == Between::nothing ? 0 : 50);
    std::vector<double> samples;
    for (int i = 0; i < presses; ++i) {
        Input::refresh();
        const auto sent = SteadyClock::now();
        injector.send(true);
        while (!Input::get(Keyboard::A, Keyboard::pushed)) {
            if (between == Between::sleep) {
                std::this_thread::sleep_for(spacing);
                continue;
            }
            const auto until = SteadyClock::now() + spacing;
            while (SteadyClock::now() < until) {
            }
        }
        samples.push_back(microseconds(SteadyClock::now() - sent));
        injector.send(false);
        injector.sync();
        pauseBetweenPresses(i);
    }
    return summarize(samples);
}

Summary keymapPollingLatency(Injector& injector, int presses) {
    std::vector<double> samples;
    for (int i = 0; i < presses; ++i) {
        const auto sent = SteadyClock::now();
        injector.send(true);
        while (!injector.keyDownByKeymap()) {
        }
        samples.push_back(microseconds(SteadyClock::now() - sent));
        injector.send(false);
        injector.sync();
        pauseBetweenPresses(i);
    }
    return summarize(samples);
}

struct FlipReaction {
    Summary stampError;    // ms
    Summary flagReaction;  // ms
    int presses;
    // The X server's share of the stamp error: its event time (milliseconds of
    // CLOCK_MONOTONIC on a local Xvfb) minus the press's time, truncated.
    Summary serverLag;  // ms
};

// Presses A `presses` times on a connection of its own, 30 to 70 ms apart,
// while the calling thread flips frames and looks once per flip.
FlipReaction reactionWhileFlipping(int presses) {
    Canvas canvas(Canvas::FULLSCREEN);
    std::vector<Fovix::Clock> sent;
    sent.reserve(presses);
    std::atomic<bool> done{false};
    Input::refresh();
    Input::flushEvents();
    std::thread presser([&] {
        Injector hands;
        hands.keycode();  // the keyboard map is fetched now, not at the first press
        for (int i = 0; i < presses; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30 + (i * 7919) % 41));
            sent.push_back(Fovix::Clock());
            hands.send(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            hands.send(false);
        }
        hands.sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        done = true;
    });
    std::vector<Fovix::Clock> stamps, flagSeen;
    std::vector<std::uint32_t> serverTimes;
    for (int frame = 0; !done; ++frame) {
        canvas.clear(frame % 2 ? Color::white : Color::black, Canvas::BACK);
        canvas.flip(1);
        if (Input::get(Keyboard::A, Keyboard::pushed))
            flagSeen.push_back(Fovix::Clock());
        Input::Event event;
        while (Input::nextEvent(event))
            if (event.device == Input::Event::keyboard && event.code == Keyboard::A && event.down) {
                stamps.push_back(event.time);
                serverTimes.push_back(event.serverTime);
            }
    }
    presser.join();
    // Each press with the first stamp and the first flag seen after it, before
    // the next press (a frame that takes longer than the gap sees two presses
    // as one flag).
    std::vector<double> stampErrors, flagReactions;
    const auto firstBetween = [](const std::vector<Fovix::Clock>& times, Fovix::Clock from, const Fovix::Clock* to,
                                 double& error) {
        for (const Fovix::Clock& t : times)
            if (!(t < from) && (!to || t < *to)) {
                error = (t - from).at_msec();
                return true;
            }
        return false;
    };
    std::vector<double> serverLags;
    for (size_t i = 0; i < sent.size(); ++i) {
        const Fovix::Clock* next = i + 1 < sent.size() ? &sent[i + 1] : nullptr;
        double error = 0;
        if (firstBetween(stamps, sent[i], next, error)) {
            stampErrors.push_back(error);
            const auto k = static_cast<size_t>(
                std::find_if(stamps.begin(), stamps.end(), [&](const Fovix::Clock& t) { return !(t < sent[i]); }) -
                stamps.begin());
            const auto sentMs = static_cast<std::uint32_t>(sent[i].ticks / 1000000);
            serverLags.push_back(static_cast<double>(static_cast<std::int32_t>(serverTimes[k] - sentMs)));
        }
        if (firstBetween(flagSeen, sent[i], next, error))
            flagReactions.push_back(error);
    }
    const size_t n = std::min(stampErrors.size(), flagReactions.size());
    if (n == 0 || stamps.size() != sent.size() || flagSeen.size() != sent.size())
        std::fprintf(stderr, "input_latency: %zu presses, %zu stamped, %zu seen by the flag\n", sent.size(),
                     stamps.size(), flagSeen.size());
    if (n == 0)
        return {{0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}};
    return {summarize(stampErrors), summarize(flagReactions), static_cast<int>(stampErrors.size()),
            summarize(serverLags)};
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void BM_InputGetPushed(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Input::get(Keyboard::A, Keyboard::pushed));
}
BENCHMARK(BM_InputGetPushed);

void BM_InputGetPressed(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Input::get(Keyboard::A, Keyboard::pressed));
}
BENCHMARK(BM_InputGetPressed);

void BM_BaselineMutexLockUnlock(benchmark::State& state) {
    std::mutex m;
    for (auto _ : state) {
        m.lock();
        benchmark::ClobberMemory();
        m.unlock();
    }
}
BENCHMARK(BM_BaselineMutexLockUnlock);

int option(int& argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            const int value = std::atoi(argv[i + 1]);
            std::copy(argv + i + 2, argv + argc, argv + i);
            argc -= 2;
            return value;
        }
    }
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const int presses = option(argc, argv, "--presses", 1000);
    const int idleSeconds = option(argc, argv, "--idle", 10);
    const int flipPresses = option(argc, argv, "--flip-presses", 200);

    Fovix::initialize();  // the input listener, and what a canvas needs
    Injector injector;
    if (!Input::runningInputListner || !injector.ready()) {
        std::fprintf(stderr, "input_latency: needs an X server (DISPLAY) with XInput2 and XTest\n");
        return 1;
    }

    const Summary listener = listenerLatency(injector, presses, Between::nothing);
    const Summary spaced = listenerLatency(injector, presses, Between::busyWait);
    const Summary sleeping = listenerLatency(injector, presses, Between::sleep);
    Input::stopListener();  // the baseline runs without the listener's competition
    const Summary polling = keymapPollingLatency(injector, presses);
    Input::startListener();
    std::printf("press to Input::get(pushed), %d presses: median %.1f us, p99 %.1f us, max %.1f us\n", presses,
                listener.median, listener.p99, listener.max);
    std::printf("  queries 50 us apart, busy wait between:  median %.1f us, p99 %.1f us, max %.1f us\n",
                spaced.median, spaced.p99, spaced.max);
    std::printf("  queries 50 us apart, sleeping between:   median %.1f us, p99 %.1f us, max %.1f us\n",
                sleeping.median, sleeping.p99, sleeping.max);
    std::printf("baseline, press to XQueryKeymap loop:     median %.1f us, p99 %.1f us, max %.1f us\n",
                polling.median, polling.p99, polling.max);
    std::printf("ratio listener / baseline: median %.2f, p99 %.2f\n", listener.median / polling.median,
                listener.p99 / polling.p99);

    const FlipReaction flipping = reactionWhileFlipping(flipPresses);
    std::printf(
        "stamp error while flipping, %d presses read once per flip(1): median %.3f ms, p99 %.3f ms, max %.3f ms\n",
        flipping.presses, flipping.stampError.median, flipping.stampError.p99, flipping.stampError.max);
    std::printf(
        "flag-polling reaction, the same presses, once per flip(1):  median %.3f ms, p99 %.3f ms, max %.3f ms\n",
        flipping.flagReaction.median, flipping.flagReaction.p99, flipping.flagReaction.max);
    FlipReaction loaded{};
    {
        FovixTest::BusyLoops busy(2);
        loaded = reactionWhileFlipping(flipPresses);
    }
    std::printf(
        "stamp error beside two busy loops, %d presses read once per flip(1): median %.3f ms, p99 %.3f ms, "
        "max %.3f ms\n",
        loaded.presses, loaded.stampError.median, loaded.stampError.p99, loaded.stampError.max);
    std::printf("  of which the X server's event time after the press (whole ms): idle median %.0f, p99 %.0f; "
                "beside the busy loops median %.0f, p99 %.0f\n",
                flipping.serverLag.median, flipping.serverLag.p99, loaded.serverLag.median, loaded.serverLag.p99);

    const double cpuBefore = cpuSeconds();
    const auto idleStart = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double wall = std::chrono::duration<double>(SteadyClock::now() - idleStart).count();
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("idle listener: %.4f s CPU over %.1f s = %.3f %% of one core\n", cpu, wall, 100 * cpu / wall);
    std::fflush(stdout);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
