// Whole Fovix programs on Windows: the entry point's message-box report and
// exit status, the message pump's handling of a closed window, the canvas
// window in front whatever the launcher asked, and the program's manifest.
#include "MessageBoxAnswerer.h"
#include "WinTestSupport.h"

#include <Canvas.h>
#include <Exception.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using namespace Fovix;
using namespace FovixWinTest;

namespace {

// The line the test program's message-box answerer writes for each box; canvas says whether the
// canvas window existed when the box came up.
std::string boxLine(const std::string& caption, const std::string& text, bool canvas) {
    return "[message box] " + caption + " | " + text + " | canvas window: " + (canvas ? "yes" : "no") + "\n";
}

struct EntryCase {
    const char* kind;
    unsigned long exitCode;
    std::string output;  // the message boxes shown, as the program's answerer writes them
};

class EntryReport : public ::testing::TestWithParam<EntryCase> {};

}  // namespace

// Each case runs the probe with its kind as the only argument, for at most 60 s. Both the exit
// status and the full output must match.
TEST_P(EntryReport, ShowsTheErrorInAMessageBoxAndExits) {
    const EntryCase& c = GetParam();
    const ProcessResult result = runProgram(testProgram("win_entry_probe"), c.kind, 60);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.output, c.output);
}

// Every ending other than "return" exits with 1 and shows one box. None of these boxes has a
// canvas window behind it, not even in the canvas case.
INSTANTIATE_TEST_SUITE_P(
    Windows, EntryReport,
    ::testing::Values(
        EntryCase{"return", 0, ""},
        EntryCase{
            "exception", 1,
            boxLine("Fovix Notification",
                    Exception(typeid(Canvas), "ARGUMENT ERROR", "frame duration must be more than zero.").to_s(),
                    false)},
        EntryCase{"message", 1, boxLine("Fovix Notification", Exception("only a message").to_s(), false)},
        EntryCase{"text", 1, boxLine("Fovix Notification", "a plain text", false)},
        // The base class's text, then the exception's own.
        EntryCase{"std", 1,
                  boxLine("Fovix Notification : std lib exception", "std::exception\na runtime error", false)},
        // The canvas gives the display back before the box is shown.
        EntryCase{"canvas", 1,
                  boxLine("Fovix Notification",
                          Exception(typeid(Canvas), "TEST ERROR", "thrown while a canvas was set up.").to_s(),
                          false)}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.kind); });

TEST(EntryReport, ExceptionTextsNameTheType) {
    // The text is the class name, the bracketed category (empty here), and then the message.
    EXPECT_EQ(Exception("only a message").to_s(), "Fovix::Exception [] only a message");
}

TEST(EntryArguments, CommandLineIsSplitForTheExperiment) {
    // The empty quoted argument must survive as an argument of its own.
    const ProcessResult result = runProgram(testProgram("win_entry_probe"), "arguments P07 \"two words\" \"\" 2",
                                            60);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0u);
    // Each argument is printed in brackets on its own line, beginning with the mode word
    // "arguments".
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
    // Expected empty: the program writes nothing to its output in any of these cases.
    EXPECT_EQ(result.output, "");  // no message box
}

// Only closing, destroying, quitting or Alt+F4 ends with 1. F4 alone, doing nothing, and setting a
// second canvas all end with 0.
INSTANTIATE_TEST_SUITE_P(Windows, MessagePump,
                         ::testing::Values(PumpCase{"close", 1}, PumpCase{"destroy", 1}, PumpCase{"quit", 1},
                                           PumpCase{"altf4", 1}, PumpCase{"f4", 0}, PumpCase{"none", 0},
                                           PumpCase{"second-canvas", 0}),
                         [](const ::testing::TestParamInfo<PumpCase>& info) {
                             // Dashes are replaced because gtest accepts only letters, digits and
                             // underscores in test names: "second-canvas" becomes "second_canvas".
                             std::string name = info.param.kind;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

// A canvas at file scope outlives fovix_main: it is given back before the
// error box, which would otherwise be hidden behind it.
TEST(EntryReport, ACanvasThatOutlivesTheExperimentIsGivenBackBeforeTheBox) {
    const Ramp original = displayRamp();
    const ProcessResult result = runProgram(testProgram("win_display_probe"), "keep outlive", 60);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_EQ(
        result.output,
        "ready\n" +
            boxLine("Fovix Notification",
                    Exception(typeid(Canvas), "TEST ERROR", "thrown while a canvas outlives fovix_main.").to_s(),
                    false));
    // The ramp must already be back before the test restores it.
    EXPECT_TRUE(sameRamp(displayRamp(), original));
    // Loads the original ramp again anyway, so that a failed check does not leave the display
    // changed.
    loadDisplayRamp(original);
}

TEST(Manifest, DeclaresPerMonitorDpiAwareness) {
    const ProcessResult result = runProgram(testProgram("win_entry_probe"), "manifest", 60);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0u);
    // Compares exactly the 16 characters of "DPI awareness 2\n".
    EXPECT_EQ(result.output.substr(0, 16), "DPI awareness 2\n");  // DPI_AWARENESS_PER_MONITOR_AWARE
    EXPECT_NE(result.output.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                                 "PerMonitorV2, PerMonitor</dpiAwareness>"),
              std::string::npos)
        << result.output;
    // The older dpiAware element must also be present, with the value "true/pm".
    EXPECT_NE(result.output.find(">true/pm</dpiAware>"), std::string::npos);
}

