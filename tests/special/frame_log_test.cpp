// The frame log on a real X server (Xvfb at 60 Hz), alone (RUN_SERIAL) and at
// high thread priority, as the timing tests run: a Gabor task's run of 20
// trials (a fixation of 3 refreshes, a target of 6, a response screen held
// until the answer), labelled and streamed to its file, whose timing report
// counts no missed deadline and 20 frames held on purpose; the data file's
// header with the canvas's description; flips that allocate nothing while the
// log streams; and a program killed by SIGKILL whose streamed log holds every
// batch written before the kill.
//
// A stall of a shared machine can make a frame late for real: the run is then
// played again (three attempts); the run that counts must show none.
#include <gtest/gtest.h>

#include <fovix.h>

#include "AllocationCounter.h"
#include "DataTable.h"
#include "Internal/FrameTiming.h"
#include "TestSupport.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Fovix::Canvas;
using Fovix::Color;

namespace {

using FovixTest::contents;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class FrameLogRun : public testing::Test {
protected:
    void SetUp() override {
        Fovix::AppState::initialize();
        Fovix::AppState::setThreadPriority(Fovix::AppState::HIGH);  // before the renderer's threads start
        canvas = std::make_unique<Canvas>(Canvas::FULLSCREEN);
    }
    void TearDown() override { canvas.reset(); }

    std::string in(const std::string& name) const { return folder.path() + "/" + name; }

    // The Gabor task's run, its log streamed to `path`; the answer comes 80 ms
    // after the response screen's onset, while a row goes to `data`.
    void gaborRun(const std::string& path, Fovix::DataFile& data) {
        canvas->startFrameLog(path, 200);
        for (int trial = 1; trial <= 20; ++trial) {
            canvas->clear(Color(0.5), Canvas::BACK);
            canvas->flipAfterHold(3, "fixation");
            canvas->clear(Color(trial % 2 ? 0.3 : 0.7), Canvas::BACK);
            canvas->flip(6, "target");
            const Fovix::Clock onset = canvas->lastFrame().onset;
            canvas->clear(Color(0.5), Canvas::BACK);
            canvas->flip(1, "response");
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
            data.writeRow({{"trial", trial}, {"rt", (Fovix::Clock() - onset).at_msec()}, {"response", "left"}});
        }
        canvas->clear(Color(0.5), Canvas::BACK);
        canvas->flipAfterHold(1, "end");
        canvas->stopFrameLog();
    }

    FovixTest::TemporaryFolder folder;
    std::unique_ptr<Canvas> canvas;
};

}  // namespace

TEST_F(FrameLogRun, AGaborRunStreamsItsLogAndItsReportCountsNoMissedDeadline) {
    Fovix::AppInfo::expname = "gabor";
    Fovix::DataFile data(in("gabor.tsv"));
    std::vector<std::string> report;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        gaborRun(in("frames.tsv"), data);
        report = Fovix::timingReportLines(canvas->frameLog(), canvas->getRefreshRate());
        if (report.size() > 3 && report[0].find(": 0 missed deadlines;") != std::string::npos)
            break;
        std::printf("attempt %d missed a deadline: %s\n", attempt, report.empty() ? "" : report[0].c_str());
    }

    ASSERT_EQ(report.size(), 6u);
    EXPECT_TRUE(startsWith(report[0], "Frame timing: 61 flips at 60.00 Hz: 0 missed deadlines; 20 frames held "
                                      "on purpose ("))
        << report[0];
    EXPECT_EQ(report[1], "onsets: 61 server stamps, 0 estimates");
    EXPECT_EQ(report[2], "fixation: 20 flips, on screen 3 refreshes each (asked 3); 0 missed deadlines");
    EXPECT_EQ(report[3], "target: 20 flips, on screen 6 refreshes each (asked 6); 0 missed deadlines");
    EXPECT_TRUE(startsWith(report[4], "response: 20 flips, on screen ")) << report[4];
    EXPECT_TRUE(endsWith(report[4], "(asked 1), 20 held on purpose; 0 missed deadlines")) << report[4];
    EXPECT_EQ(report[5], "end: 1 flip; 0 missed deadlines");
    const std::vector<Canvas::FrameRecord>& log = canvas->frameLog();
    for (std::size_t i = 3; i < log.size(); i += 3) {  // the flips that end an answer's wait
        EXPECT_GE(log[i].held, 3) << "flip " << log[i].flip;
        EXPECT_EQ(log[i].held, log[i].missed) << "flip " << log[i].flip;
    }

    // The streamed file: the header, then exactly the log's lines.
    const std::string streamed = contents(canvas->frameLogFile());
    EXPECT_TRUE(startsWith(streamed, "# Fovix frame log\n# date: ")) << streamed.substr(0, 200);
    EXPECT_TRUE(endsWith(streamed, "\n" + Fovix::frameLogText(log)));
    EXPECT_NE(streamed.find("\n# frame timing: server stamps "), std::string::npos);

    // The report, left in the working folder to be looked at.
    std::remove("frame_log_gabor.png");
    canvas->saveTimingReport("frame_log_gabor.png");
    Fovix::Image picture;
    picture.load("frame_log_gabor.png");
    EXPECT_EQ(picture.getWidth(), 1000);
    EXPECT_EQ(picture.getHeight(), 660 + 4 * 20);  // a line for each of the four labels

    // The data file's header describes the canvas it was made with.
    const std::vector<std::string> header = linesOf(contents(data.path()));
    ASSERT_GE(header.size(), 12u);
    EXPECT_EQ(header[5], "# random seed: " + std::to_string(Fovix::randomSeed()));
    EXPECT_EQ(header[6], "# screen: 1024 x 768 pixels, 32 bits per pixel");
    EXPECT_EQ(header[7], "# refresh rate: 60.000 Hz (the X server's vblank stamps; the RandR mode gives no rate)");
    EXPECT_EQ(header[8], "# calibration: none (colour values go to the display as they are)");
    EXPECT_EQ(header[9], "# fovix version: 0.1.0");
    EXPECT_EQ(header[10], "# frame timing: server stamps (each frame's vblank count and onset from the display "
                          "server); times on CLOCK_MONOTONIC");
    EXPECT_EQ(header[11], "trial\trt\tresponse");
}

