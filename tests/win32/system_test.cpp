// The Windows platform layer without a canvas: the performance counter, thread
// priorities, the standard folders and the framework's start-up.
#include "APIApplicationProperties.h"
#include "PerformanceCounter.h"

#include <AppState.h>
#include <Clock.h>
#include <File.h>
#include <Framework.h>
#include <Image.h>
#include <Input.h>

#include <gtest/gtest.h>

#include <shellapi.h>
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

// Returns the folder with its trailing backslash, e.g. "C:\tests\system_test.exe" gives
// "C:\tests\"; with no backslash at all, npos + 1 wraps to 0 and the result is "".
std::string executableFolder() {
    char name[2048] = "";
    GetModuleFileNameA(nullptr, name, sizeof name);
    const std::string path = name;
    return path.substr(0, path.find_last_of('\\') + 1);
}

}  // namespace

TEST(Clock, TicksAreCountsOfThePerformanceCounter) {
    ASSERT_NO_THROW(Clock::initialize());
    // Integer division, so a frequency of 10,000,000 gives 10,000 counts per millisecond and
    // 70,000 counts should read back as exactly 7 ms.
    const long long perMillisecond = countsPerSecond() / 1000;
    ASSERT_GT(perMillisecond, 0);
    EXPECT_DOUBLE_EQ(Clock(static_cast<unsigned long long>(perMillisecond) * 7).at_msec(), 7.0);
    EXPECT_DOUBLE_EQ(Clock(0).at_msec(), 0.0);

    // A default-constructed Clock is read between two raw counter samples, so its ticks must lie
    // between them; this shows that ticks are the counter's own values, not values rescaled.
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    const Clock taken;
    QueryPerformanceCounter(&after);
    EXPECT_GE(taken.ticks, static_cast<unsigned long long>(before.QuadPart));
    EXPECT_LE(taken.ticks, static_cast<unsigned long long>(after.QuadPart));
}

// The counter's frequency is used whole, also where it is no multiple of 1000.
TEST(Clock, CountsBecomeMillisecondsAtTheFullFrequency) {
    // 3,579,545 is not a multiple of 1000, so truncating the frequency to counts per millisecond
    // (3579) would drift; 60 s of counts must give exactly 60000 ms.
    const long long acpi = 3579545;  // the ACPI power-management timer
    EXPECT_DOUBLE_EQ(countsToMilliseconds(acpi * 60, acpi), 60000.0);
    // acpi / 2 is truncated to 1,789,772 counts, a little under half a second, so the expected
    // value is just below 500 ms.
    EXPECT_DOUBLE_EQ(countsToMilliseconds(acpi / 2, acpi), 1000.0 * (acpi / 2) / acpi);
    EXPECT_DOUBLE_EQ(countsToMilliseconds(-acpi, acpi), -1000.0);
    EXPECT_EQ(countsToWholeMilliseconds(acpi * 60, acpi), 60000);
    // One count short of 60 s must not round up: whole milliseconds truncate.
    EXPECT_EQ(countsToWholeMilliseconds(acpi * 60 - 1, acpi), 59999);
    // A year of counts (about 1.13e14) must still convert exactly to the millisecond.
    EXPECT_EQ(countsToWholeMilliseconds(acpi * 3600 * 24 * 365, acpi), 1000LL * 3600 * 24 * 365);
    // 70,009,999 counts at 10 MHz is 7.0009999 s, which truncates to 7000 ms.
    EXPECT_EQ(countsToWholeMilliseconds(10000000LL * 7 + 9999, 10000000), 7000);
}

TEST(Clock, AClockMeasuresASleep) {
    Clock::initialize();
    const Clock start;
    Sleep(50);
    const double elapsed = (Clock() - start).at_msec();
    // The lower bound sits 5 ms under the sleep to allow for timer granularity; the upper bound
    // only catches a wildly wrong scale.
    EXPECT_GE(elapsed, 45.0);
    EXPECT_LT(elapsed, 2000.0);
    const int before = Gettime_ms();
    Sleep(20);
    EXPECT_GE(Gettime_ms() - before, 15);
}

// One row per AppState level: the process priority class and the thread level that
// setThreadPriority must produce.
struct PriorityCase {
    AppState::ThreadPriority priority;
    DWORD processClass;
    int threadLevel;
};

