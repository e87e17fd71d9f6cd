// Whole Fovix programs on Windows: the entry point's message-box report and
// exit status, and the message pump's handling of a closed window.
#include "MessageBoxAnswerer.h"
#include "WinTestSupport.h"

#include <Canvas.h>
#include <Exception.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using namespace Fovix;
using FovixWinTest::ProcessResult;
using FovixWinTest::runProgram;
using FovixWinTest::testProgram;

namespace {

std::string boxLine(const std::string& caption, const std::string& text, bool canvas) {
    return "[message box] " + caption + " | " + text + " | canvas window: " + (canvas ? "yes" : "no") + "\n";
}

struct EntryCase {
    const char* kind;
    unsigned long exitCode;
    std::string output;  // the message boxes shown, as the program's answerer writes them
};

class EntryReport : public ::testing::TestWithParam<EntryCase> {};

} // namespace

TEST_P(EntryReport, ShowsTheErrorInAMessageBoxAndExits) {
    const EntryCase& c = GetParam();
    const ProcessResult result = runProgram(testProgram("win_entry_probe"), c.kind, 60);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.output, c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, EntryReport,
    ::testing::Values(
        EntryCase{"return", 0, ""},
        EntryCase{"exception", 1,
                  boxLine("Fovix Notification",
                          Exception(typeid(Canvas), "ARGUMENT ERROR", "frame duration must be more than zero.").to_s(),
                          false)},
        EntryCase{"message", 1, boxLine("Fovix Notification", Exception("only a message").to_s(), false)},
        EntryCase{"text", 1, boxLine("Fovix Notification", "a plain text", false)},
        EntryCase{"std", 1, boxLine("Fovix Notification : std lib exception", "std::exception", false)},
        // The canvas gives the display back before the box is shown.
        EntryCase{"canvas", 1,
                  boxLine("Fovix Notification",
                          Exception(typeid(Canvas), "TEST ERROR", "thrown while a canvas was set up.").to_s(),
                          false)}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.kind); });

TEST(EntryReport, ExceptionTextsNameTheType) {
    EXPECT_EQ(Exception("only a message").to_s(), "Fovix::Exception [] only a message");
}

TEST(EntryArguments, CommandLineIsSplitForTheExperiment) {
    const ProcessResult result =
        runProgram(testProgram("win_entry_probe"), "arguments P07 \"two words\" \"\" 2", 60);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.output, "[arguments]\n[P07]\n[two words]\n[]\n[2]\n");
}

struct PumpCase {
    const char* kind;
    unsigned long exitCode;
};

class MessagePump : public ::testing::TestWithParam<PumpCase> {};

TEST_P(MessagePump, EndsTheProgramWithStatus1WhenTheWindowIsClosed) {
    const PumpCase& c = GetParam();
    const ProcessResult result = runProgram(testProgram("win_pump_probe"), c.kind, 60);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.output, "");  // no message box
}

INSTANTIATE_TEST_SUITE_P(Windows, MessagePump,
                         ::testing::Values(PumpCase{"close", 1}, PumpCase{"destroy", 1}, PumpCase{"quit", 1},
                                           PumpCase{"altf4", 1}, PumpCase{"f4", 0}, PumpCase{"none", 0},
                                           PumpCase{"second-canvas", 0}),
                         [](const ::testing::TestParamInfo<PumpCase>& info) {
                             std::string name = info.param.kind;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

TEST(MessageBoxes, ABoxInATestIsAnsweredAndRecorded) {
    FovixWinTest::forgetMessageBoxes();
    FovixWinTest::expectMessageBoxes(true);
    const int answer = MessageBoxA(nullptr, "a question", "Caption", MB_OK);
    FovixWinTest::expectMessageBoxes(false);
    EXPECT_EQ(answer, IDOK);
    ASSERT_EQ(FovixWinTest::messageBoxes().size(), 1u);
    EXPECT_EQ(FovixWinTest::messageBoxes()[0].caption, "Caption");
    EXPECT_EQ(FovixWinTest::messageBoxes()[0].text, "a question");
}
