#ifndef FOVIX_LINUX_DISPLAY_GUARDIAN_H
#define FOVIX_LINUX_DISPLAY_GUARDIAN_H

#include <memory>

typedef struct _XDisplay Display;

namespace Fovix {

// Puts a display's mode, screen size, gamma ramp and power saving back as
// they were before the program's first take-over, however the program ends.
//
// The guardian is a small program of its own, fovix-display-guardian, built
// and installed with the library (in libexec/fovix), so that it runs none of
// the program's code. It is looked for beside the program, then in the build
// tree, then under the install prefix, then in ../libexec/fovix from the
// program (an installation moved elsewhere). The first take-over of a CRTC starts
// one; later take-overs of the same CRTC share it, so that it keeps the state
// from before the first. It opens its own X connection, saves the state, and
// waits on a socket to the program and on the program's end:
//   - the program gives back normally: the last release() tells it to leave
//     things be (or, when canvases shared it, to restore: they may have been
//     given back out of order);
//   - the program ends by SIGINT, SIGTERM or SIGHUP, or loses its X connection:
//     the handlers installed here ask it to restore, wait for its answer, and
//     end the program with status 1. Where no guardian answers (none was
//     found, it did not start in time, or it was killed), a thread of the
//     program's own restores instead, with an X connection and the state it
//     took at take-over (no X call is made in a signal handler); so the
//     handlers are installed either way;
//   - the program ends otherwise (SIGKILL, exit() with a canvas taken): the
//     guardian sees it end and restores on its own.
// It runs in a session of its own and ignores the signals that end programs
// by terminal, by process group or by name; it ends when the program does.
// The pointer comes back by itself: the server destroys the program's window,
// and its blank cursor with it, when the program's connection closes; so does
// the screen saver, which the server suspends per connection.
class DisplayGuardian {
public:
    // Guards this CRTC of the display `display` is connected to, and watches
    // that connection for loss. A guardian that cannot start says so in one
    // line on standard error and leaves the program unguarded.
    DisplayGuardian(::Display* display, unsigned long crtc);
    ~DisplayGuardian();  // release()

    DisplayGuardian(const DisplayGuardian&) = delete;
    DisplayGuardian& operator=(const DisplayGuardian&) = delete;

    // The program has given everything back itself. With the last canvas on
    // the CRTC, the guardian leaves; the signal handlers are put back with the
    // last guardian.
    void release();

    // Ends the program after it lost the X server: the guardians restore what
    // they can, the program says "Fovix: the connection to the X server was
    // lost." and exits with status 1. Safe from any thread.
    [[noreturn]] static void connectionLost();

    struct Process;  // one running guardian

private:
    std::shared_ptr<Process> process;
    ::Display* display = nullptr;
};

}  // namespace Fovix

#endif
