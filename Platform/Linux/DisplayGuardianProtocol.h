#ifndef FOVIX_DISPLAY_GUARDIAN_PROTOCOL_H
#define FOVIX_DISPLAY_GUARDIAN_PROTOCOL_H

// What a program and its display guardian (DisplayGuardian.h) say to each
// other on their socket, one byte at a time. The guardian gets its end of it
// as descriptor 3, and its arguments are: the protocol, the CRTC, the
// program's process id.

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Fovix {
namespace GuardianProtocol {

const char* const version = "fovix-guardian-1";
const int descriptor = 3;
const char ready = 'R';     // guardian: the display's state is saved
const char release = 'Q';   // program: leave the display as it is, and go
const char restore = 'N';   // program: restore now
const char restored = 'D';  // guardian: restored

// Never raises SIGPIPE: a peer that is gone is an answer too. Async-signal-safe.
inline bool sendMessage(int fd, char message) {
    for (;;) {
        if (send(fd, &message, 1, MSG_NOSIGNAL) == 1)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// The next message within timeoutMs (-1: no limit); 0 on end, error or
// time-out. Async-signal-safe.
inline char receiveMessage(int fd, int timeoutMs) {
    pollfd watched{fd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&watched, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return 0;
        char message = 0;
        const ssize_t n = read(fd, &message, 1);
        if (n < 0 && errno == EINTR)
            continue;
        return n == 1 ? message : 0;
    }
}

}  // namespace GuardianProtocol
}  // namespace Fovix

#endif
