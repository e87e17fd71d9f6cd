#include "APIInputProperties.h"

#include "APIKeyboardProperties.h"
#include "APIMouseProperties.h"
#include "DisplayGuardian.h"
#include "XHelpers.h"
#include "Xwayland.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>

#include <X11/Xatom.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace Fovix {

// Defined before the listener below, so that they outlive its thread at exit.
std::mutex APIInputProperties::storeLock;
std::condition_variable APIInputProperties::storeChanged;

namespace {

// A connection to a server that went away is abandoned, not closed: closing
// would take Xlib through its I/O error path once more. That leaves a few
// kilobytes and one descriptor behind, once, when the X server is gone.
struct ConnectionCloser {
    const std::atomic<bool>* lost = nullptr;
    void operator()(::Display* display) const {
        if (!lost || !lost->load())
            XCloseDisplay(display);
    }
};
using Connection = std::unique_ptr<::Display, ConnectionCloser>;

// Losing the X server ends the program through DisplayGuardian::connectionLost,
// which runs no destructor and so may run on the listener thread too: for the
// two input connections the I/O error handler returns, and the connection's
// exit handler ends the program. Every other connection keeps the handler it had.
std::atomic<bool> programLost{false};

int toExitHandler(::Display*) { return 0; }

void markLost(::Display*, void* lostFlag) {
    static_cast<std::atomic<bool>*>(lostFlag)->store(true);
    DisplayGuardian::connectionLost();
}

void guardAgainstLoss(::Display* display, std::atomic<bool>* lostFlag) {
    handleIOErrorsOf(display, toExitHandler);
    XSetIOErrorExitHandler(display, markLost, lostFlag);
}

// The connection for calls made on the program's threads.
Connection programConnection(nullptr, ConnectionCloser{&programLost});
// Whether its server is Xwayland: asked once, when it is made.
bool programOnXwayland = false;

// X pointer buttons 1, 2, 3 are left, middle, right; wheel and others are ignored.
int buttonOf(int detail) {
    switch (detail) {
    case 1: return Mouse::left;
    case 2: return Mouse::middle;
    case 3: return Mouse::right;
    default: return -1;
    }
}

// A server that went away hangs up the connection. Noticing that before Xlib
// does keeps its I/O error path (the handlers above are the fall-back) out of
// the normal case.
bool hungUp(const pollfd& watched) { return (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

bool selectRawEvents(::Display* display, int& opcode) {
    int firstEvent = 0;
    int firstError = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError))
        return false;
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2)
        return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    return true;
}

// Asks for RandR's notices of a changed screen layout, which moves the main
// display's origin; answers their first event number, or -1 without RandR.
int selectLayoutChanges(::Display* display) {
    int opcode = 0, eventBase = 0, errorBase = 0;
    if (!XQueryExtension(display, RANDR_NAME, &opcode, &eventBase, &errorBase) ||
        !XRRQueryExtension(display, &eventBase, &errorBase))
        return -1;
    XRRSelectInput(display, DefaultRootWindow(display), RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask);
    return eventBase;
}

bool isLayoutChange(const XEvent& event, int randrEvents) {
    return randrEvents >= 0 &&
           (event.type == randrEvents + RRScreenChangeNotify || event.type == randrEvents + RRNotify);
}

// Stamps are only as early as the listener gets the processor once an event is
// in: it runs real-time, one level above the program's own highest level
// (AppState HIGH), wherever the process may (root, CAP_SYS_NICE, or an
// RLIMIT_RTPRIO of 2 or more), so that a busy program or machine does not
// delay it. It sleeps between events, so that costs the program nothing. Where
// the system refuses, one line on standard error says so, once.
void raiseListenerPriority() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 1;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
        return;
    static std::once_flag said;
    std::call_once(said, [] {
        std::fputs("Fovix: the input listener may not run at real-time priority (it needs root, CAP_SYS_NICE or "
                   "an RLIMIT_RTPRIO of 2): key and button stamps may trail on a busy machine.\n",
                   stderr);
    });
}

// Where the X server's event times are on our clock (Xorg and Xvfb read
// CLOCK_MONOTONIC in milliseconds, or its coarse variant where that steps by a
// millisecond or less), an event happened before its time plus a millisecond
// (plus the coarse clock's step): a stamp taken later than that, by a listener
// that got the processor late, is put back to it. Checked at the listener's
// start, three times, by the server's time of a property change against our
// clock around it; a server elsewhere (another machine, another clock) keeps
// the stamps as taken.
class ServerClock {
public:
    void check(::Display* display);
    // The stamp of an event received at `received` with server time `serverMs`.
    Clock bound(Clock received, std::uint32_t serverMs) const;

private:
    bool same = false;
    std::uint64_t slack = 0;  // ns past the event's millisecond
};

std::uint64_t monotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

