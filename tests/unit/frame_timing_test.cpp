// Frame timing with synthetic clocks and stamps: which vblank each frame is
// due at, how many refreshes a late frame costs, the checker's totals, the
// frame log; the vblank grid of an unlocked display; and the check of whether
// swaps wait for the retrace.
#include "Internal/FrameTiming.h"

#include "Internal/FrameLogStream.h"
#include "Internal/NewFiles.h"
#include "SyncedFile.h"

#include "File.h"
#include "Image.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Fovix::Canvas;
using Fovix::Clock;
using Fovix::FrameTiming;
using Fovix::SwapStamp;
using Fovix::VblankGrid;
using Record = Canvas::FrameRecord;

namespace {

// The clock reading `ms` milliseconds: ticks are nanoseconds on Linux and
// performance-counter counts on Windows.
Clock at(double ms) {
    static const double ticksPerMs = 1e9 / Clock(1000000000ULL).at_msec();
    return Clock(static_cast<unsigned long long>(std::llround(ms * ticksPerMs)));
}

// A display on a synthetic clock (milliseconds). Counting: vblank k at
// k x period, the frame appears at the first vblank it can still make (a swap
// needs `lead` ms) but never before its target, and the swap returns at that
// vblank. Not counting: the swap waits for the next vblank, as a locked swap
// does. Every reading of the clock advances it by a microsecond, so that
// waiting loops end.
class SyntheticDisplay : public Fovix::FrameDisplay {
public:
    double t = 1e6;  // ms
    double period = 1000.0 / 60;
    double lead = 1;
    bool counting = true;
    std::int64_t counterShift = 0;                 // added to every count reported
    bool renumbered = false;                       // the counter jumped since the last swap
    std::function<double(std::uint64_t)> stampOf;  // the onset stamp of vblank k; exact by default
    std::vector<double> swapStarts;

    Clock now() override {
        t += 0.001;
        return at(t);
    }
    bool countsVblanks() override { return counting; }
    SwapStamp swap(std::uint64_t target) override {
        swapStarts.push_back(t);
        const auto reachable = static_cast<std::uint64_t>(std::floor((t + lead) / period)) + 1;
        // After a jump the target is in the old numbering: the frame is shown
        // at the first vblank it can make.
        const std::int64_t wanted = static_cast<std::int64_t>(target) - counterShift;
        const std::uint64_t v = counting && target && !renumbered
                                    ? static_cast<std::uint64_t>(
                                          std::max(wanted, static_cast<std::int64_t>(reachable)))
                                    : reachable;
        renumbered = false;
        t = static_cast<double>(v) * period;
        SwapStamp stamp;
        stamp.counted = counting;
        stamp.vblank = static_cast<std::uint64_t>(static_cast<std::int64_t>(v) + counterShift);
        stamp.stamped = counting;
        stamp.onset = at(stampOf ? stampOf(v) : t);
        return stamp;
    }
    // The program spends `periods` refresh periods before its next flip.
    void work(double periods) { t += periods * period; }
    void jump(std::int64_t shift) {
        counterShift += shift;
        renumbered = true;
    }
};

class FrameTimingTest : public testing::Test {
protected:
    FrameTimingTest() : timing(60, at(display.t)) {}

    // Flips with count n after `late` periods of work; returns the record.
    const Record& flip(int n, double late = 0.2) {
        display.work(late);
        timing.flip(display, n);
        return timing.last();
    }

    SyntheticDisplay display;
    FrameTiming timing;
};

}  // namespace

