// However a program that took the display over ends, the display comes back as
// it was before its first take-over: the mode, the screen size, the gamma ramp,
// and the pointer; and the guardian that restored it ends too. Run on Xorg's
// dummy driver, whose CRTC has real modes (60 and 75 Hz) and a real gamma ramp.
#include <gtest/gtest.h>

#include <fovix.h>

#include "DisplayProbe.h"  // after gtest: X11 defines macros such as None
#include "DummyDisplay.h"
#include "TestSupport.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using FovixTest::DisplayProbe;
using FovixTest::identityRamp;
using FovixTest::mode_60;
using FovixTest::mode_75;
using FovixTest::powerRamp;

namespace {

std::string readAll(int fd) {
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The processes whose parent is `parent`, with their names (as `ps` shows them).
struct ProcessEntry {
    pid_t pid;
    std::string name;
};
std::vector<ProcessEntry> childrenOf(pid_t parent) {
    std::vector<ProcessEntry> children;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        const std::string stat = fileText(std::string("/proc/") + entry->d_name + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        char state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent)
            children.push_back(
                {std::atoi(entry->d_name), stat.substr(stat.find('(') + 1, close - stat.find('(') - 1)});
    }
    if (proc)
        closedir(proc);
    return children;
}

// Ended: gone, or a zombie nobody reaps.
bool processEnded(pid_t pid) {
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || stat[close + 2] == 'Z';
}

// The probe program, started in a process group of its own with its ending
// named, holding the display once it has said "held".
class HeldProgram {
public:
    explicit HeldProgram(const std::string& ending,
                         const std::string& program = FovixTest::testProgram("display_hold_probe")) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        const std::string variable = "FOVIX_PROBE=" + ending;
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            close(out[0]);
            close(err[0]);
            putenv(const_cast<char*>(variable.c_str()));
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(pid_, pid_);
        close(out[1]);
        close(err[1]);
        output_ = out[0];
        errors_ = err[0];
        std::string line;
        char c;
        while (line != "held\n" && read(output_, &c, 1) == 1)
            line += c;
        held_ = line == "held\n";
        for (const ProcessEntry& child : childrenOf(pid_))
            if (child.name != "probe-child")
                guardians_.push_back(child.pid);
    }
    ~HeldProgram() {
        if (pid_ > 0) {
            kill(-pid_, SIGKILL);  // the program, and a child it forked
            if (!ended_)
                waitpid(pid_, nullptr, 0);
        }
        close(output_);
        close(errors_);
    }

    bool held() const { return held_; }
    pid_t pid() const { return pid_; }
    // The guardians it started (its children other than the one it forked).
    const std::vector<pid_t>& guardians() const { return guardians_; }

