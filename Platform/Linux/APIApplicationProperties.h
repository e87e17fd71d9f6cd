#ifndef FOVIX_LINUX_API_APPLICATION_PROPERTIES_H
#define FOVIX_LINUX_API_APPLICATION_PROPERTIES_H

namespace Fovix {

// The application record: maps AppState thread priorities onto Linux scheduling
// of the calling thread (see AppState.h for the mapping).
class APIApplicationProperties {
public:
    static APIApplicationProperties startupinfo;

    // One scheduling setting per AppState::ThreadPriority, strongest first.
    struct SchedulingLevel {
        int policy;  // SCHED_FIFO, SCHED_OTHER or SCHED_IDLE
        int nice;    // nice value for SCHED_OTHER
    };
    static const SchedulingLevel priorityTable[5];

    void setThreadPriority(int priority);
    int getThreadPriority() const;
};

}  // namespace Fovix

#endif