void ServerClock::check(::Display* display) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const Window window = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0, InputOnly,
                                        CopyFromParent, CWEventMask, &attributes);
    const Atom atom = XInternAtom(display, "_FOVIX_TIME", False);
    same = true;
    for (int probe = 0; probe < 3 && same; ++probe) {
        const std::uint64_t before = monotonicNs();
        XChangeProperty(display, window, atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event;
        XWindowEvent(display, window, PropertyChangeMask, &event);
        const std::uint64_t after = monotonicNs();
        const auto server = static_cast<std::uint32_t>(event.xproperty.time);
        // Within the round trip, give or take the truncation to milliseconds.
        same = static_cast<std::int32_t>(server - static_cast<std::uint32_t>(before / 1000000)) >= -1 &&
               static_cast<std::int32_t>(static_cast<std::uint32_t>(after / 1000000) - server) >= 0;
    }
    XDestroyWindow(display, window);
    timespec coarse{};
    clock_getres(CLOCK_MONOTONIC_COARSE, &coarse);
    const std::uint64_t step = static_cast<std::uint64_t>(coarse.tv_sec) * 1000000000u +
                               static_cast<std::uint64_t>(coarse.tv_nsec);
    slack = 1000000 + (step <= 1000000 ? step : 0);  // a server takes the coarse clock when it is that fine
}

Clock ServerClock::bound(Clock received, std::uint32_t serverMs) const {
    if (!same || serverMs == 0)
        return received;
    const std::uint64_t now = received.ticks;
    const std::uint32_t behind = static_cast<std::uint32_t>(now / 1000000) - serverMs;
    if (behind > 10000)  // not a time of the last ten seconds
        return received;
    const std::uint64_t latest = (now / 1000000 - behind) * 1000000 + slack;
    return latest < now ? Clock(latest) : received;
}

// The listener thread, stopped and joined by its destructor at program end.
class ListenerThread {
public:
    ListenerThread() = default;
    ListenerThread(const ListenerThread&) = delete;
    ListenerThread& operator=(const ListenerThread&) = delete;
    ~ListenerThread() { stop(); }

    bool start();
    void stop();
    bool following() const { return following_.load(); }
    void run();

private:
    // One pass over everything the server sent; afterwards the pointer is read
    // when it moved. Answers false when the connection is lost.
    bool takeEvents(::Display* display);
    void takeRawEvent(XGenericEventCookie& cookie);
    void readPointer(::Display* display);
    void pollDevices(::Display* display);
    void listen(::Display* display);

    std::thread thread_;
    int wakeFd_ = -1;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> following_{false};
    std::atomic<bool> lost_{false};
    std::promise<bool>* started_ = nullptr;

    // Listener-thread state.
    ServerClock serverClock_;
    int opcode_ = 0;
    bool rawEvents_ = false;
    int randrEvents_ = -1;
    MainDisplayArea area_ = {};      // pointer positions are relative to it
    unsigned long keysFrom_ = 0;     // key events older than the start keymap are in it
    unsigned long pointerFrom_ = 0;  // likewise button and motion events and the start pointer
    bool pointerMoved_ = false;
    bool settlePending_ = false;
};

ListenerThread inputListnerTask;

bool ListenerThread::start() {
    if (thread_.joinable()) {
        if (following())
            return true;
        thread_.join();  // it ended by itself (connection lost)
        close(wakeFd_);
        wakeFd_ = -1;
    }
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        return false;
    stopRequested_ = false;
    lost_ = false;
    std::promise<bool> started;
    std::future<bool> ready = started.get_future();
    started_ = &started;
    try {
        thread_ = std::thread([] { APIInputProperties::lisnerProcedure(); });
    } catch (const std::system_error&) {
        close(wakeFd_);
        wakeFd_ = -1;
        return false;
    }
    const bool running = ready.get();
    if (!running) {
        thread_.join();
        close(wakeFd_);
        wakeFd_ = -1;
    }
    return running;
}

void ListenerThread::stop() {
    if (!thread_.joinable())
        return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        // The program is ending from inside the listener: it cannot wait for itself.
        thread_.detach();
        return;
    }
    stopRequested_ = true;
    const std::uint64_t one = 1;
    while (write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
    close(wakeFd_);
    wakeFd_ = -1;
}

void ListenerThread::run() {
    raiseListenerPriority();
    Connection connection(XOpenDisplay(nullptr), ConnectionCloser{&lost_});
    if (!connection) {
        started_->set_value(false);
        return;
    }
    ::Display* display = connection.get();
    guardAgainstLoss(display, &lost_);

    serverClock_.check(display);
    rawEvents_ = selectRawEvents(display, opcode_);
    randrEvents_ = selectLayoutChanges(display);
    area_ = mainDisplayArea(display);
    pointerFrom_ = NextRequest(display);
    const APIMouseProperties::Reading pointer = APIMouseProperties::pointerOn(display, area_);
    keysFrom_ = NextRequest(display);
    const APIKeyboardProperties::KeySet keys = APIKeyboardProperties::keysDownOn(display);
    APIMouseProperties::startFrom(pointer);
    APIKeyboardProperties::startFrom(keys);
    pointerMoved_ = false;
    settlePending_ = false;

    following_ = !lost_;
    started_->set_value(following_);
    started_ = nullptr;
    if (following_)
        listen(display);
    following_ = false;
    connection.reset();  // still recognised by the I/O error handler meanwhile
    stopHandlingIOErrorsOf(display);
}