TEST_F(FrameTimingTest, OnTimeFramesAppearAtTheirTargetsWithTheDisplaysStamps) {
    const Record first = flip(1);
    EXPECT_EQ(first.flip, 1);
    EXPECT_EQ(first.targetVblank, first.vblank);
    for (int i = 0; i < 10; ++i) {
        const std::uint64_t before = timing.last().vblank;
        const Record& r = flip(1);
        EXPECT_EQ(r.targetVblank, before + 1);
        EXPECT_EQ(r.vblank, before + 1);
        EXPECT_EQ(r.missed, 0);
        EXPECT_EQ(r.onset, at(static_cast<double>(r.vblank) * display.period));
        EXPECT_EQ(r.returned, at(display.t));
        EXPECT_EQ(r.source, Record::SERVER_STAMP);
        EXPECT_EQ(r.requested, 1);
    }
    EXPECT_EQ(timing.last().flip, 11);
}

// A frame that comes after its vblank holds the one before it one refresh
// (or two) too long, and those refreshes are counted: by the counter, not by
// how long the flip took.
TEST_F(FrameTimingTest, LateFramesCountTheVblanksTheyMissed) {
    timing.watch(display.now());
    flip(1);
    struct Case {
        double late;  // periods of work before the flip
        int missed;
    };
    for (const Case c : {Case{0.5, 0}, Case{1.2, 1}, Case{0.3, 0}, Case{2.1, 2}, Case{0.97, 1}}) {
        const std::uint64_t before = timing.last().vblank;
        const Record& r = flip(1, c.late);
        EXPECT_EQ(r.missed, c.missed) << "late " << c.late;
        EXPECT_EQ(r.vblank, before + 1 + static_cast<std::uint64_t>(c.missed));
        EXPECT_EQ(timing.lastFailed(), c.missed);
        EXPECT_TRUE(timing.judgedLastFlip());
    }
    EXPECT_EQ(timing.failed(), 4);
    EXPECT_EQ(timing.requested(), 6);
}

TEST_F(FrameTimingTest, FlipThreeHoldsEachFrameThreeVblanks) {
    flip(3);
    for (int i = 0; i < 5; ++i) {
        const std::uint64_t before = timing.last().vblank;
        const Record& r = flip(3, 1.5);  // drawn within the frame's three refreshes
        EXPECT_EQ(r.vblank, before + 3);
        EXPECT_EQ(r.missed, 0);
    }
    // Drawn for 3.5 refreshes: the frame before it stayed one refresh too long.
    const std::uint64_t before = timing.last().vblank;
    const Record& late = flip(3, 3.5);
    EXPECT_EQ(late.targetVblank, before + 3);
    EXPECT_EQ(late.missed, 1);
    // holdLonger: flipAfter(3) after flip(1) keeps the frame three refreshes.
    flip(1);
    timing.holdLonger(2);
    const std::uint64_t shown = timing.last().vblank;
    EXPECT_EQ(flip(1).vblank, shown + 3);
}

