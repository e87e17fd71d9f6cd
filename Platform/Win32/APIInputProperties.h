#ifndef FOVIX_WIN32_API_INPUT_PROPERTIES_H
#define FOVIX_WIN32_API_INPUT_PROPERTIES_H

#include <mutex>

namespace Fovix {

// The input platform of the Windows build. No listener thread: the state store
// changes only inside keyboard queries, each of which first handles at most
// one window message of the calling thread (processMessage) and then samples
// keyboard and pointer. Keys come as Raw Input (WM_INPUT) to a message-only
// window of the input platform, registered with RIDEV_INPUTSINK, so they
// reach the program whichever window has the focus; where Raw Input is not
// available, the sample reads GetKeyboardState instead, which follows only
// the key messages of the program's own windows.
class APIInputProperties {
public:
    // Registers for Raw Input from the keyboard (once).
    static void initialize();
    // There is no listener on Windows: false, nothing started.
    static bool startListener();
    static void stopListener();
    static bool listening();

    // One step of the message pump, run at the start of every keyboard query:
    // removes at most one message from the calling thread's queue and handles
    // it, then takes one keyboard and one mouse sample. Answers whether a
    // message was handled.
    //   WM_DESTROY, WM_CLOSE, WM_QUIT  end the program with status 1 (APIApplicationProperties::endAfterClose)
    //   WM_SYSKEYDOWN of F4 (Alt+F4)   posts a quit message
    //   other WM_SYSKEYDOWN, WM_KEYDOWN, WM_KEYUP  nothing more
    //   button messages                set the mouse button flags
    //   WM_INPUT from the keyboard     the key state follows it, then dispatched
    //   anything else                  TranslateMessage, DispatchMessageA
    // Every key and button change is stamped on the Clock now (when the pump
    // sees it), with the message's time.
    static bool processMessage();
    // Steps of the pump until no message waits (at most 1,000, so that a flood
    // cannot hold the program): what came before the call counts before it.
    static void processMessages();

    // Everything runs on the program's thread; the lock is uncontended and
    // kept so that the platform-independent code reads the store the same way
    // on every build.
    static std::mutex storeLock;
};

}  // namespace Fovix

#endif
