// The Windows platform layer without a canvas: the performance counter, thread
// priorities, the standard folders and the framework's start-up.
#include "APIApplicationProperties.h"

#include <AppState.h>
#include <Clock.h>
#include <File.h>
#include <Framework.h>
#include <Input.h>

#include <gtest/gtest.h>

#include <shlobj.h>
#include <windows.h>

#include <string>

using namespace Fovix;

namespace {

long long countsPerSecond() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

std::string currentDirectory() {
    char buffer[2048] = "";
    GetCurrentDirectoryA(sizeof buffer, buffer);
    return buffer;
}

std::string executableFolder() {
    char name[2048] = "";
    GetModuleFileNameA(nullptr, name, sizeof name);
    const std::string path = name;
    return path.substr(0, path.find_last_of('\\') + 1);
}

} // namespace

TEST(Clock, TicksAreCountsOfThePerformanceCounter) {
    ASSERT_NO_THROW(Clock::initialize());
    const long long perMillisecond = countsPerSecond() / 1000;
    ASSERT_GT(perMillisecond, 0);
    EXPECT_DOUBLE_EQ(Clock(static_cast<unsigned long long>(perMillisecond) * 7).at_msec(), 7.0);
    EXPECT_DOUBLE_EQ(Clock(0).at_msec(), 0.0);

    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    const Clock taken;
    QueryPerformanceCounter(&after);
    EXPECT_GE(taken.ticks, static_cast<unsigned long long>(before.QuadPart));
    EXPECT_LE(taken.ticks, static_cast<unsigned long long>(after.QuadPart));
}

TEST(Clock, AClockMeasuresASleep) {
    Clock::initialize();
    const Clock start;
    Sleep(50);
    const double elapsed = (Clock() - start).at_msec();
    EXPECT_GE(elapsed, 45.0);
    EXPECT_LT(elapsed, 2000.0);
    const int before = Gettime_ms();
    Sleep(20);
    EXPECT_GE(Gettime_ms() - before, 15);
}

struct PriorityCase {
    AppState::ThreadPriority priority;
    DWORD processClass;
    int threadLevel;
};

class ThreadPriority : public ::testing::TestWithParam<PriorityCase> {
protected:
    void SetUp() override { AppState::initialize(); }
    void TearDown() override { AppState::setThreadPriority(AppState::NORMAL); }
};

TEST_P(ThreadPriority, SetsProcessClassAndThreadLevelAndReadsBack) {
    const PriorityCase c = GetParam();
    AppState::setThreadPriority(c.priority);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), c.processClass);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), c.threadLevel);
    EXPECT_EQ(AppState::getThreadPriority(), c.priority);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ThreadPriority,
    ::testing::Values(PriorityCase{AppState::HIGH, HIGH_PRIORITY_CLASS, THREAD_PRIORITY_HIGHEST},
                      PriorityCase{AppState::NORMAL, NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL},
                      PriorityCase{AppState::LOW, BELOW_NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_BELOW_NORMAL},
                      PriorityCase{AppState::IDLE, IDLE_PRIORITY_CLASS, THREAD_PRIORITY_LOWEST},
                      PriorityCase{AppState::LOWEST, IDLE_PRIORITY_CLASS, THREAD_PRIORITY_IDLE}));

TEST(ThreadPriority, StartsNormal) {
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    AppState::initialize();
    EXPECT_EQ(AppState::getThreadPriority(), AppState::NORMAL);
    EXPECT_STREQ(APIApplicationProperties::startupinfo.windowClassName, "FovixWindow");
}

class StandardFolders : public ::testing::Test {
protected:
    void SetUp() override {
        startDirectory = currentDirectory();
        AppInfo::appname = "Fovix";
        AppInfo::expname = "";
        File::initialize();
    }
    void TearDown() override {
        AppInfo::appname = "Fovix";
        AppInfo::expname = "";
    }
    std::string startDirectory;
};

TEST_F(StandardFolders, AppIsTheExecutablesFolder) {
    EXPECT_EQ(File::decodePath("%APP%Spintop.png"), executableFolder() + "Spintop.png");
    EXPECT_EQ(File::decodePath("%RESOURCES%a.png"), executableFolder() + "Resources\\a.png");
    EXPECT_EQ(File::decodePath("img/a.png"), "img\\a.png");
}

TEST_F(StandardFolders, UserFoldersComeFromTheEnvironmentAndTheShellFolders) {
    EXPECT_EQ(File::decodePath("%USER_HOME%"), std::string(getenv("USERPROFILE")) + "\\");
    EXPECT_EQ(File::decodePath("%USER_SETTING%"), std::string(getenv("APPDATA")) + "\\Fovix\\");
    char documents[MAX_PATH] = "";
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents), S_OK);
    // The registry keeps the folder as %USERPROFILE%\...: it is expanded.
    const std::string root = File::decodePath("%USER_DOCUMENTS_ROOT%");
    EXPECT_EQ(root, std::string(documents) + "\\");
    EXPECT_EQ(root.find('%'), std::string::npos);
    EXPECT_EQ(File::decodePath("%USER_DOCUMENTS%f.png"), root + "Fovix\\f.png");
}

TEST_F(StandardFolders, TheExperimentNameExtendsBothUserFolders) {
    AppInfo::expname = "exp1";
    const std::string setting = File::decodePath("%USER_SETTING%");
    const std::string documents = File::decodePath("%USER_DOCUMENTS%");
    EXPECT_EQ(setting, std::string(getenv("APPDATA")) + "\\Fovix\\exp1\\");
    EXPECT_EQ(documents, File::decodePath("%USER_DOCUMENTS_ROOT%") + "Fovix\\exp1\\");
    AppInfo::appname = "Other";
    EXPECT_EQ(File::decodePath("%USER_DOCUMENTS%"), File::decodePath("%USER_DOCUMENTS_ROOT%") + "Other\\");
}

TEST_F(StandardFolders, StartUpLeavesTheCurrentDirectory) {
    EXPECT_EQ(currentDirectory(), startDirectory);
    EXPECT_EQ(File::getCurrentDirectory(), startDirectory);
}

TEST(StartUp, RunsOnceAndStartsNoListener) {
    ASSERT_NO_THROW(Fovix::initialize());
    EXPECT_TRUE(Fovix::is_initialized);
    ASSERT_NO_THROW(Fovix::initialize());
    EXPECT_TRUE(Fovix::is_initialized);
    EXPECT_FALSE(Input::runningInputListner);
}
