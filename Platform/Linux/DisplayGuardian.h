#ifndef FOVIX_DISPLAY_GUARDIAN_H
#define FOVIX_DISPLAY_GUARDIAN_H

#include <sys/types.h>

typedef struct _XDisplay Display;

namespace Fovix {

// Puts a display's mode and gamma ramp back as they were at take-over, however
// the program ends.
//
// At take-over a small guardian process is started: this same program image,
// run again with FOVIX_DISPLAY_GUARDIAN set, which stops before main. It opens
// its own X connection, saves the CRTC's configuration and gamma ramp, and
// waits on a socket to the program:
//   - the program gives back normally: release() tells it to leave things be;
//   - the program ends by SIGINT, SIGTERM or SIGHUP, or loses its X connection:
//     the handlers installed here ask it to restore, wait for its answer, and
//     end the program with status 1;
//   - the program is killed outright (SIGKILL): the socket closes, and the
//     guardian restores on its own.
// The pointer comes back by itself: the server destroys the program's window,
// and its blank cursor with it, when the program's connection closes.
class DisplayGuardian {
public:
    // Starts a guardian for this CRTC of the display named by $DISPLAY, and
    // watches the program's connection `display` for loss. A guardian that
    // cannot start leaves the program unguarded.
    DisplayGuardian(::Display* display, unsigned long crtc);
    ~DisplayGuardian();  // release()

    DisplayGuardian(const DisplayGuardian&) = delete;
    DisplayGuardian& operator=(const DisplayGuardian&) = delete;

    // The program has given everything back itself: the guardian leaves without
    // touching the display, and the signal handlers are put back.
    void release();

private:
    void spawn(unsigned long crtc);
    bool waitUntilReady();
    void installHandlers();
    void removeHandlers();

    int socket = -1;
    pid_t pid = -1;
};

} // namespace Fovix

#endif
