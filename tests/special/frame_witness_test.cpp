// Every frame record names the vblank at which the X server showed the frame,
// as an independent witness sees it (FrameWitness: a connection of its own
// that receives each copy into the canvas's window and each vblank
// notification in the server's order): 600 flips of mixed counts with stalls
// of 10 to 100 ms, once on an idle machine and once with two busy loops beside
// the program. Copies the witness finds ambiguous are counted and left out.
//
// Built twice: on Xvfb at 60 Hz, and (FOVIX_TIMING_MODE_HZ) on Xorg's dummy
// driver in its 75 Hz mode with Present ticking at 75 Hz.
#include <gtest/gtest.h>

#include <fovix.h>

#include "BusyLoops.h"
#include "DisplayProbe.h"  // after gtest: X11 defines macros such as None
#include "FrameWitness.h"
#include "TimingCanvas.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

using Fovix::Canvas;
using Fovix::Color;

namespace {

struct FlipRun {
    std::vector<Canvas::FrameRecord> records;
    std::vector<FovixTest::FrameWitness::Copy> copies;  // one per flip, the primer's first
    std::vector<int> counts;
};

class FrameWitnessTest : public testing::Test {
protected:
    void SetUp() override {
        canvas = FovixTest::timingCanvas(probe);
        canvas->clear(Color(0.5), Canvas::BACK);
        canvas->flip(1);
    }

    // 600 flips, n of 1 to 3, a stall of 10 to 100 ms before every 13th.
    FlipRun play() {
        constexpr int flips = 600;
        FlipRun run;
        std::uint32_t state = 12345;
        auto next = [&state](std::uint32_t range) {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % range;
        };
        FovixTest::FrameWitness witness(static_cast<std::uint32_t>(probe.fullScreenWindows().at(0)));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // its first notifications asked for
        canvas->clear(Color(0.5), Canvas::BACK);
        canvas->flip(1);
        canvas->startFrameLog(flips);
        for (int i = 1; i <= flips; ++i) {
            canvas->clear(Color(i % 2 ? 0.4 : 0.6), Canvas::BACK);
            if (i % 13 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10 + next(91)));
            const int n = 1 + static_cast<int>(next(3));
            run.counts.push_back(n);
            canvas->flip(n);
        }
        canvas->stopFrameLog();
        witness.stop();
        run.records = canvas->frameLog();
        run.copies = witness.copies();
        return run;
    }

    // Every unambiguous record names the witness's vblank, and counts as
    // missed the refreshes its predecessor stayed beyond its count.
    void expectWitnessed(FlipRun run, const char* load) {
        ASSERT_EQ(run.records.size(), 600u);
        ASSERT_EQ(run.copies.size(), 601u) << "one copy per flip, the primer's first";
        int ambiguous = 0, wrong = 0, wrongMissed = 0;
        std::ostringstream details;
        for (std::size_t i = 0; i < run.records.size(); ++i) {
            const Canvas::FrameRecord& r = run.records[i];
            const FovixTest::FrameWitness::Copy& seen = run.copies[i + 1];
            if (seen.ambiguous) {
                ++ambiguous;
                continue;
            }
            if (r.vblank != seen.vblank) {
                if (++wrong <= 10)
                    details << " flip " << r.flip << ": recorded " << r.vblank << ", witnessed " << seen.vblank
                            << ";";
                continue;
            }
            const FovixTest::FrameWitness::Copy& before = run.copies[i];
            if (i > 0 && !before.ambiguous) {
                const auto stayed = static_cast<std::int64_t>(seen.vblank - before.vblank);
                if (r.missed != stayed - run.counts[i - 1] && ++wrongMissed <= 10)
                    details << " flip " << r.flip << ": missed " << r.missed << ", witnessed "
                            << stayed - run.counts[i - 1] << ";";
            }
        }
        std::printf("%s: %d of 600 records checked against the witness, %d ambiguous\n", load, 600 - ambiguous,
                    ambiguous);
        RecordProperty(std::string(load) + "_ambiguous", ambiguous);
        EXPECT_EQ(wrong, 0) << load << ":" << details.str();
        EXPECT_EQ(wrongMissed, 0) << load << ":" << details.str();
        EXPECT_LE(ambiguous, 450) << load;  // the witness still tells a good part of the frames
    }

    FovixTest::DisplayProbe probe;
    std::unique_ptr<Canvas> canvas;
};

}  // namespace

TEST_F(FrameWitnessTest, EveryRecordNamesTheWitnessedVblankOnAnIdleMachine) { expectWitnessed(play(), "idle"); }

TEST_F(FrameWitnessTest, EveryRecordNamesTheWitnessedVblankBesideTwoBusyLoops) {
    FovixTest::BusyLoops busy(2);
    expectWitnessed(play(), "busy");
}