namespace {

HWND canvasWindow() { return FindWindowA("FovixWindow", nullptr); }

bool canvasShown() {
    const Screenshot shot = captureScreen();
    // Samples the pixel at (512, 384), the centre of a 1024 × 768 screen.
    const std::uint8_t* p = shot.at(512, 384);
    // The channels must read 0, 127 or 128, and 255. Both 127 and 128 are accepted, so either
    // rounding of one half passes.
    return p[0] == 0 && p[1] >= 127 && p[1] <= 128 && p[2] == 255;
}

// A plain window of the test's own, which takes the front from the canvas.
class OtherWindow {
public:
    OtherWindow() {
        WNDCLASSA type{};
        type.lpfnWndProc = DefWindowProcA;
        type.hInstance = GetModuleHandleA(nullptr);
        type.lpszClassName = "FovixTestOther";
        // The result is not checked. Registering the same class a second time in this process
        // fails, but the window below can still be made from the existing class.
        RegisterClassA(&type);
        // WS_VISIBLE shows the window at once, without a ShowWindow call.
        window = CreateWindowExA(0, "FovixTestOther", "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300,
                                 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~OtherWindow() { DestroyWindow(window); }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    HWND window;
};

// The window belongs to this thread, so its messages are handled only when the test dispatches
// them.
void handleMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

}  // namespace

// Started minimised or hidden, the canvas still shows the experiment, in front.
class ShowCommand : public ::testing::TestWithParam<int> {};

TEST_P(ShowCommand, IsNotObeyedByTheCanvas) {
    // The parameter is the show command passed to the program at launch.
    RunningProgram program(testProgram("win_display_probe"), "plain run", "", GetParam());
    ASSERT_TRUE(waitForWindow("FovixWindow", 30));
    EXPECT_TRUE(waitUntil([] { return IsWindowVisible(canvasWindow()) && !IsIconic(canvasWindow()); }, 5));
    EXPECT_TRUE(waitUntil(canvasShown, 5)) << "the screen does not show the canvas";
    // The window must also hold the foreground, not merely be visible.
    EXPECT_TRUE(waitUntil([] { return GetForegroundWindow() == canvasWindow(); }, 5));
    tapKey(VK_ESCAPE);
    unsigned long status = 99;
    ASSERT_TRUE(program.wait(20, status));
    EXPECT_EQ(status, 0u);
}

INSTANTIATE_TEST_SUITE_P(Windows, ShowCommand, ::testing::Values(SW_HIDE, SW_SHOWMINNOACTIVE, SW_MINIMIZE),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SW_HIDE       ? std::string("hidden")
                                    : info.param == SW_MINIMIZE ? std::string("minimised")
                                                                : std::string("minimised_inactive");
                         });

TEST(CanvasInFront, TakesTheFrontBackFromAnotherProgram) {
    RunningProgram program(testProgram("win_display_probe"), "plain run");
    ASSERT_TRUE(waitForWindow("FovixWindow", 30));
    ASSERT_TRUE(waitUntil([] { return GetForegroundWindow() == canvasWindow(); }, 10));
    OtherWindow other;
    SetForegroundWindow(other.window);
    EXPECT_TRUE(waitUntil(
        [&] {
            // The other window's messages are handled while waiting, so it can respond as the
            // canvas takes the front back.
            handleMessages();
            return GetForegroundWindow() == canvasWindow();
        },
        10))
        << "the other window keeps the front";
    // Escape ends the probe with status 0, which is only possible if the canvas has the keyboard
    // again.
    tapKey(VK_ESCAPE);  // reaches the canvas again
    unsigned long status = 99;
    ASSERT_TRUE(program.wait(20, status));
    EXPECT_EQ(status, 0u);
}

TEST(MessageBoxes, ABoxInATestIsAnsweredAndRecorded) {
    FovixWinTest::forgetMessageBoxes();
    // Boxes are expected only between these two calls. The answer is read after the second call
    // turns expectation off again.
    FovixWinTest::expectMessageBoxes(true);
    const int answer = MessageBoxA(nullptr, "a question", "Caption", MB_OK);
    FovixWinTest::expectMessageBoxes(false);
    EXPECT_EQ(answer, IDOK);
    // Exactly one box must be recorded, with its caption and text exactly as they were passed.
    ASSERT_EQ(FovixWinTest::messageBoxes().size(), 1u);
    EXPECT_EQ(FovixWinTest::messageBoxes()[0].caption, "Caption");
    EXPECT_EQ(FovixWinTest::messageBoxes()[0].text, "a question");
}