    // True while the program runs (it is not reaped).
    bool running() const {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

    // Waits for the end; the status as waitpid gives it. Standard error and the
    // rest of standard output are read to their ends.
    int wait() {
        errorText_ = readAll(errors_);
        outputText_ = readAll(output_);
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
        return status;
    }
    const std::string& errorText() const { return errorText_; }
    const std::string& outputText() const { return outputText_; }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    int errors_ = -1;
    bool held_ = false;
    bool ended_ = false;
    std::vector<pid_t> guardians_;
    std::string errorText_;
    std::string outputText_;
};

// Standard error less the lines that say the server's vblank clock runs at
// another rate than the mode's (Xorg's dummy driver ticks at 60 Hz in the
// probe's 75 Hz mode).
std::string withoutRateLine(const std::string& errors) {
    const std::string start = "Fovix: the X server's vblank clock runs at ";
    std::string rest = errors;
    for (std::size_t at; (at = rest.find(start)) != std::string::npos;)
        rest = rest.substr(0, at) + rest.substr(rest.find('\n', at) + 1);
    return rest;
}

// True once `condition` holds, checked every 10 ms for at most `limit`.
bool becomesTrue(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool restored(const DisplayProbe& probe) {
    return probe.crtcRefreshRate() == mode_60 && probe.gammaRamp(0) == identityRamp() &&
           probe.gammaRamp(1) == identityRamp() && probe.gammaRamp(2) == identityRamp();
}

struct Ending {
    const char* name;
    std::function<void(HeldProgram&, DisplayProbe&)> end;
    int exitStatus;           // -1: killed by SIGKILL
    const char* errors;       // what the program says on standard error
    bool restoredAtExit;      // restored before the program's end is reported
    const char* output = "";  // what it says on standard output after "held"
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

void signal(HeldProgram& program, int number) { kill(program.pid(), number); }

// As `timeout` and `kill -TERM -- -PGID` do.
void signalGroup(HeldProgram& program, int number) { kill(-program.pid(), number); }

// As `pkill name` does, among this test's processes: the program and whatever it started.
void signalByName(HeldProgram& program, int number) {
    const std::string name = std::string("display_hold_probe").substr(0, 15);  // the kernel keeps 15 characters
    std::vector<ProcessEntry> ours = childrenOf(getpid());
    for (const ProcessEntry& child : childrenOf(program.pid()))
        ours.push_back(child);
    for (const ProcessEntry& process : ours)
        if (process.name == name)
            kill(process.pid, number);
}

// Closes the program's X connection from the server's side, as xkill does.
void killClient(HeldProgram&, DisplayProbe& probe) {
    const auto windows = probe.fullScreenWindows();
    ASSERT_FALSE(windows.empty());
    XKillClient(probe.x(), windows[0]);
    XSync(probe.x(), False);
}

// A monitor that takes seconds to change its mode, played by a server grab:
// the program waits for the restore instead of ending before it.
void slowRestore(HeldProgram& program, DisplayProbe& probe) {
    XGrabServer(probe.x());
    XSync(probe.x(), False);
    signal(program, SIGTERM);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_TRUE(program.running());
    XUngrabServer(probe.x());
    XSync(probe.x(), False);
}

// The guardian is gone when the program gives back: no SIGPIPE, the program ends normally.
void releaseWithoutGuardian(HeldProgram& program, DisplayProbe&) {
    ASSERT_EQ(program.guardians().size(), 1u);
    kill(program.guardians()[0], SIGKILL);
    ASSERT_TRUE(becomesTrue([&] { return processEnded(program.guardians()[0]); }, std::chrono::seconds(2)));
    signal(program, SIGUSR1);
}

const char* const lost_line = "Fovix: the connection to the X server was lost.\n";

class DisplayRestore : public ::testing::TestWithParam<Ending> {};

TEST_P(DisplayRestore, PutsModeGammaAndPointerBack) {
    const Ending& ending = GetParam();
    DisplayProbe probe;
    ASSERT_DOUBLE_EQ(probe.crtcRefreshRate(), mode_60);
    ASSERT_EQ(probe.gammaRamp(0), identityRamp());

    HeldProgram program(ending.name);
    ASSERT_TRUE(program.held());
    if (std::string(ending.name) != "exit") {
        EXPECT_DOUBLE_EQ(probe.crtcRefreshRate(), mode_75);
        EXPECT_EQ(probe.gammaRamp(1), powerRamp(2.2));
        probe.movePointer(512, 384);
        EXPECT_TRUE(probe.pointerHidden());
    }

    ending.end(program, probe);
    // Checked before the program's output ends: a guardian holds standard error.
    if (!ending.restoredAtExit) {
        EXPECT_TRUE(becomesTrue([&] { return restored(probe); }, std::chrono::milliseconds(1000)));
    }
    const int status = program.wait();
    if (ending.exitStatus < 0) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    } else {
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), ending.exitStatus);
    }
    EXPECT_EQ(withoutRateLine(program.errorText()), ending.errors);
    EXPECT_EQ(program.outputText(), ending.output);

    if (ending.restoredAtExit) {
        EXPECT_TRUE(restored(probe));
    }
    EXPECT_TRUE(becomesTrue([&] { return probe.fullScreenWindows().empty(); }, std::chrono::milliseconds(1000)));
    probe.movePointer(500, 300);
    EXPECT_FALSE(probe.pointerHidden());

