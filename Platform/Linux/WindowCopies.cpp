/*
 * Watches a window with a Damage object, so that copyRequest can find which request of a swap drew
 * into it. It scans the Xlib event queue for the window's reports and returns the serial of the
 * first one inside the swap's range. It returns `first` when Damage is missing or no report
 * arrives before the deadline. The destructor drains reports that are still queued.
 */
#include "WindowCopies.h"

#include "PresentEvents.h"

#include <X11/extensions/Xdamage.h>

#include <ctime>

#include <poll.h>

namespace Fovix {

WindowCopies::WindowCopies(::Display* display, Window window) : display(display), window(window) {
    int eventBase = 0, errorBase = 0, major = 1, minor = 1;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase) || !XDamageQueryVersion(display, &major, &minor))
        return;
    notifyType = eventBase + XDamageNotify;
    // Raw rectangles: one report for every drawing into the window, without
    // a request to acknowledge each.
    damage = XDamageCreate(display, window, XDamageReportRawRectangles);
}

WindowCopies::~WindowCopies() {
    if (!damage)
        return;
    XDamageDestroy(display, damage);
    XEvent event;
    while (XCheckTypedWindowEvent(display, window, notifyType, &event)) {
    }
}

std::uint32_t WindowCopies::copyRequest(unsigned long first, unsigned long end, double deadline) {
    if (!damage)
        return static_cast<std::uint32_t>(first);
    // The swap's requests must reach the server before it can send reports about them.
    XFlush(display);
    for (;;) {
        XEvent event;
        while (XCheckTypedWindowEvent(display, window, notifyType, &event)) {
            // Reports of earlier drawing (an expose, a former swap) are passed over.
            const unsigned long serial = event.xany.serial;
            // `end` is excluded, so only the swap's own requests count.
            if (serial >= first && serial < end)
                return static_cast<std::uint32_t>(serial);
        }
        const double left = deadline - monotonicNow();
        if (left <= 0)
            return static_cast<std::uint32_t>(first);
        pollfd readable = {ConnectionNumber(display), POLLIN, 0};
        // Waits at most 1 ms at a time and then checks the queue again. For example, with 0.3 ms
        // left the wait is 300000 ns.
        timespec timeout = {0, static_cast<long>(left < 1e6 ? left : 1e6)};
        ppoll(&readable, 1, &timeout, nullptr);
    }
}

}  // namespace Fovix
