#include "APIInputProperties.h"

#include "APIKeyboardProperties.h"
#include "APIMouseProperties.h"
#include "DisplayGuardian.h"
#include "XHelpers.h"
#include "Xwayland.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include <poll.h>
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
    Connection connection(XOpenDisplay(nullptr), ConnectionCloser{&lost_});
    if (!connection) {
        started_->set_value(false);
        return;
    }
    ::Display* display = connection.get();
    guardAgainstLoss(display, &lost_);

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
    const InputLog::Stamp stamp = {Clock(), static_cast<std::uint32_t>(raw.time)};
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