// A counter that jumps (the window's display changed) is counted by the time
// between the onsets; it is neither a million dropped refreshes nor a negative count.
TEST_F(FrameTimingTest, ACounterThatJumpsIsCountedByTime) {
    for (int i = 0; i < 40; ++i)  // long enough to measure the display's own period
        flip(1);
    for (const std::int64_t shift : {std::int64_t{1000000}, std::int64_t{-500}, std::int64_t{5}}) {
        display.jump(shift);
        const Record& jumped = flip(1, 1.3);  // late by one refresh as well
        EXPECT_EQ(jumped.missed, 1) << "shift " << shift;
        EXPECT_EQ(jumped.vblank, jumped.targetVblank + 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(flip(1).missed, 0) << "shift " << shift;
    }
}

// Stamps of a fake vblank (Xvfb): on a millisecond grid, up to a millisecond
// early. A rule on intervals between stamps would see drops; the counter sees none.
TEST_F(FrameTimingTest, StampsOnAMillisecondGridCountExactly) {
    std::uint64_t noise = 12345;
    display.stampOf = [&](std::uint64_t k) {
        noise = noise * 6364136223846793005ULL + 1442695040888963407ULL;
        const double early = static_cast<double>(noise >> 40) / static_cast<double>(1ULL << 24);
        return std::floor(static_cast<double>(k) * display.period - early);
    };
    timing.watch(display.now());
    flip(1);
    int expected = 0;
    for (int i = 1; i <= 600; ++i) {
        const bool stall = i % 50 == 0;  // 40 ms, every 50 frames
        const std::uint64_t before = timing.last().vblank;
        const Record& r = flip(1, stall ? 0.2 + 40 / display.period : 0.2);
        expected += r.missed;
        EXPECT_EQ(r.vblank - before, 1 + static_cast<std::uint64_t>(r.missed));
        EXPECT_EQ(r.missed, stall ? 2 : 0) << "flip " << i;
    }
    EXPECT_EQ(timing.failed(), expected);
    EXPECT_EQ(timing.failed(), 24);
}

TEST_F(FrameTimingTest, WithoutACounterTheTimeRuleWaitsAndCounts) {
    display.counting = false;
    timing.watch(display.now());
    flip(1);
    EXPECT_EQ(flip(1, 0.3).missed, 0);
    EXPECT_EQ(timing.last().source, Record::ESTIMATE);
    EXPECT_EQ(timing.last().onset, timing.last().returned);
    EXPECT_EQ(flip(1, 1.3).missed, 1);
    // flip(2), then a quick frame: it is swapped no sooner than two periods
    // after the last swap started, so the locked swap shows it a refresh later.
    flip(2);
    display.swapStarts.clear();
    const double shown = display.t;
    flip(1, 0.1);
    ASSERT_EQ(display.swapStarts.size(), 1u);
    EXPECT_GT(display.swapStarts[0], shown + display.period);
    EXPECT_NEAR(display.t, shown + 2 * display.period, 1e-6);
    EXPECT_EQ(timing.last().missed, 0);
    EXPECT_EQ(timing.failed(), 1);
}

// watch() while counting restarts the interval the time rule measures: a
// swap that returns less than a millisecond after it counts no refresh, not -1.
TEST_F(FrameTimingTest, TheTimeRuleNeverCountsFewerThanNoRefreshes) {
    display.counting = false;
    display.lead = 0;
    timing.watch(display.now());
    flip(1);
    flip(1);
    display.work(0.97);  // half a millisecond before the next vblank
    timing.watch(display.now());
    flip(1, 0);
    EXPECT_EQ(timing.lastFailed(), 0);
    EXPECT_EQ(timing.last().missed, 0);
    EXPECT_EQ(timing.failed(), 0);
}

TEST_F(FrameTimingTest, TheCheckerStartsOnTheFirstFlipAfterWatchAndKeepsItsLastCount) {
    flip(1);
    flip(1, 2.2);  // not checking: recorded, not counted
    EXPECT_EQ(timing.last().missed, 2);
    EXPECT_EQ(timing.requested(), 0);
    EXPECT_FALSE(timing.judgedLastFlip());

    timing.watch(display.now());
    flip(1, 3.2);  // the first flip after watch only starts the count
    EXPECT_EQ(timing.requested(), 1);
    EXPECT_FALSE(timing.judgedLastFlip());
    flip(1, 1.2);
    EXPECT_EQ(timing.failed(), 1);
    timing.resetTotals();
    EXPECT_EQ(timing.failed(), 0);
    EXPECT_EQ(timing.requested(), 0);
    EXPECT_EQ(timing.lastFailed(), 1);

    // A pause without flips counts at the next flip...
    flip(1, 30);
    EXPECT_EQ(timing.lastFailed(), 30);
    // ...unless watch() forgives the time before it.
    display.work(30);
    timing.watch(display.now());
    flip(1, 0.2);
    EXPECT_EQ(timing.lastFailed(), 0);
    // ignore() and watch() again: the first flip only starts the count.
    timing.ignore();
    display.work(30);
    timing.watch(display.now());
    flip(1);
    EXPECT_FALSE(timing.judgedLastFlip());
}

TEST_F(FrameTimingTest, TheLogKeepsRecordsUpToItsCapacityAndSaysOnceWhenFull) {
    flip(1);
    timing.startLog(5);
    const std::size_t reserved = timing.log().capacity();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 8; ++i)
        flip(1);
    const std::string notices = testing::internal::GetCapturedStderr();
    ASSERT_EQ(timing.log().size(), 5u);
    EXPECT_EQ(timing.log().capacity(), reserved);
    EXPECT_EQ(timing.log().front().flip, 2);
    EXPECT_EQ(timing.log().back().flip, 6);
    EXPECT_EQ(notices, "Fovix: the frame log is full (5 flips); later flips are not kept.\n");
    timing.stopLog();
    timing.restart(60, display.now());
    EXPECT_EQ(timing.log().size(), 5u);  // the log outlives a new take-over
}

