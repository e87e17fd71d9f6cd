#include "DisplayGuardian.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Fovix {

namespace {

const char* const guardian_variable = "FOVIX_DISPLAY_GUARDIAN";
const int guardian_descriptor = 3;  // the guardian's end of the socket, in the guardian

// The messages on the socket, one byte each.
const char message_ready = 'R';     // guardian: the display's state is saved
const char message_release = 'Q';   // program: leave the display as it is, and go
const char message_restore = 'N';   // program: restore now, the program is ending
const char message_restored = 'D';  // guardian: restored

const int ready_timeout_ms = 5000;
const int restore_timeout_ms = 2000;

bool writeByte(int fd, char byte) {
    for (;;) {
        const ssize_t n = write(fd, &byte, 1);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

// The next byte from fd within timeoutMs (-1: no limit); 0 on end, error or time-out.
char readByte(int fd, int timeoutMs) {
    pollfd watched{fd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&watched, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return 0;
        char byte = 0;
        const ssize_t n = read(fd, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        return n == 1 ? byte : 0;
    }
}

// ---- the guardian process -------------------------------------------------------------

// What the guardian puts back: one CRTC's configuration and gamma ramp.
struct CrtcState {
    RRCrtc crtc = 0;
    int x = 0;
    int y = 0;
    RRMode mode = 0;
    Rotation rotation = RR_Rotate_0;
    std::vector<RROutput> outputs;
    std::vector<unsigned short> ramp[3];

    bool read(::Display* display, Window root);
    void restore(::Display* display, Window root) const;
};

bool CrtcState::read(::Display* display, Window root) {
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    XRRCrtcInfo* info = resources ? XRRGetCrtcInfo(display, resources, crtc) : nullptr;
    if (info) {
        x = info->x;
        y = info->y;
        mode = info->mode;
        rotation = info->rotation;
        outputs.assign(info->outputs, info->outputs + info->noutput);
        XRRFreeCrtcInfo(info);
    }
    if (resources)
        XRRFreeScreenResources(resources);
    if (!info)
        return false;
    if (XRRGetCrtcGammaSize(display, crtc) > 0) {
        if (XRRCrtcGamma* gamma = XRRGetCrtcGamma(display, crtc)) {
            ramp[0].assign(gamma->red, gamma->red + gamma->size);
            ramp[1].assign(gamma->green, gamma->green + gamma->size);
            ramp[2].assign(gamma->blue, gamma->blue + gamma->size);
            XRRFreeGamma(gamma);
        }
    }
    return true;
}

void CrtcState::restore(::Display* display, Window root) const {
    if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
        if (XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, crtc)) {
            if (info->mode != mode || info->x != x || info->y != y || info->rotation != rotation)
                XRRSetCrtcConfig(display, resources, crtc, CurrentTime, x, y, mode, rotation,
                                 const_cast<RROutput*>(outputs.data()), static_cast<int>(outputs.size()));
            XRRFreeCrtcInfo(info);
        }
        XRRFreeScreenResources(resources);
    }
    const int size = static_cast<int>(ramp[0].size());
    if (size > 0 && XRRGetCrtcGammaSize(display, crtc) == size) {
        if (XRRCrtcGamma* gamma = XRRAllocGamma(size)) {
            std::copy(ramp[0].begin(), ramp[0].end(), gamma->red);
            std::copy(ramp[1].begin(), ramp[1].end(), gamma->green);
            std::copy(ramp[2].begin(), ramp[2].end(), gamma->blue);
            XRRSetCrtcGamma(display, crtc, gamma);
            XRRFreeGamma(gamma);
        }
    }
    XSync(display, False);
}

// Refused requests (a mode gone meanwhile) are skipped: the rest is still put back.
int ignoreError(::Display*, XErrorEvent*) { return 0; }
// The server is gone, and with it everything there was to put back.
int serverGone(::Display*) { _exit(0); }

[[noreturn]] void guard(int program, RRCrtc crtc) {
    // Ctrl-C and a closing terminal reach the whole process group: the program
    // handles them and tells the guardian what to do.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        _exit(1);
    XSetErrorHandler(ignoreError);
    XSetIOErrorHandler(serverGone);
    const Window root = DefaultRootWindow(display);
    CrtcState saved;
    saved.crtc = crtc;
    if (!saved.read(display, root) || !writeByte(program, message_ready))
        _exit(1);

    for (;;) {
        const char message = readByte(program, -1);
        if (message == message_release)
            _exit(0);
        saved.restore(display, root);
        if (message != message_restore)
            _exit(0);  // the program is gone
        writeByte(program, message_restored);
    }
}

// A guardian is this program started again with FOVIX_DISPLAY_GUARDIAN set to
// "descriptor:crtc". It guards before main, and never reaches it.
bool guardIfStartedAsGuardian() {
    const char* value = std::getenv(guardian_variable);
    if (!value)
        return false;
    int descriptor = -1;
    unsigned long crtc = 0;
    char end = 0;
    if (std::sscanf(value, "%d:%lu%c", &descriptor, &crtc, &end) != 2 || descriptor != guardian_descriptor ||
        fcntl(descriptor, F_GETFD) < 0) {
        unsetenv(guardian_variable);  // not ours to act on
        return false;
    }
    guard(descriptor, static_cast<RRCrtc>(crtc));
}

const bool startedAsGuardian = guardIfStartedAsGuardian();

// ---- the program's side: ending by a signal or by losing the server -------------------

// What the handlers need. A signal handler can reach nothing else: one canvas
// at a time is guarded.
std::atomic<int> guardianSocket{-1};
std::atomic<::Display*> guardedDisplay{nullptr};
const int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction formerActions[3];
XIOErrorHandler formerIOErrorHandler = nullptr;
bool ioErrorHandlerInstalled = false;

// Only async-signal-safe calls from here on.
void askGuardianToRestore() {
    const int fd = guardianSocket.load();
    if (fd < 0 || !writeByte(fd, message_restore))
        return;
    readByte(fd, restore_timeout_ms);
}

void endBySignal(int) {
    askGuardianToRestore();
    _exit(1);
}

int onIOError(::Display* display) {
    if (display == nullptr || display != guardedDisplay.load())
        return formerIOErrorHandler ? formerIOErrorHandler(display) : 0;
    static const char line[] = "Fovix: the connection to the X server was lost.\n";
    askGuardianToRestore();
    if (write(STDERR_FILENO, line, sizeof line - 1) < 0) {
        // Nothing more can be said.
    }
    _exit(1);
}

} // namespace

DisplayGuardian::DisplayGuardian(::Display* display, unsigned long crtc) {
    (void)startedAsGuardian;
    spawn(crtc);
    if (!waitUntilReady())
        return;
    if (guardianSocket.load() >= 0)
        return;  // another canvas is guarded already: this guardian still covers SIGKILL
    guardianSocket = socket;
    guardedDisplay = display;
    installHandlers();
}

DisplayGuardian::~DisplayGuardian() { release(); }

void DisplayGuardian::spawn(unsigned long crtc) {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return;
    self[length] = '\0';

    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    if (ends[1] == guardian_descriptor) {  // dup2 onto itself would keep close-on-exec
        const int moved = fcntl(ends[1], F_DUPFD_CLOEXEC, guardian_descriptor + 1);
        close(ends[1]);
        ends[1] = moved;
    }

    std::vector<std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, guardian_variable, std::strlen(guardian_variable)) != 0)
            variables.emplace_back(*entry);
    variables.push_back(std::string(guardian_variable) + "=" + std::to_string(guardian_descriptor) + ":" +
                        std::to_string(crtc));
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(&variable[0]);
    envp.push_back(nullptr);
    char name[] = "fovix-display-guardian";
    char* argv[] = {name, nullptr};

    // The guardian keeps standard error only: a reader of the program's output
    // must not wait for the guardian to end.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], guardian_descriptor);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const int failed = ends[1] < 0 ? EBADF : posix_spawn(&pid, self, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (ends[1] >= 0)
        close(ends[1]);
    if (failed) {
        close(ends[0]);
        pid = -1;
        return;
    }
    socket = ends[0];
}