void ListenerThread::listen(::Display* display) {
    // After a change, one more sample this long after it brings `previous` up
    // to `pressed`; without raw events the devices are read this often instead.
    const timespec settleDelay = {0, 100000};
    const timespec pollInterval = {0, 1000000};
    while (!stopRequested_) {
        if (!takeEvents(display))
            return;
        pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const timespec* timeout = !rawEvents_ ? &pollInterval : settlePending_ ? &settleDelay : nullptr;
        const int ready = ppoll(watched, 2, timeout, nullptr);
        if (ready < 0 && errno != EINTR)
            return;
        if (watched[1].revents != 0)
            return;
        if (hungUp(watched[0])) {
            lost_ = true;  // the server is gone: leave the connection alone
            DisplayGuardian::connectionLost();
        }
        if (ready == 0 && !rawEvents_) {
            pollDevices(display);
        } else if (ready == 0 && settlePending_) {
            APIKeyboardProperties::update();
            APIMouseProperties::settle();
            settlePending_ = false;
        }
    }
}

bool ListenerThread::takeEvents(::Display* display) {
    bool layoutChanged = false;
    do {
        while (!lost_ && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            XGenericEventCookie& cookie = event.xcookie;
            if (cookie.type == GenericEvent && cookie.extension == opcode_ && XGetEventData(display, &cookie)) {
                takeRawEvent(cookie);
                XFreeEventData(display, &cookie);
            } else if (isLayoutChange(event, randrEvents_)) {
                layoutChanged = true;
            }
        }
        if (!lost_ && layoutChanged) {
            area_ = mainDisplayArea(display);
            layoutChanged = false;
            pointerMoved_ = true;  // the same root position is another display position now
        }
        if (!lost_ && pointerMoved_)
            readPointer(display);
    } while (!lost_ && pointerMoved_);
    return !lost_;
}

void ListenerThread::takeRawEvent(XGenericEventCookie& cookie) {
    const XIRawEvent& raw = *static_cast<const XIRawEvent*>(cookie.data);
    const auto serverTime = static_cast<std::uint32_t>(raw.time);
    const InputLog::Stamp stamp = {serverClock_.bound(Clock(), serverTime), serverTime};
    const bool down = cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawButtonPress;
    switch (cookie.evtype) {
    case XI_RawKeyPress:
    case XI_RawKeyRelease:
        if (cookie.serial < keysFrom_)
            return;
        APIKeyboardProperties::follow(raw.detail, down, stamp);
        settlePending_ = true;
        return;
    case XI_RawButtonPress:
    case XI_RawButtonRelease: {
        const int button = buttonOf(raw.detail);
        if (cookie.serial < pointerFrom_ || button < 0)
            return;
        APIMouseProperties::followButton(static_cast<Mouse::ButtonCode>(button), down, stamp);
        settlePending_ = true;
        return;
    }
    case XI_RawMotion:
        if (cookie.serial >= pointerFrom_)
            pointerMoved_ = true;
        return;
    default: return;
    }
}

void ListenerThread::readPointer(::Display* display) {
    // A position read before the program moved the pointer is dropped and read again.
    const unsigned moves = APIMouseProperties::moveCount();
    const APIMouseProperties::Reading pointer = APIMouseProperties::pointerOn(display, area_);
    if (lost_)
        return;
    pointerMoved_ = !APIMouseProperties::followPointer(pointer.position.x, pointer.position.y, moves);
    settlePending_ = true;
}

void ListenerThread::pollDevices(::Display* display) {
    const unsigned moves = APIMouseProperties::moveCount();
    const APIMouseProperties::Reading pointer = APIMouseProperties::pointerOn(display, area_);
    const APIKeyboardProperties::KeySet keys = APIKeyboardProperties::keysDownOn(display);
    if (lost_)
        return;
    const InputLog::Stamp read = {Clock(), 0};
    APIKeyboardProperties::followAll(keys, read);
    APIMouseProperties::followAll(pointer, moves, read);
}

}  // namespace

void APIInputProperties::initialize() {
    if (programConnection)
        return;
    XInitThreads();
    programConnection.reset(XOpenDisplay(nullptr));
    if (!programConnection)
        return;
    guardAgainstLoss(programConnection.get(), &programLost);
    programOnXwayland = isXwayland(programConnection.get());
}

bool APIInputProperties::onXwayland() { return programOnXwayland; }

_XDisplay* APIInputProperties::connection() {
    if (programLost || !programConnection)
        return nullptr;
    pollfd socket = {ConnectionNumber(programConnection.get()), POLLIN, 0};
    if (poll(&socket, 1, 0) > 0 && hungUp(socket)) {
        programLost = true;
        DisplayGuardian::connectionLost();
    }
    return programConnection.get();
}

void APIInputProperties::processMessages() {}

bool APIInputProperties::startListener() { return inputListnerTask.start(); }

void APIInputProperties::stopListener() { inputListnerTask.stop(); }

bool APIInputProperties::listening() { return inputListnerTask.following(); }

void APIInputProperties::lisnerProcedure() { inputListnerTask.run(); }

}  // namespace Fovix