// The stream's thread writes batches while flips keep records (600 flips in
// bursts across several batches, as quick as the synthetic display swaps);
// at the end the file holds the header and exactly the log's lines. Also run
// under ThreadSanitizer.
TEST_F(FrameTimingTest, AStreamedLogWritesEveryRecordWhileFlipsGoOn) {
    FovixTest::TemporaryFolder folder;
    std::string path;
    auto file = Fovix::NewFiles::create(folder.path() + "/frames.tsv", typeid(Canvas), "frame log", path);
    timing.startLog(600);
    Fovix::FrameLogStream stream(timing, std::move(file), path, "# header\n");
    for (int burst = 0; burst < 6; ++burst) {
        for (int i = 0; i < 100; ++i) {
            timing.annotateNext(i % 2 ? "odd" : "even", false);
            flip(1);
        }
        std::this_thread::sleep_for(Fovix::FrameLogStream::batch_period / 2);
    }
    stream.finish();
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_EQ(timing.log().size(), 600u);
    EXPECT_EQ(text.str(), "# header\n" + Fovix::frameLogLines(timing.log().data(), 0, 600));
}

TEST(FrameLogText, IsAHeaderLineAndOneTabSeparatedLinePerFlip) {
    auto record = [](long long flip, int requested, std::uint64_t target, int missed, double onset,
                     double returned, Record::Source source) {
        Record r;
        r.flip = flip;
        r.requested = requested;
        r.targetVblank = target;
        r.vblank = target + static_cast<std::uint64_t>(missed);
        r.missed = missed;
        r.onset = at(onset);
        r.returned = at(returned);
        r.source = source;
        return r;
    };
    const Record a = record(7, 1, 100, 0, 5000, 5000.25, Record::SERVER_STAMP);
    Record b = record(8, 2, 101, 2, 5050.0005, 5051, Record::ESTIMATE);
    b.held = 2;
    std::strcpy(b.label, "fixation");
    const std::string columns = "flip\trequested\ttarget_vblank\tvblank\tmissed\tonset_ms\treturned_ms\t"
                                "interval_ms\tsource\theld\tlabel\n";
    EXPECT_EQ(Fovix::frameLogColumnLine(), columns);
    EXPECT_EQ(Fovix::frameLogText({a, b}),
              columns + "7\t1\t100\t100\t0\t5000.000\t5000.250\t\tstamp\t0\t\n"
                        "8\t2\t101\t103\t2\t5050.001\t5051.000\t50.001\testimate\t2\tfixation\n");
    // A batch of a streamed log: its first interval from the record before it.
    const Record both[] = {a, b};
    EXPECT_EQ(Fovix::frameLogLines(both, 1, 2),
              "8\t2\t101\t103\t2\t5050.001\t5051.000\t50.001\testimate\t2\tfixation\n");
}

