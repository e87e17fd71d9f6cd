// Frame timing of the Windows build under wine, where SwapBuffers does not wait
// for the retrace whatever the swap interval: flip(1) must still hold each
// frame for a refresh, and the refreshes the canvas says passed must match the
// time that passed. The frame log streams to its file by its own thread, and
// a save beside a taken name leaves that file alone.
#include <Canvas.h>
#include <Clock.h>
#include <Color.h>

#include <gtest/gtest.h>

#include <windows.h>

#include "../support/DataTable.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

using namespace Fovix;
namespace fs = std::filesystem;

TEST(FramePacing, FlipOneHoldsEachFrameARefreshWhereSwapsDoNotWaitForTheRetrace) {
    testing::internal::CaptureStderr();
    Canvas canvas(Canvas::FULLSCREEN);
    canvas.watchFPS();
    canvas.flip(1);  // counting starts; the swap check is done by now
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Fovix: swaps do not wait for the retrace: flips are paced to the refresh period on the "
              "performance counter; counts and onsets are estimates.\n");
    const double period = 1000.0 / canvas.getRefreshRate();
    // In a folder of its own, made the current directory: the path tags'
    // decoding drops the colon of a drive letter typed in a path.
    const fs::path saved = fs::current_path();
    const fs::path folder = fs::temp_directory_path() / ("fovix-frames-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    fs::current_path(folder);
    canvas.startFrameLog("frames.tsv", 60);
    canvas.watchFPS();  // the time the log's file took to create is not the flips'
    const Clock start;
    for (int i = 0; i < 60; ++i) {
        canvas.clear(Color(i % 2 ? 0.25 : 0.75), Canvas::BACK);
        canvas.flip(1, "pacing");
    }
    const double elapsed = (Clock() - start).at_msec();
    canvas.stopFrameLog();
    const std::string streamed = FovixTest::contents("frames.tsv");
    const size_t columns = streamed.find("\nflip\t");
    ASSERT_NE(columns, std::string::npos) << streamed;
    EXPECT_EQ(std::count(streamed.begin() + columns + 1, streamed.end(), '\n'), 61);
    EXPECT_EQ(streamed.substr(streamed.size() - 8), "\tpacing\n");
    canvas.saveFrameLog("frames.tsv");
    EXPECT_EQ(canvas.savedFile(), "frames_2.tsv");
    EXPECT_EQ(FovixTest::contents("frames.tsv"), streamed);
    fs::current_path(saved);
    fs::remove_all(folder);

    // The refreshes counted (requested and dropped) are the time that passed:
    // no frame is reported held when it was not.
    const int refreshes = canvas.FPSStatus.requested - 1 + canvas.FPSStatus.failed;
    EXPECT_NEAR(elapsed, refreshes * period, 1.5 * period) << refreshes << " refreshes";
    ASSERT_EQ(canvas.frameLog().size(), 60u);
    for (std::size_t i = 1; i < canvas.frameLog().size(); ++i) {
        const Canvas::FrameRecord& frame = canvas.frameLog()[i];
        const Canvas::FrameRecord& before = canvas.frameLog()[i - 1];
        EXPECT_EQ(frame.vblank - before.vblank, 1u + static_cast<std::uint64_t>(frame.missed));
        EXPECT_NEAR((frame.onset - before.onset).at_msec(), (1 + frame.missed) * period, 0.01);
        EXPECT_EQ(frame.source, Canvas::FrameRecord::ESTIMATE);
    }
}

// flip(3) holds each frame three refreshes of the pacer.
TEST(FramePacing, FlipThreeHoldsEachFrameThreeRefreshes) {
    Canvas canvas(Canvas::FULLSCREEN);
    canvas.watchFPS();
    canvas.flip(3);
    const double period = 1000.0 / canvas.getRefreshRate();
    const Clock start;
    for (int i = 0; i < 10; ++i)
        canvas.flip(3);
    const double elapsed = (Clock() - start).at_msec();
    EXPECT_NEAR(elapsed, (30 + canvas.FPSStatus.failed) * period, 1.5 * period);
}
