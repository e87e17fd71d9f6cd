#ifndef FOVIX_TEST_BUSY_LOOPS_H
#define FOVIX_TEST_BUSY_LOOPS_H

// Processes that keep a core each busy while they live, at normal priority
// (not the real-time level a timing test may have raised its thread to), as
// other programs on a shared machine would. They end with the object, or with
// the test should it die first.
//
//   {
//       FovixTest::BusyLoops busy(2);
//       ...  // measured beside two busy loops
//   }

#include <csignal>
#include <vector>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace FovixTest {

class BusyLoops {
public:
    explicit BusyLoops(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                sched_param normal{};
                sched_setscheduler(0, SCHED_OTHER, &normal);
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                pids.push_back(pid);
        }
    }
    ~BusyLoops() {
        for (pid_t pid : pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<pid_t> pids;
};

}  // namespace FovixTest

#endif
