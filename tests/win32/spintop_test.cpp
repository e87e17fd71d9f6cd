// Spintop.exe under wine on the dummy X server: grey screen, white instruction,
// the disk turning as the pointer says, and Escape ending it with status 0.
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using namespace FovixWinTest;

namespace {

// A path of the build as wine's Windows programs see it.
std::string windowsPath(std::string path) {
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return "Z:" + path;
}

const int center_x = 512, center_y = 384;

bool isGrey(const std::uint8_t* p) { return p[0] == 128 && p[1] == 128 && p[2] == 128; }
bool isWhite(const std::uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

int countWhite(const Screenshot& shot, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            count += isWhite(shot.at(x, y));
    return count;
}

// Pixels that differ between two pictures inside the disk's square.
int changedInDisk(const Screenshot& a, const Screenshot& b) {
    int count = 0;
    for (int y = center_y - 150; y < center_y + 150; ++y)
        for (int x = center_x - 150; x < center_x + 150; ++x)
            for (int c = 0; c < 3; ++c)
                if (a.at(x, y)[c] != b.at(x, y)[c]) {
                    ++count;
                    break;
                }
    return count;
}

struct Shown {
    bool canvas = false;
    std::string report;  // the text of Spintop's error report, answered
};

// Waits for Spintop's canvas window, or for the message box of its error
// report, which the test answers so that nothing waits for a person.
Shown waitForCanvasOrReport() {
    Shown shown;
    for (int i = 0; i < 300; ++i) {
        shown.report = answerMessageBoxOf("Fovix Notification");
        shown.canvas = FindWindowA("FovixWindow", nullptr) != nullptr;
        if (shown.canvas || !shown.report.empty())
            break;
        Sleep(100);
    }
    return shown;
}

}  // namespace

TEST(Spintop, ShowsTheSpinningDiskAndEndsWithEscape) {
    const std::string exe = windowsPath(FOVIX_SPINTOP_EXE);
    const std::string folder = exe.substr(0, exe.find_last_of('\\') + 1);
    SetCursorPos(center_x + 200, center_y);  // the disk turns clockwise
    RunningProgram spintop(exe, "", folder);
    ASSERT_TRUE(spintop.running());
    const Shown shown = waitForCanvasOrReport();
    ASSERT_EQ(shown.report, "") << "Spintop reported an error";
    ASSERT_TRUE(shown.canvas);
    // The first frames with the instruction (a slow machine takes a while).
    Screenshot first = captureScreen();
    for (int i = 0; i < 100 && countWhite(first, 100, 90, 400, 115) == 0; ++i) {
        Sleep(100);
        first = captureScreen();
    }

    ASSERT_EQ(first.width, 1024);
    ASSERT_EQ(first.height, 768);
    for (auto corner : {std::make_pair(2, 2), std::make_pair(1021, 2), std::make_pair(2, 765),
                        std::make_pair(1021, 765), std::make_pair(60, 300)})
        EXPECT_TRUE(isGrey(first.at(corner.first, corner.second)))
            << "(" << corner.first << ", " << corner.second << ")";
    // The instruction: white text starting at (100, 100), nothing white elsewhere near it.
    EXPECT_GT(countWhite(first, 100, 90, 400, 115), 100);
    EXPECT_EQ(countWhite(first, 0, 0, 1024, 80), 0);
    // The disk: its hub is black, its sectors coloured, all within its square.
    const std::uint8_t* hub = first.at(center_x, center_y);
    EXPECT_LT(hub[0] + hub[1] + hub[2], 60);
    int coloured = 0;
    for (int y = center_y - 150; y < center_y + 150; ++y)
        for (int x = center_x - 150; x < center_x + 150; ++x)
            coloured += !isGrey(first.at(x, y));
    EXPECT_GT(coloured, 30000);

    // It turns: a later frame shows the disk at another angle.
    int changed = 0;
    for (int i = 0; i < 100 && changed <= 1000; ++i) {
        Sleep(100);
        changed = changedInDisk(first, captureScreen());
    }
    EXPECT_GT(changed, 1000);

    tapKey(VK_ESCAPE);
    unsigned long status = 99;
    ASSERT_TRUE(spintop.wait(20, status)) << "Spintop did not end after Escape";
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(FindWindowA("FovixWindow", nullptr), nullptr);
}

TEST(Spintop, WithoutItsPictureReportsTheErrorAndEnds) {
    char temporary[MAX_PATH] = "";
    GetTempPathA(sizeof temporary, temporary);
    const std::string folder = std::string(temporary) + "fovix-spintop-alone\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string exe = folder + "Spintop.exe";
    ASSERT_TRUE(CopyFileA(windowsPath(FOVIX_SPINTOP_EXE).c_str(), exe.c_str(), FALSE));
    unsigned long status = 99;
    {
        RunningProgram spintop(exe, "", folder);
        std::string report;
        for (int i = 0; i < 300 && report.empty(); ++i, Sleep(100))
            report = answerMessageBoxOf("Fovix Notification");
        EXPECT_NE(report.find("Failed to open the requested file."), std::string::npos) << report;
        ASSERT_TRUE(spintop.wait(20, status));
    }
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(FindWindowA("FovixWindow", nullptr), nullptr);
    DeleteFileA(exe.c_str());
    RemoveDirectoryA(folder.c_str());
}
