// Frame timing on the X server's Present clock, as behaviour: how many
// refreshes a frame is held, and how many dropped refreshes the canvas counts,
// checked against the server's own vblank counter. Runs alone (RUN_SERIAL) and,
// as an experiment would, at high thread priority: on a busy machine a thread
// of normal priority wakes milliseconds late and makes frames late for real.
// Even so a stall of a shared machine can make a frame late for real (the
// server's counter then shows it too) or delay the reading of that counter:
// such a run is played again (three attempts, twelve for the long run). The run that counts must
// show the expected vblanks, and each of its flips must count exactly the
// refreshes the server skipped.
//
// Built twice: on Xvfb at 60 Hz in the current mode, and (FOVIX_TIMING_MODE_HZ)
// on Xorg's dummy driver in a requested mode whose rate the server's Present
// clock also ticks at.
#include <gtest/gtest.h>

#include <fovix.h>

#include "DisplayProbe.h"  // after gtest: X11 defines macros such as None

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

using Fovix::Canvas;
using Fovix::Color;

namespace {

// One frame: drawn `late` refresh periods late, then flip(count), or flipAfter(count).
struct Step {
    int count;
    double late = 0;
    bool after = false;
};

struct Outcome {
    std::vector<std::int64_t> advances;  // vblanks since the previous swap, by the server's counter
    std::vector<int> counted;            // the canvas's lastFailedFrames() after each flip
    std::vector<std::int64_t> skipped;   // vblanks skipped: the advance beyond the replaced frame's count
};

class CanvasTiming : public testing::Test {
protected:
    void SetUp() override {
        Fovix::AppState::initialize();
        Fovix::AppState::setThreadPriority(Fovix::AppState::HIGH);  // before the renderer's threads start
#ifdef FOVIX_TIMING_MODE_HZ
        canvas = std::make_unique<Canvas>(1024, 768, 32, FOVIX_TIMING_MODE_HZ, Canvas::FULLSCREEN);
#else
        canvas = std::make_unique<Canvas>(Canvas::FULLSCREEN);
#endif
        canvas->watchFPS();
        play(std::vector<Step>(3, Step{1}));  // the first flip after watchFPS only starts the count
    }

    Outcome play(const std::vector<Step>& steps) {
        Outcome outcome;
        const double period = 1000.0 / canvas->getRefreshRate();
        for (const Step& step : steps) {
            canvas->clear(Color(0.5), Canvas::BACK);
            if (step.late > 0)
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(step.late * period));
            if (step.after) {
                pending += step.count - 1;
                canvas->flipAfter(step.count);
            } else {
                canvas->flip(step.count);
            }
            const std::uint64_t msc = probe.currentMsc();
            const auto advance = static_cast<std::int64_t>(msc - lastMsc);
            outcome.advances.push_back(advance);
            outcome.counted.push_back(canvas->lastFailedFrames());
            outcome.skipped.push_back(advance - pending);
            lastMsc = msc;
            pending = step.after ? 1 : step.count;
        }
        return outcome;
    }

    // Plays the steps until the server shows the expected advances and the
    // canvas counted what the server skipped (`attempts` at most).
    Outcome playExpecting(const std::vector<Step>& steps, const std::vector<std::int64_t>& advances,
                          int attempts = 3) {
        Outcome outcome;
        std::vector<std::int64_t> counted;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            canvas->initFPS();
            failedFlipsBefore = canvas->FPSStatus.failedFlips;
            outcome = play(steps);
            counted.assign(outcome.counted.begin(), outcome.counted.end());
            // Never replaced early, even after a frame that came late: no negative count.
            EXPECT_GE(*std::min_element(counted.begin(), counted.end()), 0) << "attempt " << attempt;
            if (outcome.advances == advances && counted == outcome.skipped)
                break;
        }
        EXPECT_EQ(outcome.advances, advances);
        EXPECT_EQ(counted, outcome.skipped);
        return outcome;
    }

    FovixTest::DisplayProbe probe;
    std::unique_ptr<Canvas> canvas;
    std::uint64_t lastMsc = 0;
    int pending = 1;
    int failedFlipsBefore = 0;
};

} // namespace

// A virtual machine here pauses for a few milliseconds about once a second, so
// a clean stretch of 120 frames may take several tries; each try still has to
// count exactly the vblanks the server skipped.
TEST_F(CanvasTiming, QuickFramesDropNoRefresh) {
    const Outcome outcome =
        playExpecting(std::vector<Step>(120, Step{1}), std::vector<std::int64_t>(120, 1), 12);
    EXPECT_EQ(outcome.counted, std::vector<int>(120, 0));
    EXPECT_EQ(canvas->FPSStatus.failed, 0);
    EXPECT_EQ(canvas->FPSStatus.requested, 120);
    EXPECT_EQ(canvas->FPSStatus.elapsed, 120);
    EXPECT_EQ(canvas->FPSStatus.failedFlips, failedFlipsBefore);
}

TEST_F(CanvasTiming, AFrameTwoAndAHalfRefreshesLateCountsTwoDroppedRefreshes) {
    // 2.4 periods: 40 ms at 60 Hz
    const Outcome outcome = playExpecting({{1}, {1}, {1, 2.4}, {1}}, {1, 1, 3, 1});
    EXPECT_EQ(outcome.counted, (std::vector<int>{0, 0, 2, 0}));
    EXPECT_EQ(canvas->FPSStatus.failed, 2);
    EXPECT_EQ(canvas->FPSStatus.elapsed, 4 + 2);
    EXPECT_EQ(canvas->FPSStatus.failedFlips, failedFlipsBefore + 1);
    EXPECT_EQ(canvas->FPSStatus.lastFailedCount, 0);
}

TEST_F(CanvasTiming, FlipThreeHoldsAFrameThreeRefreshes) {
    // The first flip(3) is judged against the one refresh of the frame it replaces.
    std::vector<Step> steps(11, Step{3});
    steps.push_back(Step{1});
    std::vector<std::int64_t> advances(12, 3);
    advances[0] = 1;
    const Outcome outcome = playExpecting(steps, advances);
    EXPECT_EQ(outcome.counted, std::vector<int>(12, 0));
    EXPECT_EQ(canvas->FPSStatus.failed, 0);
    EXPECT_EQ(canvas->FPSStatus.requested, 11 * 3 + 1);
}

TEST_F(CanvasTiming, ChangingTheCountBetweenFlipsCountsNothingForOnTimeFrames) {
    const Outcome outcome = playExpecting({{3}, {1}, {2}, {1}}, {1, 3, 1, 2});
    EXPECT_EQ(outcome.counted, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(canvas->FPSStatus.failed, 0);
}

TEST_F(CanvasTiming, FlipAfterKeepsTheFrameOnScreenLonger) {
    // flipAfter(3) after flip(1): the frame on screen stays three refreshes in all.
    const Outcome outcome = playExpecting({{3, 0, true}, {1}}, {3, 1});
    EXPECT_EQ(outcome.counted, (std::vector<int>{0, 0}));
    EXPECT_EQ(canvas->FPSStatus.failed, 0);
}

TEST_F(CanvasTiming, TheFirstFlipAfterWatchingStartsTheCountWithoutJudging) {
    canvas->ignoreFPS();
    canvas->initFPS();
    canvas->watchFPS();
    play({{1, 3.5}});
    EXPECT_EQ(canvas->FPSStatus.requested, 0);  // the status is published from the second flip on
    EXPECT_EQ(canvas->FPSStatus.failed, 0);
    play({{1}});
    EXPECT_EQ(canvas->FPSStatus.requested, 2);
}