class ThreadPriority : public ::testing::TestWithParam<PriorityCase> {
protected:
    void SetUp() override { AppState::initialize(); }
    // Restores NORMAL after each case so that later tests, such as StartsNormal, see the normal
    // priority class.
    void TearDown() override { AppState::setThreadPriority(AppState::NORMAL); }
};

TEST_P(ThreadPriority, SetsProcessClassAndThreadLevelAndReadsBack) {
    const PriorityCase c = GetParam();
    AppState::setThreadPriority(c.priority);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), c.processClass);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), c.threadLevel);
    EXPECT_EQ(AppState::getThreadPriority(), c.priority);
}

// IDLE and LOWEST share IDLE_PRIORITY_CLASS and differ only in thread level, so getThreadPriority
// must read the thread level to tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Windows, ThreadPriority,
    ::testing::Values(PriorityCase{AppState::HIGH, HIGH_PRIORITY_CLASS, THREAD_PRIORITY_HIGHEST},
                      PriorityCase{AppState::NORMAL, NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL},
                      PriorityCase{AppState::LOW, BELOW_NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_BELOW_NORMAL},
                      PriorityCase{AppState::IDLE, IDLE_PRIORITY_CLASS, THREAD_PRIORITY_LOWEST},
                      PriorityCase{AppState::LOWEST, IDLE_PRIORITY_CLASS, THREAD_PRIORITY_IDLE}));

TEST(ThreadPriority, StartsNormal) {
    // Checked before AppState::initialize, so it depends on the fixture's TearDown having put the
    // class back to normal.
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    AppState::initialize();
    EXPECT_EQ(AppState::getThreadPriority(), AppState::NORMAL);
    EXPECT_STREQ(APIApplicationProperties::startupinfo.windowClassName, "FovixWindow");
}

class StandardFolders : public ::testing::Test {
protected:
    // The directory is recorded before File::initialize, so tests can check that start-up did not
    // move it; appname and expname are reset because tests change them.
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
    // %APP% and %RESOURCES% expand under the executable's folder, and forward slashes become
    // backslashes.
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
    // A changed appname shows up in the next decodePath without calling File::initialize again.
    AppInfo::appname = "Other";
    EXPECT_EQ(File::decodePath("%USER_DOCUMENTS%"), File::decodePath("%USER_DOCUMENTS_ROOT%") + "Other\\");
}

struct DrivePathCase {
    const char* given;
    const char* decoded;
};

// Inherits StandardFolders' SetUp, so each drive path is decoded after File::initialize.
class DrivePaths : public StandardFolders, public ::testing::WithParamInterface<DrivePathCase> {};

TEST_P(DrivePaths, KeepTheDriveLettersColon) { EXPECT_EQ(File::decodePath(GetParam().given), GetParam().decoded); }

// A colon survives only as the second character after a leading letter; any other colon is
// dropped, as is '?', so "1:" and a colon in the middle lose it.
INSTANTIATE_TEST_SUITE_P(Windows, DrivePaths,
                         ::testing::Values(DrivePathCase{"C:\\data\\abs.png", "C:\\data\\abs.png"},
                                           DrivePathCase{"d:/data/abs.png", "d:\\data\\abs.png"},
                                           DrivePathCase{"C:abs.png", "C:abs.png"},
                                           DrivePathCase{"C:\\a:b?.png", "C:\\ab.png"},
                                           DrivePathCase{"1:\\abs.png", "1\\abs.png"},
                                           DrivePathCase{"data\\C:abs.png", "data\\Cabs.png"},
                                           DrivePathCase{":C:abs.png", "Cabs.png"}));

TEST_F(StandardFolders, AnImageIsSavedAtADrivePath) {
    char temporary[MAX_PATH] = "";
    GetTempPathA(sizeof temporary, temporary);
    const std::string path = std::string(temporary) + "fovix-abs.png";
    // Asserts that the temporary path starts with a drive letter, so the save really goes through
    // a drive path.
    ASSERT_EQ(path.substr(1, 2), ":\\");
    DeleteFileA(path.c_str());
    Image image;
    image.set(3, 2, Image::RGB, Image::UBYTE);
    ASSERT_NO_THROW(image.save(path));
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(path.c_str());
}

