#include "APIApplicationProperties.h"

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Fovix {

APIApplicationProperties APIApplicationProperties::startupinfo;

const APIApplicationProperties::SchedulingLevel APIApplicationProperties::priorityTable[5] = {
    {SCHED_FIFO, -10},  // HIGH (nice used when real-time scheduling is refused)
    {SCHED_OTHER, 0},   // NORMAL
    {SCHED_OTHER, 10},  // LOW
    {SCHED_OTHER, 19},  // IDLE
    {SCHED_IDLE, 19},   // LOWEST
};

namespace {

// On Linux a nice value set for a thread id applies to that thread alone.
id_t currentThreadId() { return static_cast<id_t>(syscall(SYS_gettid)); }

bool setPolicy(int policy) {
    sched_param param{};
    param.sched_priority = policy == SCHED_FIFO ? sched_get_priority_min(SCHED_FIFO) : 0;
    return pthread_setschedparam(pthread_self(), policy, &param) == 0;
}

bool setNice(int nice) { return setpriority(PRIO_PROCESS, currentThreadId(), nice) == 0; }

// Sets the nice value closest to `wanted` that the process may use, searching
// from `wanted` towards `weakest` (the kernel refuses a stronger level than the
// resource limit allows).
void setNearestNice(int wanted, int weakest) {
    const int step = wanted <= weakest ? 1 : -1;
    for (int nice = wanted;; nice += step) {
        if (setNice(nice) || nice == weakest)
            return;
    }
}

}  // namespace

void APIApplicationProperties::setThreadPriority(int priority) {
    if (priority < 0 || priority > 4)
        return;
    const SchedulingLevel& level = priorityTable[priority];
    if (level.policy == SCHED_FIFO) {
        if (setPolicy(SCHED_FIFO))
            return;
        if (setPolicy(SCHED_OTHER))
            setNearestNice(level.nice, 0);
        return;
    }
    if (level.policy == SCHED_IDLE) {
        setPolicy(SCHED_IDLE);
        return;
    }
    if (setPolicy(SCHED_OTHER))
        setNearestNice(level.nice, 19);
}

int APIApplicationProperties::getThreadPriority() const {
    int policy = SCHED_OTHER;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    if (policy == SCHED_FIFO || policy == SCHED_RR)
        return 0;
    if (policy == SCHED_IDLE)
        return 4;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, currentThreadId());
    if (nice < 0)
        return 0;
    if (nice == 0)
        return 1;
    return nice <= 10 ? 2 : 3;
}

}  // namespace Fovix
