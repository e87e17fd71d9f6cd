#ifndef FOVIX_WIN32_API_APPLICATION_PROPERTIES_H
#define FOVIX_WIN32_API_APPLICATION_PROPERTIES_H

#include "Win32.h"

namespace Fovix {

// The application record of the Windows build: the four values WinMain
// received, the canvas window's class name and procedure, and the mapping of
// AppState thread priorities.
//
// A priority sets the process's priority class from priorityTable and the
// calling thread's level from threadPriorityTable:
//   HIGH    HIGH_PRIORITY_CLASS,         THREAD_PRIORITY_HIGHEST
//   NORMAL  NORMAL_PRIORITY_CLASS,       THREAD_PRIORITY_NORMAL
//   LOW     BELOW_NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_BELOW_NORMAL
//   IDLE    IDLE_PRIORITY_CLASS,         THREAD_PRIORITY_LOWEST
//   LOWEST  IDLE_PRIORITY_CLASS,         THREAD_PRIORITY_IDLE
// getThreadPriority() reads the calling thread's level back: above normal is
// HIGH, normal NORMAL, below normal LOW, lowest IDLE, idle LOWEST.
class APIApplicationProperties {
public:
    // Built at program load; WinMain replaces it with the values it received.
    static APIApplicationProperties startupinfo;

    // At program load: this module's instance, shown normally. Sets the
    // process to NORMAL_PRIORITY_CLASS.
    APIApplicationProperties();
    APIApplicationProperties(HINSTANCE hInstance, HINSTANCE hPrevInstance, char* commandLine, int showCommand);

    void setThreadPriority(int priority);
    int getThreadPriority() const;

    // The canvas window's procedure: WM_DESTROY and WM_CLOSE post a quit
    // message, except while the canvas gives its own window back (see
    // markGivenBack); when another program is activated, the window takes the
    // front back (bringToFront) at the next message handled; everything else
    // goes to DefWindowProcA.
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Marks a canvas window that is being destroyed by its canvas, so that its
    // WM_DESTROY posts no quit message (which would end the program at the
    // next keyboard query, or close the next message box at once).
    static void markGivenBack(HWND window);
    // Shows the window (restored if it was minimised or hidden), top-most, and
    // asks for the foreground.
    static void bringToFront(HWND window);

    // What the message pump does with WM_CLOSE, WM_DESTROY and WM_QUIT: the
    // program ends with status 1, and the display comes back first. While
    // WinMain runs fovix_main on this thread (entryThread) and no exception is
    // in flight, this throws WindowClosed, so that the program's objects are
    // destroyed and its files flushed on the way out, and WinMain returns 1;
    // a quit message is posted again, so that a program that catches
    // everything meets the close at its next keyboard query. Otherwise it
    // gives the canvases back and ends by exit(1).
    //
    //   case WM_CLOSE:
    //       APIApplicationProperties::endAfterClose();
    [[noreturn]] static void endAfterClose();
    struct WindowClosed {};
    // True once endAfterClose has run.
    static bool closed;
    // The thread that runs fovix_main, set by WinMain; 0 outside WinMain.
    static DWORD entryThread;

    HINSTANCE hInstance;
    HINSTANCE hPrevInstance;
    char* commandLine;
    int showCommand;
    DWORD priorityTable[5];
    int threadPriorityTable[5];
    const char* windowClassName;

private:
    void fillTables();
};

}  // namespace Fovix

#endif