    // The guardians end, and nothing changes the display after them.
    for (pid_t guardian : program.guardians())
        EXPECT_TRUE(becomesTrue([&] { return processEnded(guardian); }, std::chrono::milliseconds(2000)));
    EXPECT_TRUE(restored(probe));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, DisplayRestore,
    ::testing::Values(
        Ending{"SIGKILL", [](HeldProgram& p, DisplayProbe&) { signal(p, SIGKILL); }, -1, "", false},
        Ending{"SIGINT", [](HeldProgram& p, DisplayProbe&) { signal(p, SIGINT); }, 1, "", true},
        Ending{"SIGTERM", [](HeldProgram& p, DisplayProbe&) { signal(p, SIGTERM); }, 1, "", true},
        Ending{"SIGHUP", [](HeldProgram& p, DisplayProbe&) { signal(p, SIGHUP); }, 1, "", true},
        Ending{"groupSIGTERM", [](HeldProgram& p, DisplayProbe&) { signalGroup(p, SIGTERM); }, 1, "", true},
        Ending{"groupSIGKILL", [](HeldProgram& p, DisplayProbe&) { signalGroup(p, SIGKILL); }, -1, "", false},
        Ending{"byName", [](HeldProgram& p, DisplayProbe&) { signalByName(p, SIGTERM); }, 1, "", true},
        Ending{"lostConnection", killClient, 1, lost_line, true},
        Ending{"exit", [](HeldProgram&, DisplayProbe&) {}, 3, "", false},
        Ending{"forkedChild", [](HeldProgram& p, DisplayProbe&) { signal(p, SIGKILL); }, -1, "", false},
        Ending{"slowRestore", slowRestore, 1, "", true},
        Ending{"release", releaseWithoutGuardian, 0, "", true, "released\n"},
        Ending{"twoCanvases", [](HeldProgram& p, DisplayProbe&) { signal(p, SIGKILL); }, -1, "", false},
        Ending{"twoCanvasesSIGTERM", [](HeldProgram& p, DisplayProbe&) { signal(p, SIGTERM); }, 1, "", true}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// A display smaller than the mode the program takes: the screen grows for the
// program, and the guardian shrinks it back after the smaller mode.
TEST(DisplayRestoreScreen, PutsASmallerScreenBackAfterSIGKILL) {
    DisplayProbe probe;
    FovixTest::TemporaryMode smaller(probe, 800, 600, 60);
    ASSERT_EQ(probe.screenWidth(), 800);
    HeldProgram program("SIGKILL");
    ASSERT_TRUE(program.held());
    EXPECT_EQ(probe.crtcWidth(), 1024);
    EXPECT_EQ(probe.screenWidth(), 1024);
    signal(program, SIGKILL);
    program.wait();
    EXPECT_TRUE(becomesTrue([&] { return probe.crtcWidth() == 800 && probe.screenWidth() == 800; },
                            std::chrono::milliseconds(1000)));
    EXPECT_EQ(probe.gammaRamp(0), identityRamp());
}

// Without a guardian (one beside the program that cannot start, or one killed
// while the program runs) the ending signals still put the display back, from
// the program itself, and end it with status 1.
class RestoreWithoutGuardian : public ::testing::TestWithParam<std::pair<int, bool>> {};

TEST_P(RestoreWithoutGuardian, PutsModeAndGammaBackAndExitsWithStatusOne) {
    const int number = GetParam().first;
    const bool killed = GetParam().second;
    DisplayProbe probe;
    ASSERT_TRUE(restored(probe));
    FovixTest::TemporaryFolder folder;
    std::string program = FovixTest::testProgram("display_hold_probe");
    std::string errors;
    if (!killed) {
        program = folder.path() + "/display_hold_probe";
        const std::string guardian = folder.path() + "/fovix-display-guardian";
        std::filesystem::copy_file(FovixTest::testProgram("display_hold_probe"), program);
        std::ofstream(guardian) << "#!/bin/sh\nexit 1\n";
        std::filesystem::permissions(guardian, std::filesystem::perms::owner_all);
        errors = "Fovix: the display guardian " + guardian +
                 " did not start; the display is not put back if the program is killed.\n";
    }
    HeldProgram held("SIGTERM", program);
    ASSERT_TRUE(held.held());
    EXPECT_EQ(held.guardians().size(), killed ? 1u : 0u);
    for (pid_t guardian : held.guardians()) {
        kill(guardian, SIGKILL);
        ASSERT_TRUE(becomesTrue([&] { return processEnded(guardian); }, std::chrono::seconds(2)));
    }
    EXPECT_DOUBLE_EQ(probe.crtcRefreshRate(), mode_75);
    EXPECT_EQ(probe.gammaRamp(1), powerRamp(2.2));
    kill(held.pid(), number);
    const int status = held.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(withoutRateLine(held.errorText()), errors);
    EXPECT_TRUE(restored(probe));
}

INSTANTIATE_TEST_SUITE_P(Signals, RestoreWithoutGuardian,
                         ::testing::Values(std::make_pair(SIGINT, false), std::make_pair(SIGTERM, false),
                                           std::make_pair(SIGHUP, false), std::make_pair(SIGTERM, true)),
                         [](const ::testing::TestParamInfo<std::pair<int, bool>>& info) {
                             const int n = info.param.first;
                             return std::string(n == SIGINT    ? "SIGINT"
                                                : n == SIGTERM ? "SIGTERM"
                                                               : "SIGHUP") +
                                    (info.param.second ? "GuardianKilled" : "NoGuardian");
                         });

// A second program cannot take over a display that a live Fovix program
// holds: each would give back the other's mode and gamma ramp. It is refused,
// naming the holder, and the display is left as the holder set it; once the
// holder has ended, the take-over succeeds.
TEST(TwoPrograms, TheSecondIsRefusedWhileTheFirstHoldsTheDisplay) {
    DisplayProbe probe;
    {
        HeldProgram first("SIGTERM");
        ASSERT_TRUE(first.held());
        FovixTest::expectException([] { Fovix::Canvas second(Fovix::Canvas::FULLSCREEN); },
                                   "Fovix::APICanvasProperties", "API ERROR",
                                   "The display is held by another Fovix program, display_hold_probe (process " +
                                       std::to_string(first.pid()) + "): end it before taking the display over.");
        EXPECT_DOUBLE_EQ(probe.crtcRefreshRate(), mode_75);
        EXPECT_EQ(probe.gammaRamp(1), powerRamp(2.2));
        kill(first.pid(), SIGTERM);
        first.wait();
    }
    EXPECT_TRUE(restored(probe));
    Fovix::Canvas second(Fovix::Canvas::FULLSCREEN);
    EXPECT_EQ(second.getWidth(), 1024);
}

// The guardian is a program of its own: the program's globals, built once,
// write their files once.
TEST(DisplayGuardian, RunsNoneOfTheProgramsCode) {
    FovixTest::TemporaryFolder folder;
    const std::string results = folder.path() + "/results.csv";
    const std::string log = folder.path() + "/starts.log";
    const auto run = FovixTest::runProgram(FovixTest::testProgram("display_globals_probe"), {},
                                           {"FOVIX_PROBE_RESULTS=" + results, "FOVIX_PROBE_LOG=" + log});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(fileText(results), "trial,response\n1,left\n");
    EXPECT_EQ(fileText(log), "started\n");
}

// A guardian that cannot start says so in one line; the program goes on,
// unguarded. The guardian beside the program comes first.
TEST(DisplayGuardian, ThatCannotStartSaysSoAndTheProgramGoesOn) {
    FovixTest::TemporaryFolder folder;
    const std::string program = folder.path() + "/display_globals_probe";
    const std::string guardian = folder.path() + "/fovix-display-guardian";
    std::filesystem::copy_file(FovixTest::testProgram("display_globals_probe"), program);
    std::ofstream(guardian) << "#!/bin/sh\nexit 1\n";
    std::filesystem::permissions(guardian, std::filesystem::perms::owner_all);
    const auto run = FovixTest::runProgram(program, {},
                                           {"FOVIX_PROBE_RESULTS=" + folder.path() + "/results.csv",
                                            "FOVIX_PROBE_LOG=" + folder.path() + "/starts.log"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errors, "Fovix: the display guardian " + guardian +
                              " did not start; the display is not put back if the program is killed.\n");
    EXPECT_EQ(fileText(folder.path() + "/results.csv"), "trial,response\n1,left\n");
}

}  // namespace
