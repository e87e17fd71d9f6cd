#include "DisplayGuardian.h"
#include "DisplayGuardianProtocol.h"
#include "SavedDisplay.h"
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
#include <system_error>
#include <thread>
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

// What the handlers need: a signal handler reaches static data only. Each
// guarded CRTC has a slot: its guardian's socket (-1 without one) and its
// restorer's pipes (RestoreThread).
const int max_guarded = 8;
struct GuardSlot {
    std::atomic<bool> taken{false};
    std::atomic<int> socket{-1};
    std::atomic<int> wake{-1};  // the restorer's: written to restore
    std::atomic<int> done{-1};  // read: restored
};
GuardSlot guardSlots[max_guarded];
std::atomic<pid_t> guardedProgram{0};  // a forked child is not the program
std::atomic<bool> ending{false};
const int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction formerActions[3];

// Only async-signal-safe calls from here on. The guardians restore; where one
// does not answer (there is none, or it was killed), the program's restorer.
[[noreturn]] void endProgram(const char* line) {
    if (ending.exchange(true)) {
        for (;;)
            pause();  // another thread is ending the program
    }
    bool asked[max_guarded] = {};
    for (int i = 0; i < max_guarded; ++i) {
        const int fd = guardSlots[i].socket.load();
        asked[i] = fd >= 0 && GuardianProtocol::sendMessage(fd, GuardianProtocol::restore);
    }
    for (int i = 0; i < max_guarded; ++i) {
        const bool restored = asked[i] &&
                              GuardianProtocol::receiveMessage(guardSlots[i].socket.load(), restore_timeout_ms) ==
                                  GuardianProtocol::restored;
        const int wake = guardSlots[i].wake.load();
        if (!restored && wake >= 0 && GuardianProtocol::sendMessage(wake, GuardianProtocol::restore))
            GuardianProtocol::receiveMessage(guardSlots[i].done.load(), restore_timeout_ms);
    }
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

// Puts the display back from inside the program when a signal ends it and no
// guardian answers: a thread of its own, with the ending signals blocked and
// an X connection of its own, both made at take-over with the state as it was
// then. It sleeps on a socket; the signal handler wakes it and waits for its
// answer, so that no X call is ever made in a signal handler.
class RestoreThread {
public:
    RestoreThread(const std::string& displayName, unsigned long crtc);
    ~RestoreThread();
    RestoreThread(const RestoreThread&) = delete;
    RestoreThread& operator=(const RestoreThread&) = delete;

    bool running() const { return thread.joinable(); }
    int wakeEnd() const { return ends[0]; }  // send restore, then read restored

private:
    void run();
    static int returnToExit(::Display*) { return 0; }
    // The server is gone, and with it what there was to put back.
    static void serverGone(::Display*, void* self) {
        GuardianProtocol::sendMessage(static_cast<RestoreThread*>(self)->ends[1], GuardianProtocol::restored);
        for (;;)
            pause();  // the program is ending
    }

    ::Display* display = nullptr;
    SavedDisplay saved;
    int ends[2] = {-1, -1};  // [0] the program's, [1] the thread's
    std::thread thread;
};

RestoreThread::RestoreThread(const std::string& displayName, unsigned long crtc) {
    display = XOpenDisplay(displayName.c_str());
    if (!display)
        return;
    handleIOErrorsOf(display, returnToExit);
    XSetIOErrorExitHandler(display, serverGone, this);
    saved.crtc = static_cast<RRCrtc>(crtc);
    if (!saved.read(display) || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    sigset_t blocked, former;
    sigemptyset(&blocked);
    for (int signal : handled_signals)
        sigaddset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, &former);  // the thread starts with them blocked
    try {
        thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &former, nullptr);
}

RestoreThread::~RestoreThread() {
    if (thread.joinable()) {
        GuardianProtocol::sendMessage(ends[0], GuardianProtocol::release);
        thread.join();
    }
    for (int fd : ends)
        if (fd >= 0)
            close(fd);
    if (display) {
        stopHandlingIOErrorsOf(display);
        XCloseDisplay(display);
    }
}

void RestoreThread::run() {
    for (;;) {
        const char message = GuardianProtocol::receiveMessage(ends[1], -1);
        if (message != GuardianProtocol::restore)
            return;
        {
            XErrorTrap refused(display);  // a request refused is skipped; the rest is still put back
            saved.restore(display);
        }
        GuardianProtocol::sendMessage(ends[1], GuardianProtocol::restored);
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

    // Whether the display is put back at the ending signals: by the guardian,
    // or failing that by the program's own restorer.
    bool running() const { return socket >= 0 || (restorer && restorer->running()); }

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
    std::unique_ptr<RestoreThread> restorer;
    int slot = -1;
};

namespace {

// The running guardians, and how many of them the handlers watch.
std::recursive_mutex guardiansLock;  // a guardian may end while it is held
std::vector<std::weak_ptr<DisplayGuardian::Process>> guardians;
int handlersInstalled = 0;

}  // namespace

DisplayGuardian::Process::Process(const std::string& displayName, unsigned long crtc)
    : displayName(displayName), crtc(crtc) {
    restorer = std::make_unique<RestoreThread>(displayName, crtc);
    const std::string path = findGuardian();
    if (path.empty()) {
        sayUnguarded(std::string("the display guardian (") + guardian_name + ") was not found");
    } else {
        spawn(path);
        if (!waitUntilReady())
            sayUnguarded("the display guardian " + path + " did not start");
    }
    if (running())
        installHandlers();
}

DisplayGuardian::Process::~Process() {
    if (!running())
        return;
    removeHandlers();
    restorer.reset();
    if (socket < 0)
        return;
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
    for (int i = 0; i < max_guarded && slot < 0; ++i) {
        bool free = false;
        if (guardSlots[i].taken.compare_exchange_strong(free, true)) {
            slot = i;
            guardSlots[i].socket = socket;
            const int wake = restorer && restorer->running() ? restorer->wakeEnd() : -1;
            guardSlots[i].done = wake;
            guardSlots[i].wake = wake;
        }
    }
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
    if (slot >= 0) {
        guardSlots[slot].wake = -1;
        guardSlots[slot].done = -1;
        guardSlots[slot].socket = -1;
        guardSlots[slot].taken = false;
        slot = -1;
    }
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
