#include "DisplayGuardian.h"
#include "DisplayGuardianProtocol.h"
#include "XHelpers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Fovix {

namespace {

const int ready_timeout_ms = 5000;
// A real monitor can take seconds to change its mode, and a restore may change
// it twice (screen size, then CRTC): the program waits that long for the answer.
const int restore_timeout_ms = 15000;

const char* const guardian_name = "fovix-display-guardian";

std::string directoryOfProgram() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return "";
    self[length] = '\0';
    const char* slash = std::strrchr(self, '/');
    return slash ? std::string(self, static_cast<size_t>(slash - self)) : "";
}

// Beside the program (a program shipped with its own), then in the build tree,
// then under the install prefix, then in libexec/fovix beside the program's
// bin folder (an installation moved elsewhere).
std::string findGuardian() {
    const std::string programDirectory = directoryOfProgram();
    const std::string candidates[] = {programDirectory + "/" + guardian_name, FOVIX_GUARDIAN_BUILD_PATH,
                                      FOVIX_GUARDIAN_INSTALL_PATH,
                                      programDirectory + "/../libexec/fovix/" + guardian_name};
    for (const std::string& candidate : candidates)
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return "";
}

void sayUnguarded(const std::string& why) {
    std::fprintf(stderr, "Fovix: %s; the display is not put back if the program is killed.\n", why.c_str());
    std::fflush(stderr);
}

// ---- ending by a signal or by losing the server -------------------------------------

// What the handlers need: a signal handler reaches static data only.
const int max_guarded = 8;
std::atomic<int> guardianSockets[max_guarded] = {-1, -1, -1, -1, -1, -1, -1, -1};
std::atomic<pid_t> guardedProgram{0};  // a forked child is not the program
std::atomic<bool> ending{false};
const int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction formerActions[3];

// Only async-signal-safe calls from here on.
[[noreturn]] void endProgram(const char* line) {
    if (ending.exchange(true)) {
        for (;;)
            pause();  // another thread is ending the program
    }
    for (std::atomic<int>& socket : guardianSockets) {
        const int fd = socket.load();
        if (fd >= 0 && !GuardianProtocol::sendMessage(fd, GuardianProtocol::restore))
            socket = -1;
    }
    for (std::atomic<int>& socket : guardianSockets)
        if (socket.load() >= 0)
            GuardianProtocol::receiveMessage(socket.load(), restore_timeout_ms);
    if (line && write(STDERR_FILENO, line, std::strlen(line)) < 0) {
        // Nothing more can be said.
    }
    _exit(1);
}

void endBySignal(int number) {
    if (getpid() != guardedProgram.load()) {
        // A child the program forked ends as it would have without the canvas.
        std::signal(number, SIG_DFL);
        raise(number);
        return;
    }
    endProgram(nullptr);
}

int onIOError(::Display*) { DisplayGuardian::connectionLost(); }

// Puts `to` into the first slot of `slots` that holds `from`: takes a free
// slot, or frees a taken one.
template <typename T>
void replaceFirst(std::atomic<T> (&slots)[max_guarded], T from, T to) {
    for (std::atomic<T>& slot : slots) {
        T expected = from;
        if (slot.compare_exchange_strong(expected, to))
            return;
    }
}

}  // namespace

// ---- the guardian processes ------------------------------------------------------------

// One running guardian, shared by the canvases on its CRTC.
struct DisplayGuardian::Process {
    Process(const std::string& displayName, unsigned long crtc);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool running() const { return socket >= 0; }

    const std::string displayName;
    const unsigned long crtc;
    bool shared = false;  // more than one canvas took it

private:
    void spawn(const std::string& path);
    bool waitUntilReady();
    void installHandlers();
    void removeHandlers();

    int socket = -1;
    pid_t pid = -1;
};

namespace {

// The running guardians, and how many of them the handlers watch.
std::recursive_mutex guardiansLock;  // a guardian may end while it is held
std::vector<std::weak_ptr<DisplayGuardian::Process>> guardians;
int handlersInstalled = 0;

}  // namespace

DisplayGuardian::Process::Process(const std::string& displayName, unsigned long crtc)
    : displayName(displayName), crtc(crtc) {
    const std::string path = findGuardian();
    if (path.empty()) {
        sayUnguarded(std::string("the display guardian (") + guardian_name + ") was not found");
        return;
    }
    spawn(path);
    if (!waitUntilReady()) {
        sayUnguarded("the display guardian " + path + " did not start");
        return;
    }
    installHandlers();
}

