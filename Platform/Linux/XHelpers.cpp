/*
 * Traps X protocol errors per thread while an XErrorTrap lives, sends the I/O errors of registered
 * connections to their own handlers through one process-wide Xlib handler, and checks for RandR
 * 1.3. The trap's constructor and destructor both synchronise with the server. Errors of earlier
 * requests therefore reach the previous handler, and errors of the trapped requests are recorded
 * before that handler is restored.
 */
#include "XHelpers.h"

#include <atomic>
#include <mutex>

namespace Fovix {

namespace {

int& firstError() {
    thread_local int code = 0;
    return code;
}

int recordError(::Display*, XErrorEvent* error) {
    // Only the first error since the last reset is kept. Later errors on this thread are dropped
    // until the next XErrorTrap resets the record.
    if (!firstError())
        firstError() = error->error_code;
    return 0;
}

struct IOErrorSlot {
    std::atomic<::Display*> display{nullptr};
    std::atomic<IOErrorHandler> handler{nullptr};
};
IOErrorSlot ioErrorSlots[16];
XIOErrorHandler formerIOErrorHandler = nullptr;

int onIOError(::Display* display) {
    // A slot matches only once its display is stored, and an empty handler is skipped. A slot
    // caught mid-registration or mid-removal therefore passes the error on to the former handler.
    for (IOErrorSlot& slot : ioErrorSlots)
        if (display && slot.display.load() == display)
            if (const IOErrorHandler handler = slot.handler.load())
                return handler(display);
    return formerIOErrorHandler ? formerIOErrorHandler(display) : 0;
}

}  // namespace

void handleIOErrorsOf(::Display* display, IOErrorHandler handler) {
    static std::once_flag installed;
    std::call_once(installed, [] { formerIOErrorHandler = XSetIOErrorHandler(onIOError); });
    for (IOErrorSlot& slot : ioErrorSlots) {
        IOErrorHandler free = nullptr;  // a slot is taken by its handler, then names its display
        // When all 16 slots are taken, nothing is registered, and this connection's I/O errors go
        // to the former handler.
        if (slot.handler.compare_exchange_strong(free, handler)) {
            slot.display = display;
            return;
        }
    }
}

void stopHandlingIOErrorsOf(::Display* display) {
    for (IOErrorSlot& slot : ioErrorSlots) {
        ::Display* expected = display;
        // The display is cleared before the handler, the reverse of registration, so a slot
        // becomes free for reuse only after it stops naming this connection.
        if (slot.display.compare_exchange_strong(expected, nullptr)) {
            slot.handler = nullptr;
            return;
        }
    }
}

XErrorTrap::XErrorTrap(::Display* display) : display(display) {
    XSync(display, False);
    firstError() = 0;
    previous = XSetErrorHandler(&recordError);
}

XErrorTrap::~XErrorTrap() {
    XSync(display, False);
    XSetErrorHandler(previous);
}

int XErrorTrap::sync() {
    XSync(display, False);
    return firstError();
}

bool offersRandrCrtcs(::Display* display) {
    int opcode = 0, eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Version 1.2 gives false; 1.3, 1.5 and 2.0 give true.
    return XQueryExtension(display, RANDR_NAME, &opcode, &eventBase, &errorBase) &&
           XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
           !(major == 1 && minor < 3);
}

}  // namespace Fovix
