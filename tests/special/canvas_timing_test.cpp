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
// Built three times: on Xvfb at 60 Hz in the current mode, and
// (FOVIX_TIMING_MODE_HZ) on Xvfb at 120 Hz and on Xorg's dummy driver at
// 75 Hz, each in a requested mode whose rate the server's Present clock also
// ticks at.
//
// Runs of 600 flips check the counts against the server without a second
// try: the refreshes counted as dropped must be the vblanks the server's
// counter shows skipped, and every onset the server's time stamp of its vblank.
#include <gtest/gtest.h>

#include <fovix.h>

#include "DisplayProbe.h"  // after gtest: X11 defines macros such as None
#include "TimingCanvas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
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
        canvas = FovixTest::timingCanvas(probe);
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

}  // namespace

// A virtual machine here pauses for a few milliseconds about once a second, so
// a clean stretch of 120 frames may take several tries; each try still has to
// count exactly the vblanks the server skipped.
TEST_F(CanvasTiming, QuickFramesDropNoRefresh) {
    const Outcome outcome = playExpecting(std::vector<Step>(120, Step{1}), std::vector<std::int64_t>(120, 1), 12);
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

namespace {

// 600 x flip(1), a stall of `stallMs` before every 50th; the frame log kept.
struct FlipRun {
    std::vector<Canvas::FrameRecord> frames;
    std::int64_t serverSkipped = 0;  // vblanks passed by the server's counter beyond those requested
    std::string readings;            // how the counter was read, for a failure's message
};

FlipRun sixHundredFlips(Canvas& canvas, FovixTest::DisplayProbe& probe, double stallMs) {
    probe.watchPresentEvents(probe.fullScreenWindows().at(0));
    canvas.watchFPS();
    canvas.clear(Color(0.5), Canvas::BACK);
    canvas.flip(1);  // counting has started: every flip of the run is judged
    const Canvas::FrameRecord primer = canvas.lastFrame();
    const auto before = probe.readCounter();
    canvas.initFPS();
    canvas.startFrameLog(600);
    for (int i = 1; i <= 600; ++i) {
        canvas.clear(Color(i % 2 ? 0.4 : 0.6), Canvas::BACK);
        if (stallMs > 0 && i % 50 == 0)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(stallMs));
        canvas.flip(1);
    }
    const auto after = probe.readCounter();
    canvas.stopFrameLog();
    FlipRun run;
    run.frames = canvas.frameLog();
    run.serverSkipped = static_cast<std::int64_t>(after.msc - before.msc) - 600;
    auto reading = [](const char* name, const FovixTest::DisplayProbe::CounterReading& r,
                      const Canvas::FrameRecord& f) {
        return std::string(name) + " read " + std::to_string(r.msc) + " at " +
               std::to_string(static_cast<double>(r.ust) / 1e3 - f.onset.at_msec()) +
               " ms after the onset of vblank " + std::to_string(f.vblank) + "; ";
    };
    run.readings = reading("before", before, primer) + reading("after", after, run.frames.back());
    return run;
}

// Every onset is the server's time stamp of its vblank: the UST of a Present
// notification for that very vblank, sent for the canvas's window (the probe
// watches the window with a selection of its own and receives the same events).
void expectServerOnsets(const FlipRun& run, FovixTest::DisplayProbe& probe) {
    const auto& stamps = probe.windowStamps();
    for (const Canvas::FrameRecord& frame : run.frames) {
        EXPECT_EQ(frame.source, Canvas::FrameRecord::SERVER_STAMP) << "flip " << frame.flip;
        const auto found = stamps.equal_range(frame.vblank);
        EXPECT_TRUE(std::any_of(found.first, found.second,
                                [&](const auto& stamp) { return stamp.second * 1000 == frame.onset.ticks; }))
            << "flip " << frame.flip << ": no notification of vblank " << frame.vblank << " has its onset";
    }
}

void expectCountedAsSkipped(const FlipRun& run, const Canvas& canvas) {
    std::int64_t counted = 0;
    for (std::size_t i = 1; i < run.frames.size(); ++i) {
        const Canvas::FrameRecord& frame = run.frames[i];
        EXPECT_EQ(frame.vblank - run.frames[i - 1].vblank, 1u + static_cast<std::uint64_t>(frame.missed))
            << "flip " << frame.flip;
        EXPECT_GE(frame.missed, 0);
        counted += frame.missed;
    }
    counted += run.frames.front().missed;
    EXPECT_EQ(counted, run.serverSkipped) << run.readings;
    EXPECT_EQ(canvas.FPSStatus.failed, run.serverSkipped);
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(CanvasTiming, SixHundredQuickFlipsCountExactlyTheVblanksTheServerSkipped) {
    const FlipRun run = sixHundredFlips(*canvas, probe, 0);
    expectCountedAsSkipped(run, *canvas);
    expectServerOnsets(run, probe);
}

// The stalls make frames late for real; each is counted as the server saw it.
// The run's frame log and timing report are left in the working folder.
TEST_F(CanvasTiming, AStallEveryFiftyFramesCountsExactlyTheVblanksTheServerSkipped) {
    const FlipRun run = sixHundredFlips(*canvas, probe, 40);
    expectCountedAsSkipped(run, *canvas);
    EXPECT_GE(run.serverSkipped, 12 * 2);
    expectServerOnsets(run, probe);

    const std::string name = std::string("canvas_timing_") +
                             std::to_string(std::lround(canvas->getRefreshRate())) + "hz";
    // The last run's files go first: the framework never replaces a file.
    std::remove((name + ".tsv").c_str());
    std::remove((name + ".png").c_str());
    canvas->saveFrameLog(name + ".tsv");
    canvas->saveTimingReport(name + ".png");
    EXPECT_EQ(canvas->savedFile(), name + ".png");
    const std::string file = fileText(name + ".tsv");
    const std::string log = file.substr(file.find("\nflip\t") + 1);  // after the header's '#' lines
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 601);
    EXPECT_EQ(log.substr(0, log.find('\n')),
              "flip\trequested\ttarget_vblank\tvblank\tmissed\tonset_ms\treturned_ms\t"
              "interval_ms\tsource\theld\tlabel");
    Fovix::Image report;
    report.load(name + ".png");
    EXPECT_EQ(report.getWidth(), 1000);
}

#if defined(FOVIX_TIMING_MODE_HZ) && FOVIX_TIMING_MODE_HZ == 120
// Xvfb's fake vblanks at 120 Hz in its current mode, which gives no rate: the
// canvas follows the clock that paces its frames, not the 60 Hz it takes for
// a mode without one. flip(1) paces at 120 Hz, and four stalls of 40 ms count
// exactly the vblanks the server skipped.
TEST(CanvasTimingCurrentMode, FlipOnePacesAtTheVblankClockAndCountsWhatStallsSkip) {
    Fovix::AppState::initialize();
    Fovix::AppState::setThreadPriority(Fovix::AppState::HIGH);
    FovixTest::DisplayProbe probe;
    Canvas canvas(Canvas::FULLSCREEN);
    EXPECT_NEAR(canvas.getRefreshRate(), 120.0, 0.5);
    EXPECT_NEAR(double(Fovix::Display::RefreshRate), 120.0, 0.5);

    canvas.watchFPS();
    canvas.clear(Color(0.5), Canvas::BACK);
    canvas.flip(1);
    const auto before = probe.readCounter();
    canvas.initFPS();
    canvas.startFrameLog(120);
    for (int i = 1; i <= 120; ++i) {
        canvas.clear(Color(i % 2 ? 0.4 : 0.6), Canvas::BACK);
        if (i % 30 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        canvas.flip(1);
    }
    const auto after = probe.readCounter();
    canvas.stopFrameLog();
    const std::vector<Canvas::FrameRecord> frames = canvas.frameLog();
    const auto skipped = static_cast<std::int64_t>(after.msc - before.msc) - 120;
    std::int64_t counted = frames.front().missed;
    std::vector<double> quickIntervals;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].vblank - frames[i - 1].vblank, 1u + static_cast<std::uint64_t>(frames[i].missed))
            << "flip " << frames[i].flip;
        counted += frames[i].missed;
        if (frames[i].missed == 0)
            quickIntervals.push_back((frames[i].onset - frames[i - 1].onset).at_msec());
    }
    EXPECT_EQ(counted, skipped);
    EXPECT_EQ(canvas.FPSStatus.failed, skipped);
    EXPECT_GE(skipped, 4 * 4);  // each stall passes at least four vblanks of 8.3 ms
    std::sort(quickIntervals.begin(), quickIntervals.end());
    ASSERT_FALSE(quickIntervals.empty());
    EXPECT_NEAR(quickIntervals[quickIntervals.size() / 2], 1000.0 / 120,
                1.0);  // the median frame: one 120 Hz period
}
#endif