DisplayGuardian::Process::~Process() {
    if (socket < 0)
        return;
    removeHandlers();
    // Canvases given back out of order may have put back each other's changes.
    if (shared && GuardianProtocol::sendMessage(socket, GuardianProtocol::restore))
        GuardianProtocol::receiveMessage(socket, restore_timeout_ms);
    GuardianProtocol::sendMessage(socket, GuardianProtocol::release);
    close(socket);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void DisplayGuardian::Process::spawn(const std::string& path) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    if (ends[1] == GuardianProtocol::descriptor) {  // dup2 onto itself would keep close-on-exec
        const int moved = fcntl(ends[1], F_DUPFD_CLOEXEC, GuardianProtocol::descriptor + 1);
        close(ends[1]);
        ends[1] = moved;
    }
    const std::string crtcText = std::to_string(crtc);
    const std::string programText = std::to_string(getpid());
    const char* argv[] = {guardian_name, GuardianProtocol::version, crtcText.c_str(), programText.c_str(),
                          nullptr};

    // A session of its own: signals to the program's process group or terminal
    // do not reach it. It keeps standard error only: a reader of the program's
    // output must not wait for it, nor for any other descriptor of the program.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], GuardianProtocol::descriptor);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, GuardianProtocol::descriptor + 1);
    const int failed = ends[1] < 0 ? EBADF
                                   : posix_spawn(&pid, path.c_str(), &actions, &attributes,
                                                 const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (ends[1] >= 0)
        close(ends[1]);
    if (failed) {
        close(ends[0]);
        pid = -1;
        return;
    }
    socket = ends[0];
}

bool DisplayGuardian::Process::waitUntilReady() {
    if (socket < 0)
        return false;
    if (GuardianProtocol::receiveMessage(socket, ready_timeout_ms) == GuardianProtocol::ready)
        return true;
    close(socket);
    socket = -1;
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    return false;
}

// Called with guardiansLock held.
void DisplayGuardian::Process::installHandlers() {
    replaceFirst(guardianSockets, -1, socket);
    if (handlersInstalled++ > 0)
        return;
    guardedProgram = getpid();
    struct sigaction action {};
    action.sa_handler = endBySignal;
    sigemptyset(&action.sa_mask);
    for (int signal : handled_signals)
        sigaddset(&action.sa_mask, signal);
    for (int i = 0; i < 3; ++i)
        sigaction(handled_signals[i], &action, &formerActions[i]);
}

void DisplayGuardian::Process::removeHandlers() {
    std::lock_guard<std::recursive_mutex> lock(guardiansLock);
    replaceFirst(guardianSockets, socket, -1);
    if (--handlersInstalled > 0)
        return;
    for (int i = 0; i < 3; ++i)
        sigaction(handled_signals[i], &formerActions[i], nullptr);
}

// ---- DisplayGuardian -------------------------------------------------------------------

DisplayGuardian::DisplayGuardian(::Display* display, unsigned long crtc) : display(display) {
    std::lock_guard<std::recursive_mutex> lock(guardiansLock);
    handleIOErrorsOf(display, onIOError);

    const std::string name = DisplayString(display);
    guardians.erase(std::remove_if(guardians.begin(), guardians.end(),
                                   [](const std::weak_ptr<Process>& p) { return p.expired(); }),
                    guardians.end());
    for (const std::weak_ptr<Process>& candidate : guardians) {
        std::shared_ptr<Process> running = candidate.lock();
        if (running && running->crtc == crtc && running->displayName == name) {
            running->shared = true;
            process = std::move(running);
            return;
        }
    }
    process = std::make_shared<Process>(name, crtc);
    if (process->running())
        guardians.push_back(process);
    else
        process.reset();
}

DisplayGuardian::~DisplayGuardian() { release(); }

void DisplayGuardian::release() {
    if (display) {
        stopHandlingIOErrorsOf(display);
        display = nullptr;
    }
    process.reset();
}

void DisplayGuardian::connectionLost() {
    // Another thread's signal handler may end the program meanwhile; this one's may not.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : handled_signals)
        sigaddset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    // What the program wrote so far, before any thread is kept from ending it.
    std::fflush(nullptr);
    endProgram("Fovix: the connection to the X server was lost.\n");
}

}  // namespace Fovix