// A flip that ends a frame held on purpose records the refreshes it stayed
// beyond its count as held as well as missed; a label goes into the next
// record only. The checker counts the hold as flip always has.
TEST_F(FrameTimingTest, AHoldEndedOnPurposeIsRecordedAsHeldAndLabelsGoToTheNextFlip) {
    timing.watch(display.now());
    flip(1);
    timing.annotateNext("target", false);
    EXPECT_STREQ(flip(6).label, "target");
    EXPECT_EQ(timing.last().held, 0);
    timing.annotateNext("response", false);
    flip(1, 5.3);  // drawn within the target's six refreshes
    EXPECT_EQ(timing.last().missed, 0);
    timing.annotateNext("fixation", true);
    const Record& ended = flip(30, 40.2);  // the answer came after 40 refreshes
    EXPECT_EQ(ended.missed, 40);
    EXPECT_EQ(ended.held, 40);
    EXPECT_STREQ(ended.label, "fixation");
    EXPECT_EQ(timing.lastFailed(), 40);
    const Record& plain = flip(1, 30.2);  // late by one refresh, not held
    EXPECT_EQ(plain.missed, 1);
    EXPECT_EQ(plain.held, 0);
    EXPECT_STREQ(plain.label, "");
    // A label of the longest size is kept whole.
    const std::string longest(Record::label_size - 1, 'x');
    timing.annotateNext(longest, true);
    const Record& early = flip(1);  // a hold that ends early holds nothing
    EXPECT_EQ(early.label, longest);
    EXPECT_EQ(early.held, 0);
}

TEST(FrameLogOnACanvas, RefusesNoCapacityAndBadLabelsAndSavesTheHeaderAndColumns) {
    Canvas canvas;
    FovixTest::expectException([&] { canvas.startFrameLog(0); }, typeid(Canvas), "ARGUMENT ERROR",
                               "frame log capacity must be more than zero.");
    for (const std::string& label : {std::string(Record::label_size, 'x'), std::string("a\tb"), std::string("\n")})
        FovixTest::expectException([&] { canvas.flip(1, label); }, typeid(Canvas), "ARGUMENT ERROR",
                                   "a frame label has at most 31 bytes and no control characters.");
    FovixTest::expectException([&] { canvas.flipAfterHold(1, "fixation"); }, typeid(Canvas), "NO DISPLAY",
                               "The canvas owns no display: set it up before flipping.");
    canvas.startFrameLog(10);
    EXPECT_EQ(canvas.frameLogFile(), "");
    FovixTest::TemporaryFolder folder;
    const std::string path = folder.path() + "/frames.tsv";
    canvas.saveFrameLog(path);
    EXPECT_EQ(canvas.savedFile(), Fovix::File::decodePath(path));  // backslashes on Windows
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("# Fovix frame log\n# date: ", 0), 0u) << text.str();
    const std::string columns = Fovix::frameLogColumnLine();
    EXPECT_EQ(text.str().substr(text.str().size() - columns.size()), columns);
}

TEST(TimingReport, MarksTheFlipsThatMissedRefreshesInRed) {
    std::vector<Record> records(301);
    std::uint64_t vblank = 1000;
    for (std::size_t i = 0; i < records.size(); ++i) {
        Record& r = records[i];
        r.flip = static_cast<long long>(i + 1);
        r.requested = 1;
        r.missed = i % 100 == 50 ? 2 : 0;
        vblank += 1 + static_cast<std::uint64_t>(r.missed);
        r.vblank = vblank;
        r.targetVblank = vblank - static_cast<std::uint64_t>(r.missed);
        r.onset = at(static_cast<double>(vblank) * 1000.0 / 60);
    }
    auto redColumns = [](const Fovix::Image& image) {
        std::vector<int> columns;
        for (int x = 0; x < static_cast<int>(image.getWidth()); ++x) {
            const Fovix::Color c = image.getPix(x, 73);  // the row of marks above the plot
            if (c.r > 0.8 && c.g < 0.2)
                columns.push_back(x);
        }
        return columns;
    };
    const Fovix::Image report = Fovix::timingReport(records, 60);
    EXPECT_EQ(report.getWidth(), 1000);
    EXPECT_EQ(report.getHeight(), 660);
    // Three late flips (51, 151, 251 of 301): three marks, 3 pixels wide,
    // where their dots are.
    const std::vector<int> red = redColumns(report);
    ASSERT_EQ(red.size(), 9u);
    const double perFlip = (1000 - 20 - 80 - 4) / 300.0;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(red[static_cast<std::size_t>(3 * k + 1)],
                  82 + static_cast<int>(std::lround((50 + 100 * k) * perFlip)));

    for (Record& r : records)
        r.missed = 0;
    EXPECT_TRUE(redColumns(Fovix::timingReport(records, 60)).empty());

    // A pause of 12 refreshes: the scale reaches it, the histogram's bins get
    // narrower than a pixel, and a bin holds a single interval.
    for (std::size_t i = 200; i < records.size(); ++i)
        records[i].onset += at(12 * 1000.0 / 60) - at(0);
    records[200].missed = 11;
    const Fovix::Image paused = Fovix::timingReport(records, 60);
    EXPECT_EQ(redColumns(paused).size(), 3u);
}