bool DisplayGuardian::waitUntilReady() {
    if (socket < 0)
        return false;
    if (readByte(socket, ready_timeout_ms) == message_ready)
        return true;
    close(socket);
    socket = -1;
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    return false;
}

void DisplayGuardian::installHandlers() {
    struct sigaction action {};
    action.sa_handler = endBySignal;
    sigemptyset(&action.sa_mask);
    for (int signal : handled_signals)
        sigaddset(&action.sa_mask, signal);
    for (int i = 0; i < 3; ++i)
        sigaction(handled_signals[i], &action, &formerActions[i]);
    // Installed once and chained: other parts of the framework chain theirs too.
    if (!ioErrorHandlerInstalled) {
        formerIOErrorHandler = XSetIOErrorHandler(onIOError);
        ioErrorHandlerInstalled = true;
    }
}

void DisplayGuardian::removeHandlers() {
    if (guardianSocket.load() != socket)
        return;
    for (int i = 0; i < 3; ++i)
        sigaction(handled_signals[i], &formerActions[i], nullptr);
    guardedDisplay = nullptr;
    guardianSocket = -1;
}

void DisplayGuardian::release() {
    if (socket < 0)
        return;
    removeHandlers();
    writeByte(socket, message_release);
    close(socket);
    socket = -1;
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

} // namespace Fovix