// A measured calibration and the physical size show in the header too.
TEST_F(FrameLogRun, TheHeaderTellsTheCalibrationInForce) {
    canvas->setPhysicalSettings(40, 30, 57, 1024, 768);
    Fovix::Color::setGammaValue(2.0, 2.2, 2.4);
    const std::string where = Fovix::Color::getCalibrationMode() == Fovix::Color::HARDWARE_GAMMA_VALUE
                                  ? "the display's gamma ramp"
                                  : "software (the framework converts colours)";
    const std::vector<std::string> header = linesOf(contents(Fovix::DataFile(in("calibrated.tsv")).path()));
    ASSERT_GE(header.size(), 9u);
    EXPECT_EQ(header[6], "# screen: 1024 x 768 pixels, 32 bits per pixel; 40.00 x 30.00 seen from 57.00 "
                         "(setPhysicalSettings, one length unit)");
    EXPECT_EQ(header[8], "# calibration: gamma in " + where + ", 2.000 / 2.200 / 2.400 (red / green / blue)");
    Fovix::Color::setGammaValue(1, 1, 1);
}

TEST_F(FrameLogRun, FlipsAllocateNothingWhileTheLogStreams) {
    canvas->startFrameLog(in("quiet.tsv"), 300);
    for (int i = 0; i < 10; ++i)
        canvas->flip(1);
    FovixTest::startCountingAllocations();
    for (int i = 0; i < 120; ++i) {  // two seconds: eight batches written meanwhile
        canvas->flip(1, "steady");
        canvas->flipAfterHold(1);
    }
    EXPECT_EQ(FovixTest::stopCountingAllocations(), 0);
    canvas->stopFrameLog();
    EXPECT_TRUE(endsWith(contents(in("quiet.tsv")), "\n" + Fovix::frameLogText(canvas->frameLog())));
}

// The program flips 30 frames, waits a second, 30 more, waits again, flips 10
// and kills itself: every flip before the last wait is in the file, in whole
// lines; of the last 10, at most those of one batch.
TEST_F(FrameLogRun, AProgramKilledWhileItStreamsKeepsEveryBatchBeforeTheKill) {
    canvas.reset();  // the program takes the display
    const auto result = FovixTest::runProgram(FovixTest::testProgram("frame_log_probe"), {},
                                              {"FOVIX_FRAME_LOG=" + in("killed.tsv")});
    ASSERT_EQ(result.signal, SIGKILL) << result.output << result.errors;
    EXPECT_NE(result.output.find("log " + in("killed.tsv") + "\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("flipped 60\n"), std::string::npos) << result.output;

    const std::vector<std::string> lines = linesOf(contents(in("killed.tsv")));
    std::size_t at = 0;
    while (at < lines.size() && startsWith(lines[at], "#"))
        ++at;
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at] + "\n", Fovix::frameLogColumnLine());
    std::vector<std::string> labels;
    long long first = 0;
    for (std::size_t i = at + 1; i < lines.size(); ++i) {
        std::vector<std::string> fields;
        std::istringstream record(lines[i]);
        for (std::string field; std::getline(record, field, '\t');)
            fields.push_back(field);
        if (fields.size() != 11u) {  // a line cut by the kill can only be the last
            EXPECT_EQ(i, lines.size() - 1) << lines[i];
            break;
        }
        if (i == at + 1)
            first = std::stoll(fields[0]);
        EXPECT_EQ(fields[0], std::to_string(first + static_cast<long long>(i - at - 1))) << lines[i];
        labels.push_back(fields[10]);
    }
    ASSERT_GE(labels.size(), 60u);
    EXPECT_LE(labels.size(), 70u);
    EXPECT_EQ(labels[29], "first");
    EXPECT_EQ(labels[59], "second");
}
