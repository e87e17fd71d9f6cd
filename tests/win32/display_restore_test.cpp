// The display comes back however a Windows program ends: gamma ramp and mode
// are read back through the X server once the program has gone. Run alone in
// a folder of its own, the program gives them back itself; run beside
// fovix-guardian.exe, the guardian also puts them back when the program is
// killed.
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

using namespace FovixWinTest;

namespace {

const char* const probe = "win_display_probe";

struct EndingCase {
    const char* mode;
    const char* ending;
    unsigned long exitCode;  // 3: the run-time's abort; 0: any status but 0 and 99 (the time-out's)
};

class DisplayState : public ::testing::Test {
protected:
    void SetUp() override {
        original = displayRamp();
        ASSERT_EQ(screenWidth(), 1024);
    }
    void TearDown() override {
        loadDisplayRamp(original);
        if (screenWidth() != 1024)
            ChangeDisplaySettingsA(nullptr, 0);
    }
    bool displayIsBack() const {
        return sameRamp(displayRamp(), original) && screenWidth() == 1024 && screenHeight() == 768;
    }
    Ramp original;
};

class ProgramEnding : public DisplayState, public ::testing::WithParamInterface<EndingCase> {};

std::string caseName(const ::testing::TestParamInfo<EndingCase>& info) {
    std::string name = std::string(info.param.mode) + "_" + info.param.ending;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

}  // namespace

TEST_P(ProgramEnding, GivesTheDisplayBackItself) {
    const EndingCase& c = GetParam();
    const LoneProgram program(probe);
    const ProcessResult result = runProgram(program.path(), std::string(c.mode) + " " + c.ending, 60);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.output.substr(0, 6), "ready\n");
    if (c.exitCode) {
        EXPECT_EQ(result.exitCode, c.exitCode);
    } else {
        EXPECT_TRUE(result.exitCode != 0 && result.exitCode != 99) << result.exitCode;
    }
    EXPECT_TRUE(sameRamp(displayRamp(), original)) << "gamma ramp left changed";
    EXPECT_EQ(screenWidth(), 1024);
    EXPECT_EQ(screenHeight(), 768);
}

INSTANTIATE_TEST_SUITE_P(Windows, ProgramEnding,
                         ::testing::Values(EndingCase{"switch", "close", 1}, EndingCase{"keep", "destroy", 1},
                                           EndingCase{"keep", "quit", 1}, EndingCase{"switch", "canvas-error", 3},
                                           EndingCase{"keep", "string", 3}, EndingCase{"switch", "crash", 0}),
                         caseName);

// Alt+F4 ends the program by unwinding: the local results stream is flushed
// whole when it is destroyed.
TEST_F(DisplayState, AltF4KeepsTheResultsWrittenSoFar) {
    const LoneProgram program(probe);
    char temporary[MAX_PATH] = "";
    GetTempPathA(sizeof temporary, temporary);
    const std::string file = std::string(temporary) + "fovix-results.txt";
    DeleteFileA(file.c_str());
    const ProcessResult result = runProgram(program.path(), "switch altf4 \"" + file + "\"", 60);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_EQ(result.output, "ready\n");
    EXPECT_TRUE(displayIsBack());
    std::ifstream saved(file, std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<long long>(saved.tellg()), 2311);
    saved.close();
    DeleteFileA(file.c_str());
}

class KilledProgram : public DisplayState, public ::testing::WithParamInterface<const char*> {};

TEST_P(KilledProgram, HasTheDisplayPutBackByTheGuardian) {
    const std::string mode = GetParam();
    RunningProgram program(testProgram(probe), mode + " run");
    ASSERT_TRUE(waitUntil([&] { return !sameRamp(displayRamp(), original); }, 30)) << "no gamma loaded";
    if (mode == "switch") {
        ASSERT_TRUE(waitUntil([] { return screenWidth() == 800; }, 10));
    }
    program.terminate();
    EXPECT_TRUE(waitUntil([&] { return displayIsBack(); }, 10)) << "the display stays changed";
}

INSTANTIATE_TEST_SUITE_P(Windows, KilledProgram, ::testing::Values("keep", "switch"));

// A program that gave everything back leaves its guardian nothing to do: a ramp
// loaded after the program's end stays.
TEST_F(DisplayState, TheGuardianLeavesADisplayThatWasGivenBack) {
    RunningProgram program(testProgram(probe), "switch run");
    ASSERT_TRUE(waitUntil([&] { return !sameRamp(displayRamp(), original); }, 30));
    ASSERT_TRUE(waitUntil([] { return FindWindowA("FovixWindow", nullptr) == GetForegroundWindow(); }, 10));
    tapKey(VK_ESCAPE);
    unsigned long status = 99;
    ASSERT_TRUE(program.wait(20, status));
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(displayIsBack());
    const Ramp other = gammaRamp(1.4);
    loadDisplayRamp(other);
    Sleep(1500);
    EXPECT_TRUE(sameRamp(displayRamp(), other));
    EXPECT_EQ(screenWidth(), 1024);
}
