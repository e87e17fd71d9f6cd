// Whole programs with a running input listener: every way of ending one is
// clean (no abort from a thread left running), and losing the X server under
// the listener ends the program with one line and status 1, whatever it does.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using FovixTest::runProgram;
using FovixTest::testProgram;

namespace {

// The case name goes first in the environment, and the caller's variables are added after it. The
// default time-out is 30 s.
FovixTest::ProcessResult probe(const std::string& which, const std::vector<std::string>& env = {},
                               double timeoutSeconds = 30) {
    std::vector<std::string> all{"FOVIX_PROBE_CASE=" + which};
    all.insert(all.end(), env.begin(), env.end());
    return runProgram(testProgram("input_probe"), {}, all, timeoutSeconds);
}

// One way of ending the probe: its case name, its whole expected standard output, and its exit
// status.
struct Ending {
    const char* probe;
    const char* output;
    int exitStatus;
};

class ProgramEnd : public ::testing::TestWithParam<Ending> {};

// A thread still running at exit would abort the program. So the test requires no signal, the
// exact status and output, and nothing at all on standard error.
TEST_P(ProgramEnd, StopsTheListenerCleanly) {
    const auto result = probe(GetParam().probe);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
    EXPECT_EQ(result.output, GetParam().output);
    EXPECT_EQ(result.errors, "");
}

// The "exit" case ends with status 3 while the listener runs. The "throw" case ends with status 1
// and prints one line naming the exception.
INSTANTIATE_TEST_SUITE_P(
    Endings, ProgramEnd,
    ::testing::Values(
        Ending{"state", "started listener 1 allReleased 1 escape 0\n", 0},
        Ending{"restart",
               "stopped listener 0 allReleased 1 escape 0\nrestarted listener 1 allReleased 1 escape 0\n", 0},
        Ending{"exit", "exiting listener 1 allReleased 1 escape 0\n", 3},
        Ending{"throw", "Fovix::Input [API ERROR] thrown while the listener runs.\n", 1}));

// An X server of this test's own, which the probe kills.
class OwnServer {
public:
    // The child puts the pipe's write end on fd 3. With -displayfd 3, Xvfb writes its display
    // number there. If the pipe cannot be made, or nothing is read, display_ stays empty, and the
    // test checks for that before going on.
    OwnServer() {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(ready[1], 3);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "640x480x24",
                   static_cast<char*>(nullptr));
            // This is reached only if exec fails. The child's exit closes its copies of the write
            // end, so the parent's read returns 0.
            _exit(127);
        }
        // The parent closes its own write end first. Otherwise read would never see end-of-file if
        // the child died without writing.
        close(ready[1]);
        char number[16] = {};
        const ssize_t got = read(ready[0], number, sizeof number - 1);
        close(ready[0]);
        if (got > 0)
            display_ = ":" + std::to_string(std::stoi(number));
    }
    // The probe may already have killed the server. Either way the child is killed if still alive,
    // then reaped.
    ~OwnServer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

class ProgramLosingTheServer : public ::testing::TestWithParam<const char*> {};

// The probe gets the server's display and its pid, so it can kill that server. The 10 s time-out
// catches a program that hangs instead of ending.
TEST_P(ProgramLosingTheServer, EndsWithOneLineAndStatus1) {
    OwnServer server;
    ASSERT_FALSE(server.display().empty());
    const auto result = probe(
        GetParam(), {"DISPLAY=" + server.display(), "FOVIX_PROBE_SERVER_PID=" + std::to_string(server.pid())}, 10);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output, "waiting\n");
    EXPECT_EQ(result.errors, "Fovix: the connection to the X server was lost.\n");
}

// Names the cases after what the program is doing: "lose-server" becomes "sleeping", and the other
// two drop the 12-character "lose-server-" prefix, so "lose-server-waiting" becomes "waiting".
INSTANTIATE_TEST_SUITE_P(While, ProgramLosingTheServer,
                         ::testing::Values("lose-server", "lose-server-waiting", "lose-server-polling"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string name = info.param;
                             return name == "lose-server" ? std::string("sleeping") : name.substr(12);
                         });

}  // namespace