// A Gabor task's run: 20 trials of a fixation (30 refreshes), a target (6)
// and a response screen held until the answer (20 to 40 refreshes), ended by
// the next trial's fixation. The report counts no missed deadline and tells
// each label's refreshes on screen; a target drawn late shows as one.
TEST_F(FrameTimingTest, TheReportOfAGaborRunTellsHeldFramesFromMissedDeadlines) {
    flip(1);
    timing.startLog(100);
    auto run = [&](int lateTrial) {
        for (int trial = 0; trial < 20; ++trial) {
            timing.annotateNext("fixation", true);
            flip(30, trial == 0 ? 0.2 : 20.2 + trial);
            timing.annotateNext("target", false);
            flip(6, 1.5);
            timing.annotateNext("response", false);
            flip(1, trial == lateTrial ? 6.3 : 2.5);
        }
        timing.annotateNext("end", true);
        flip(1, 25.2);
    };
    run(-1);
    const std::vector<std::string> lines = Fovix::timingReportLines(timing.log(), 60);
    const std::vector<std::string> expected = {
        "Frame timing: 61 flips at 60.00 Hz: 0 missed deadlines; 20 frames held on purpose (595 refreshes "
        "beyond their counts)",
        "onsets: 61 server stamps, 0 estimates",
        "fixation: 20 flips, on screen 30 refreshes each (asked 30); 0 missed deadlines",
        "target: 20 flips, on screen 6 refreshes each (asked 6); 0 missed deadlines",
        "response: 20 flips, on screen 22-40 refreshes (asked 1), 20 held on purpose; 0 missed deadlines",
        "end: 1 flip; 0 missed deadlines"};
    EXPECT_EQ(lines, expected);
    const Fovix::Image report = Fovix::timingReport(timing.log(), 60);
    EXPECT_EQ(report.getHeight(), 660 + 4 * 20);  // a line for each label
    // No red anywhere: the held frames are grey.
    int red = 0;
    for (int y = 0; y < static_cast<int>(report.getHeight()); ++y)
        for (int x = 0; x < static_cast<int>(report.getWidth()); ++x) {
            const Fovix::Color c = report.getPix(x, y);
            red += c.r > 0.8 && c.g < 0.2;
        }
    EXPECT_EQ(red, 0);

    timing.startLog(100);
    run(7);  // the eighth target stays a refresh too long
    const std::vector<std::string> late = Fovix::timingReportLines(timing.log(), 60);
    EXPECT_EQ(late[0].substr(0, late[0].find(';')), "Frame timing: 61 flips at 60.00 Hz: 1 missed deadline");
    EXPECT_EQ(late[3], "target: 20 flips, on screen 6-7 refreshes (asked 6); 1 missed deadline");
}

// ---- the vblank grid -----------------------------------------------------------------

