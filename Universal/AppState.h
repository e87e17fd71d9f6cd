#ifndef FOVIX_APPSTATE_H
#define FOVIX_APPSTATE_H

namespace Fovix {

class APIApplicationProperties;

// The scheduling level of the calling thread (meant for the main thread).
//
// Linux mapping, strongest first:
//   HIGH    real-time SCHED_FIFO (lowest real-time priority) where the process may
//           use it, otherwise SCHED_OTHER at the strongest nice level it may use
//           (at most -10)
//   NORMAL  SCHED_OTHER, nice 0 (or the nearest level the process may use)
//   LOW     SCHED_OTHER, nice 10
//   IDLE    SCHED_OTHER, nice 19
//   LOWEST  SCHED_IDLE (runs only when the core is otherwise idle; never suspended)
// getThreadPriority() reads back the level actually in force: a real-time policy
// or a negative nice is HIGH, nice 0 NORMAL, nice 1..10 LOW, above 10 IDLE,
// SCHED_IDLE LOWEST. Nothing here throws; a refused change leaves the old level.
//
// Windows mapping: each level sets the whole process's priority class as well as
// the calling thread's level:
//   HIGH    HIGH_PRIORITY_CLASS,         THREAD_PRIORITY_HIGHEST
//   NORMAL  NORMAL_PRIORITY_CLASS,       THREAD_PRIORITY_NORMAL
//   LOW     BELOW_NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_BELOW_NORMAL
//   IDLE    IDLE_PRIORITY_CLASS,         THREAD_PRIORITY_LOWEST
//   LOWEST  IDLE_PRIORITY_CLASS,         THREAD_PRIORITY_IDLE
// getThreadPriority() reads the thread's level back: above normal is HIGH.
class AppState {
public:
    enum ThreadPriority { HIGH = 0, NORMAL = 1, LOW = 2, IDLE = 3, LOWEST = 4 };

    // Binds to the application record and sets NORMAL.
    static void initialize();
    static void setThreadPriority(ThreadPriority p);
    static ThreadPriority getThreadPriority();

private:
    static APIApplicationProperties* api_;
};

}  // namespace Fovix

#endif