namespace {

// The current user's registry replaced, for this process, by an empty key, in
// which the test may put what it wants.
class StandInUserRegistry {
public:
    // Creates the key under the real current-user hive, then redirects HKEY_CURRENT_USER for this
    // process to it.
    StandInUserRegistry() {
        RegCreateKeyExA(HKEY_CURRENT_USER, key_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegOverridePredefKey(HKEY_CURRENT_USER, key);
    }
    ~StandInUserRegistry() {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(key);
        RegDeleteTreeA(HKEY_CURRENT_USER, key_path);
    }
    StandInUserRegistry(const StandInUserRegistry&) = delete;
    StandInUserRegistry& operator=(const StandInUserRegistry&) = delete;

    void setDocuments(const std::string& folder) {
        HKEY folders = nullptr;
        RegCreateKeyExA(key, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &folders, nullptr);
        // The size includes the terminating zero, as REG_SZ values are stored with it.
        RegSetValueExA(folders, "Personal", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>(folder.size() + 1));
        RegCloseKey(folders);
    }

private:
    static constexpr const char* key_path = "Software\\FovixTestStandIn";
    HKEY key = nullptr;
};

void removeTree(const std::string& folder) {
    // SHFileOperation expects pFrom to be a list ended by two zeros: the zero appended here plus
    // the one c_str supplies.
    std::string from = folder + '\0';  // a list of one, ended by a second 0
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    // No confirmation or progress dialog; a folder that is already gone is ignored, since the
    // result is not checked.
    operation.fFlags = FOF_NO_UI;
    SHFileOperationA(&operation);
}

}  // namespace

// The documented example works on a profile whose Documents folder does not exist yet.
TEST_F(StandardFolders, TheDocumentsFolderChainIsMadeAtStartUp) {
    char temporary[MAX_PATH] = "";
    GetTempPathA(sizeof temporary, temporary);
    const std::string profile = std::string(temporary) + "fovix-fresh-profile";
    // Removes any leftover so the Documents folder does not exist when start-up runs.
    removeTree(profile);
    {
        StandInUserRegistry registry;
        registry.setDocuments(profile + "\\Documents");
        File::initialize();
    }
    EXPECT_EQ(File::decodePath("%USER_DOCUMENTS%"), profile + "\\Documents\\Fovix\\");
    const DWORD attributes = GetFileAttributesA((profile + "\\Documents\\Fovix").c_str());
    // Start-up must have made the whole chain, profile\Documents\Fovix, not just the last folder.
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    Image image;
    image.set(3, 2, Image::RGB, Image::UBYTE);
    EXPECT_NO_THROW(image.save("%USER_DOCUMENTS%shot%TIME_.png"));
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((profile + "\\Documents\\Fovix\\shot*.png").c_str(), &found);
    EXPECT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_EQ(currentDirectory(), startDirectory);
    removeTree(profile);
    // Initializes again so later tests decode against the real Documents folder rather than the
    // deleted one.
    File::initialize();
}

// Without the shell-folder values the shell's own Documents folder serves.
TEST_F(StandardFolders, WithoutTheShellFolderKeyTheKnownFolderServes) {
    std::string root;
    {
        StandInUserRegistry registry;
        ASSERT_NO_THROW(File::initialize());
        root = File::decodePath("%USER_DOCUMENTS_ROOT%");
    }
    File::initialize();
    char documents[MAX_PATH] = "";
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents), S_OK);
    EXPECT_EQ(root, std::string(documents) + "\\");
}

TEST_F(StandardFolders, StartUpLeavesTheCurrentDirectory) {
    EXPECT_EQ(currentDirectory(), startDirectory);
    EXPECT_EQ(File::getCurrentDirectory(), startDirectory);
}

TEST(StartUp, RunsOnceAndStartsNoListener) {
    ASSERT_NO_THROW(Fovix::initialize());
    EXPECT_TRUE(Fovix::is_initialized);
    // A second call must neither throw nor undo the first; the listener flag shows that start-up
    // alone does not start input listening.
    ASSERT_NO_THROW(Fovix::initialize());
    EXPECT_TRUE(Fovix::is_initialized);
    EXPECT_FALSE(Input::runningInputListner);
}
