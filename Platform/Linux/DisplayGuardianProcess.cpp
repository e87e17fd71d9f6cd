// fovix-display-guardian: the process that puts a display back when a Fovix
// program that took it over ends without giving it back (see DisplayGuardian.h).
// Started by the library only:
//
//   fovix-display-guardian <protocol> <crtc> <program's process id>
//
// with its end of the program's socket as descriptor 3 and the program's
// $DISPLAY. It saves the CRTC's mode, position, rotation and outputs, the
// screen size, the gamma ramp and whether DPMS is on, says it is ready, and
// waits for the program's word or its end.
#include "DisplayGuardianProtocol.h"
#include "SavedDisplay.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif

namespace {

using namespace Fovix;

const int exit_usage = 2;
const int exit_unguarded = 1;

// Refused requests (a mode gone meanwhile) are skipped: the rest is still put back.
int ignoreError(::Display*, XErrorEvent*) { return 0; }
// The server is gone, and with it everything there was to put back.
int serverGone(::Display*) { _exit(0); }

// A descriptor that becomes readable when the program ends, or -1 where the
// kernel has none (before Linux 5.3): then the socket's closing tells.
int watchProgram(pid_t program) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, program, 0));
    if (fd >= 0)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

// Waits for the program's word or its end. True: restore; false: leave as is.
bool serve(int program, int programEnd, const SavedDisplay& saved, ::Display* display) {
    for (;;) {
        pollfd watched[2] = {{program, POLLIN, 0}, {programEnd, POLLIN, 0}};
        if (poll(watched, programEnd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return true;
        }
        // The socket first: a program that said "leave" and then ended is not restored.
        if (watched[0].revents != 0) {
            const char message = GuardianProtocol::receiveMessage(program, -1);
            if (message == GuardianProtocol::release)
                return false;
            if (message != GuardianProtocol::restore)
                return true;  // closed: the program is gone, or gave up its guardian
            saved.restore(display);
            GuardianProtocol::sendMessage(program, GuardianProtocol::restored);
            continue;
        }
        if (watched[1].revents != 0)
            return true;  // the program has ended; a child it forked may hold the socket on
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Ctrl-C, a closing terminal, `timeout`, a signal to the process group or
    // to every process of a name: the program deals with those and tells the
    // guardian; the guardian outlives the program to restore.
    for (int ignored : {SIGINT, SIGHUP, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2})
        std::signal(ignored, SIG_IGN);

    char* end = nullptr;
    if (argc != 4 || std::strcmp(argv[1], GuardianProtocol::version) != 0)
        return exit_usage;
    const unsigned long crtc = std::strtoul(argv[2], &end, 10);
    if (*end != '\0')
        return exit_usage;
    const long program = std::strtol(argv[3], &end, 10);
    if (*end != '\0' || program <= 1)
        return exit_usage;
    const int socket = GuardianProtocol::descriptor;
    if (fcntl(socket, F_GETFD) < 0)
        return exit_usage;

    const int programEnd = watchProgram(static_cast<pid_t>(program));
    if (getppid() != program)
        return exit_unguarded;  // the program ended before it could be watched
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return exit_unguarded;
    XSetErrorHandler(ignoreError);
    XSetIOErrorHandler(serverGone);
    SavedDisplay saved;
    saved.crtc = static_cast<RRCrtc>(crtc);
    if (!saved.read(display) || !GuardianProtocol::sendMessage(socket, GuardianProtocol::ready)) {
        XCloseDisplay(display);
        return exit_unguarded;
    }
    if (serve(socket, programEnd, saved, display))
        saved.restore(display);
    XCloseDisplay(display);
    return 0;
}
