// Frame timing on the X server's Present clock, as behaviour: how many
// refreshes a frame is held, and how many dropped refreshes the canvas counts,
// checked against the server's own vblank counter. Runs alone (RUN_SERIAL) and,
// as an experiment would, at high thread priority: on a busy machine a thread
// of normal priority wakes milliseconds late and makes frames late for real.
//
// Built twice: on Xvfb at 60 Hz in the current mode, and (FOVIX_TIMING_MODE_HZ)
// on Xorg's dummy driver in a requested mode whose rate the server's Present
// clock also ticks at.
#include <gtest/gtest.h>

#include <fovix.h>

#include "DisplayProbe.h"  // after gtest: X11 defines macros such as None

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

using Fovix::Canvas;
using Fovix::Color;

namespace {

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
        quickFrames(3);  // the first flip after watchFPS only starts the count
    }

    // Flips one quick frame held for n refreshes; returns the vblanks the swap
    // came after the previous one, by the server's counter.
    std::int64_t frame(int n) {
        canvas->clear(Color(0.5), Canvas::BACK);
        canvas->flip(n);
        const std::uint64_t msc = probe.currentMsc();
        const auto advance = static_cast<std::int64_t>(msc - lastMsc);
        lastMsc = msc;
        return advance;
    }

    void quickFrames(int count) {
        for (int i = 0; i < count; ++i)
            frame(1);
    }

    FovixTest::DisplayProbe probe;
    std::unique_ptr<Canvas> canvas;
    std::uint64_t lastMsc = 0;
};

} // namespace

TEST_F(CanvasTiming, QuickFramesDropNoRefresh) {
    canvas->initFPS();
    std::vector<std::int64_t> advances;
    for (int i = 0; i < 120; ++i)
        advances.push_back(frame(1));
    EXPECT_EQ(canvas->FPSStatus.failed, 0);
    EXPECT_EQ(canvas->FPSStatus.requested, 120);
    EXPECT_EQ(canvas->FPSStatus.elapsed, 120);
    EXPECT_EQ(canvas->FPSStatus.failedFlips, 0);
    EXPECT_EQ(advances, std::vector<std::int64_t>(120, 1));
}

TEST_F(CanvasTiming, AFrameTwoAndAHalfRefreshesLateCountsTwoDroppedRefreshes) {
    const int failedFlipsBefore = canvas->FPSStatus.failedFlips;
    const int failedBefore = canvas->FPSStatus.failed;
    canvas->clear(Canvas::BACK);
    const double late = 2.4 * 1000.0 / canvas->getRefreshRate();  // 40 ms at 60 Hz
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(late));
    canvas->flip(1);
    EXPECT_EQ(canvas->lastFailedFrames(), 2);
    EXPECT_EQ(canvas->FPSStatus.lastFailedCount, 2);
    EXPECT_EQ(canvas->FPSStatus.failed, failedBefore + 2);
    EXPECT_EQ(canvas->FPSStatus.failedFlips, failedFlipsBefore + 1);
    EXPECT_EQ(canvas->FPSStatus.elapsed, canvas->FPSStatus.requested + canvas->FPSStatus.failed);
    EXPECT_EQ(probe.currentMsc() - lastMsc, 3u);  // the server skipped two vblanks too
}

TEST_F(CanvasTiming, FlipThreeHoldsAFrameThreeRefreshes) {
    canvas->initFPS();
    frame(3);  // judged against the one refresh of the frame it replaces
    std::vector<std::int64_t> advances;
    for (int i = 0; i < 10; ++i)
        advances.push_back(frame(3));
    frame(1);
    EXPECT_EQ(advances, std::vector<std::int64_t>(10, 3));
    EXPECT_EQ(canvas->FPSStatus.failed, 0);
    EXPECT_EQ(canvas->FPSStatus.requested, 3 + 30 + 1);
}

TEST_F(CanvasTiming, ChangingTheCountBetweenFlipsCountsNothingForOnTimeFrames) {
    canvas->initFPS();
    EXPECT_EQ(frame(3), 1);
    EXPECT_EQ(canvas->lastFailedFrames(), 0);
    EXPECT_EQ(frame(1), 3);
    EXPECT_EQ(canvas->lastFailedFrames(), 0);
    EXPECT_EQ(frame(2), 1);
    EXPECT_EQ(frame(1), 2);
    EXPECT_EQ(canvas->FPSStatus.failed, 0);
}

TEST_F(CanvasTiming, FlipAfterKeepsTheFrameOnScreenLonger) {
    canvas->initFPS();
    canvas->clear(Canvas::BACK);
    canvas->flipAfter(3);  // the frame on screen stays three refreshes in all
    const std::uint64_t msc = probe.currentMsc();
    EXPECT_EQ(msc - lastMsc, 3u);
    lastMsc = msc;
    EXPECT_EQ(canvas->lastFailedFrames(), 0);
    EXPECT_EQ(frame(1), 1);
    EXPECT_EQ(canvas->FPSStatus.failed, 0);
}

TEST_F(CanvasTiming, TheFirstFlipAfterWatchingStartsTheCountWithoutJudging) {
    canvas->ignoreFPS();
    canvas->initFPS();
    canvas->watchFPS();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    frame(1);
    EXPECT_EQ(canvas->FPSStatus.requested, 0);  // the status is published from the second flip on
    EXPECT_EQ(canvas->lastFailedFrames(), 0);
    frame(1);
    EXPECT_EQ(canvas->FPSStatus.requested, 2);
    EXPECT_EQ(canvas->FPSStatus.failed, 0);
}