TEST(VblankGrid, FollowsStampsOnAMillisecondGridToWithinAMillisecond) {
    const double period = 1e9 / 60;  // ns
    VblankGrid grid(period);
    for (std::uint64_t k = 1000; k < 1100; ++k)
        grid.addStamp(k, std::floor(static_cast<double>(k) * period / 1e6 - (k % 3) * 0.3) * 1e6);
    for (std::uint64_t k = 1100; k < 1110; ++k)
        EXPECT_NEAR(grid.timeOf(k), static_cast<double>(k) * period, 1e6);
    EXPECT_EQ(grid.firstAfter(1100 * period - 0.3 * period), 1100u);
    EXPECT_EQ(grid.firstAfter(1100 * period + 0.3 * period), 1101u);
}

// After a long pause the first new stamp sets the phase: it is not an outlier
// among the offsets of before the pause (which the grid may have drifted from).
TEST(VblankGrid, AStampAfterALongPauseSetsThePhaseAtOnce) {
    const double period = 1e9 / 60;
    VblankGrid grid(period);
    for (std::uint64_t k = 0; k < 40; ++k)
        grid.addStamp(1000 + k, (1000 + k) * period);
    const double shift = 3e6;  // the vblanks now come 3 ms later on our clock
    grid.addStamp(5000, 5000 * period + shift);
    EXPECT_NEAR(grid.timeOf(5001), 5001 * period + shift, 0.1e6);
}

// A counter that jumps (another CRTC's) keeps the nominal period: neither a
// tiny measured period nor a grid that cannot be caught up with.
TEST(VblankGrid, ACounterThatJumpsKeepsThePeriod) {
    const double period = 1e9 / 60;
    for (const std::int64_t jump : {std::int64_t{5000000}, std::int64_t{-900}}) {
        VblankGrid grid(period);
        double time = 1e12;
        std::uint64_t k = 10000;
        for (int i = 0; i < 40; ++i, ++k, time += period)
            grid.addStamp(k, time);
        k = static_cast<std::uint64_t>(static_cast<std::int64_t>(k) + jump);
        for (int i = 0; i < 40; ++i, ++k, time += period)
            grid.addStamp(k, time);
        EXPECT_NEAR(grid.period(), period, 1e3) << "jump " << jump;
        EXPECT_EQ(grid.firstAfter(time - period + 1e6), k) << "jump " << jump;
        EXPECT_NEAR(grid.timeOf(k), time, 0.1e6);
    }
}

TEST(VblankGrid, FollowsACounterOfAnotherRate) {
    VblankGrid grid(1e9 / 75);  // the mode says 75 Hz, the counter ticks at 60
    for (std::uint64_t k = 0; k < 40; ++k)
        grid.addStamp(k, static_cast<double>(k) * 1e9 / 60);
    EXPECT_NEAR(grid.period(), 1e9 / 60, 1e3);
    EXPECT_NEAR(grid.timeOf(50), 50 * 1e9 / 60, 0.1e6);
}

// ---- the swap-lock check ---------------------------------------------------------------

TEST(SwapLockCheck, JudgesByVblankStepsWhereThereAreAndByTimeElsewhere) {
    const double period = 1000.0 / 60;
    const std::vector<double> locked(5, 16.7), free(5, 0.6), mostlyFree{16.7, 0.6, 0.5, 0.7, 16.6};
    const std::vector<std::int64_t> steps(5, 1), someZero{1, 1, 0, 1, 1};
    EXPECT_TRUE(Fovix::swapsWaitForRetrace(locked.data(), steps.data(), 5, period));
    EXPECT_FALSE(Fovix::swapsWaitForRetrace(locked.data(), someZero.data(), 5, period));
    EXPECT_TRUE(Fovix::swapsWaitForRetrace(locked.data(), nullptr, 5, period));
    EXPECT_FALSE(Fovix::swapsWaitForRetrace(free.data(), nullptr, 5, period));
    EXPECT_FALSE(Fovix::swapsWaitForRetrace(mostlyFree.data(), nullptr, 5, period));
}
