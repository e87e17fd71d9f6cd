// Reaction-time stamps while the program is busy presenting frames: a key
// press injected by another connection at a known Clock time is stamped within
// 2 ms of it, whether the program reads the queue at every flip or only every
// 100 ms (reading the flag instead would be up to a frame, or 100 ms, late);
// and the X server's own time of the event lies between the injection and the
// stamp. These virtual machines sometimes pause for 3 to 7 ms, which no code
// avoids: one press in ten may miss the 2 ms, each is listed with the server's
// time, which tells whether the server or the listener was late.
#include <fovix.h>

#include <gtest/gtest.h>

#include "XTestHands.h"  // after GoogleTest, whose names X11's macros would clash with

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

using Fovix::Canvas;
using Fovix::Clock;
using Fovix::Input;
using Fovix::Keyboard;

namespace {

const int presses = 25;

// Presses the space bar `presses` times, 30 to 70 ms apart, on a thread and a
// connection of its own; `sent` holds the Clock just before each press left.
class Injector {
public:
    Injector() : thread_([this] { run(); }) {}
    ~Injector() { thread_.join(); }
    bool done() const { return done_.load(); }
    std::vector<Clock> sent;

private:
    void run() {
        FovixTest::Hands hands;
        if (hands.ready())
            hands.key(XK_Shift_L, false);  // the keyboard map and XTest are looked up now, not at the first press
        for (int i = 0; i < presses && hands.ready(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30 + (i * 7919) % 41));
            sent.push_back(Clock());
            hands.send(XK_space, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            hands.send(XK_space, false);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last events arrive
        done_ = true;
    }
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class StampWhileFlipping : public ::testing::TestWithParam<double> {
protected:
    static void SetUpTestSuite() { Fovix::initialize(); }
};

TEST_P(StampWhileFlipping, EveryPressIsStampedWithinTwoMillisecondsOfItsInjection) {
    const double pollEveryMs = GetParam();
    Canvas canvas(Canvas::FULLSCREEN);
    ASSERT_TRUE(Input::runningInputListner);
    Input::flushEvents();
    std::vector<Input::Event> pushes;
    Clock lastPoll;
    int frame = 0;
    {
        Injector injector;
        while (!injector.done()) {
            canvas.clear(frame++ % 2 ? Fovix::Color::white : Fovix::Color::black, Canvas::BACK);
            canvas.flip(1);
            if ((Clock() - lastPoll).at_msec() < pollEveryMs && !injector.done())
                continue;
            lastPoll.update();
            Input::Event event;
            while (Input::nextEvent(event))
                if (event.device == Input::Event::keyboard && event.code == Keyboard::space && event.down)
                    pushes.push_back(event);
        }
        ASSERT_EQ(injector.sent.size(), static_cast<size_t>(presses));
        ASSERT_EQ(pushes.size(), static_cast<size_t>(presses));
        EXPECT_EQ(Input::lostEvents(), 0u);
        std::vector<double> errors;
        int late = 0;
        for (int i = 0; i < presses; ++i) {
            const double error = (pushes[i].time - injector.sent[i]).at_msec();
            errors.push_back(error);
            EXPECT_TRUE(pushes[i].time >= injector.sent[i]) << "press " << i;
            if (error > 2.0) {
                ++late;
                std::printf("press %d stamped %.3f ms after it was sent (at %.3f ms; server time %u ms)\n", i,
                            error, injector.sent[i].at_msec(), pushes[i].serverTime);
            }
            // The server counts CLOCK_MONOTONIC milliseconds, the Clock's time
            // base (truncated; up to 1 ms behind where it reads a coarse clock).
            const auto ms = [](Clock c) { return static_cast<std::uint32_t>(c.ticks / 1000000); };
            const std::uint32_t from = ms(injector.sent[i]) - 1;
            EXPECT_LE(pushes[i].serverTime - from, ms(pushes[i].time) - from)
                << "press " << i << ": sent at " << injector.sent[i].at_msec() << " ms, server time "
                << pushes[i].serverTime << " ms, stamped at " << pushes[i].time.at_msec() << " ms";
        }
        EXPECT_LE(late, presses / 10);
        std::sort(errors.begin(), errors.end());
        std::printf("stamp - injection over %d presses, reading every %.0f ms: median %.3f ms, max %.3f ms\n",
                    presses, pollEveryMs, errors[presses / 2], errors.back());
    }
}

// 0: at every flip(1); 100: every 100 ms (six frames at 60 Hz).
INSTANTIATE_TEST_SUITE_P(Reading, StampWhileFlipping, ::testing::Values(0.0, 100.0));

}  // namespace
