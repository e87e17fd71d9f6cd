#ifndef FOVIX_API_INPUT_PROPERTIES_H
#define FOVIX_API_INPUT_PROPERTIES_H

#include <mutex>

namespace Fovix {

// The input platform of the Windows build. No listener thread: the state store
// changes only inside keyboard queries, each of which first handles at most
// one window message of the calling thread (processMessage) and then samples
// keyboard and pointer.
class APIInputProperties {
public:
    // Nothing to prepare.
    static void initialize();
    // There is no listener on Windows: false, nothing started.
    static bool startListener();
    static void stopListener();
    static bool listening();

    // One step of the message pump, run at the start of every keyboard query:
    // removes at most one message from the calling thread's queue and handles
    // it, then takes one keyboard and one mouse sample.
    //   WM_DESTROY, WM_CLOSE, WM_QUIT  end the program with status 1 (APIApplicationProperties::endAfterClose)
    //   WM_SYSKEYDOWN of F4 (Alt+F4)   posts a quit message
    //   other WM_SYSKEYDOWN, WM_KEYDOWN, WM_KEYUP  nothing more
    //   button messages                set the mouse button flags
    //   anything else                  TranslateMessage, DispatchMessageA
    static void processMessage();

    // Everything runs on the program's thread; the lock is uncontended and
    // kept so that the platform-independent code reads the store the same way
    // on every build.
    static std::mutex storeLock;
};

} // namespace Fovix

#endif
