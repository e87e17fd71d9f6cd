// However a program that took the display over ends, the display comes back as
// it was: the mode, the gamma ramp, and the pointer. Run on Xorg's dummy driver,
// whose CRTC has real modes (60 and 75 Hz) and a real gamma ramp.
#include <gtest/gtest.h>

#include "DisplayProbe.h"  // after gtest: X11 defines macros such as None
#include "DummyDisplay.h"
#include "TestSupport.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <ostream>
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

// The probe program, started with its ending named, holding the display once
// it has said "held".
class HeldProgram {
public:
    explicit HeldProgram(const std::string& ending) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        const std::string program = FovixTest::testProgram("display_hold_probe");
        const std::string variable = "FOVIX_PROBE=" + ending;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            close(out[0]);
            close(err[0]);
            putenv(const_cast<char*>(variable.c_str()));
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        output_ = out[0];
        errors_ = err[0];
        std::string line;
        char c;
        while (line != "held\n" && read(output_, &c, 1) == 1)
            line += c;
        held_ = line == "held\n";
    }
    ~HeldProgram() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(output_);
        close(errors_);
    }

    bool held() const { return held_; }
    pid_t pid() const { return pid_; }

    // Waits for the end; the status as waitpid gives it. Standard error is read to its end.
    int wait() {
        errorText_ = readAll(errors_);
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
        return status;
    }
    const std::string& errorText() const { return errorText_; }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    int errors_ = -1;
    bool held_ = false;
    bool ended_ = false;
    std::string errorText_;
};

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

struct Ending {
    const char* name;
    std::function<void(HeldProgram&, DisplayProbe&)> end;
    int exitStatus;      // -1: killed by SIGKILL
    const char* errors;  // what the program says on standard error
    bool restoredAtExit;  // restored before the program's end is reported
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

void signal(HeldProgram& program, int number) { kill(program.pid(), number); }

// Closes the program's X connection from the server's side, as xkill does.
void killClient(HeldProgram&, DisplayProbe& probe) {
    const auto windows = probe.fullScreenWindows();
    ASSERT_EQ(windows.size(), 1u);
    XKillClient(probe.x(), windows[0]);
    XSync(probe.x(), False);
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
    const int status = program.wait();
    if (ending.exitStatus < 0) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    } else {
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), ending.exitStatus);
    }
    EXPECT_EQ(program.errorText(), ending.errors);

    auto restored = [&] {
        return probe.crtcRefreshRate() == mode_60 && probe.gammaRamp(0) == identityRamp() &&
               probe.gammaRamp(1) == identityRamp() && probe.gammaRamp(2) == identityRamp();
    };
    if (ending.restoredAtExit)
        EXPECT_TRUE(restored());
    else
        EXPECT_TRUE(becomesTrue(restored, std::chrono::milliseconds(1000)));
    EXPECT_TRUE(becomesTrue([&] { return probe.fullScreenWindows().empty(); }, std::chrono::milliseconds(1000)));
    probe.movePointer(500, 300);
    EXPECT_FALSE(probe.pointerHidden());
}

INSTANTIATE_TEST_SUITE_P(Endings, DisplayRestore, ::testing::Values(
    Ending{"SIGKILL", [](HeldProgram& p, DisplayProbe&) { signal(p, SIGKILL); }, -1, "", false},
    Ending{"SIGINT", [](HeldProgram& p, DisplayProbe&) { signal(p, SIGINT); }, 1, "", true},
    Ending{"SIGTERM", [](HeldProgram& p, DisplayProbe&) { signal(p, SIGTERM); }, 1, "", true},
    Ending{"SIGHUP", [](HeldProgram& p, DisplayProbe&) { signal(p, SIGHUP); }, 1, "", true},
    Ending{"lostConnection", killClient, 1, lost_line, true},
    Ending{"exit", [](HeldProgram&, DisplayProbe&) {}, 3, "", false}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

} // namespace
