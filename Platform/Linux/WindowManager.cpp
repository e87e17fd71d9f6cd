#include "WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include <poll.h>

namespace Fovix {

namespace {

// The window a window's _NET_SUPPORTING_WM_CHECK names, 0 for none. Read
// through XCB, which answers a window that is gone (a window manager that
// ended) with an error value instead of the program's X error handler.
xcb_window_t supportingWindow(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t check) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t found = 0;
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 &&
        xcb_get_property_value_length(reply) == 4)
        found = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return found;
}

// A request to the window manager about `window` (EWMH client message).
void sendToRoot(::Display* display, Window window, Atom message, std::initializer_list<long> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = message;
    event.xclient.format = 32;
    int i = 0;
    for (long value : data)
        event.xclient.data.l[i++] = value;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

}  // namespace

bool windowManagerRuns(::Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    xcb_connection_t* connection = XGetXCBConnection(display);
    const xcb_window_t named = supportingWindow(connection, static_cast<xcb_window_t>(DefaultRootWindow(display)),
                                                static_cast<xcb_atom_t>(check));
    return named != 0 && supportingWindow(connection, named, static_cast<xcb_atom_t>(check)) == named;
}

FullScreenWindow showFullScreen(::Display* display, unsigned long window, int x, int y, int width, int height,
                                double timeoutSeconds) {
    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    const Atom state = atom("_NET_WM_STATE");
    const Atom fullScreen = atom("_NET_WM_STATE_FULLSCREEN");
    XSelectInput(display, window, StructureNotifyMask | FocusChangeMask | PropertyChangeMask);
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fullScreen), 1);
    // The server's time now, from the change's notification: as the time of
    // the user's last action here, it lets a window manager that keeps new
    // windows from taking the focus see that this one was asked for.
    XEvent changed;
    XWindowEvent(display, window, PropertyChangeMask, &changed);
    const long now = static_cast<long>(changed.xproperty.time);
    XChangeProperty(display, window, atom("_NET_WM_USER_TIME"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&now), 1);
    const long bypass = 1;  // the compositor leaves the window's frames alone
    XChangeProperty(display, window, atom("_NET_WM_BYPASS_COMPOSITOR"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&bypass), 1);
    const long noDecorations[5] = {2, 0, 0, 0, 0};  // Motif hints: decorations given, none
    const Atom motif = atom("_MOTIF_WM_HINTS");
    XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(noDecorations), 5);
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(display, window, &hints);
    XSizeHints place{};
    place.flags = USPosition | USSize;
    place.x = x;
    place.y = y;
    place.width = width;
    place.height = height;
    XSetWMNormalHints(display, window, &place);

    XMapRaised(display, window);

    FullScreenWindow shown;
    int currentWidth = width;
    int currentHeight = height;
    auto covers = [&] {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child);
        return rootX == x && rootY == y && currentWidth == width && currentHeight == height;
    };
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(timeoutSeconds));
    while (!(shown.mapped && shown.coversDisplay && shown.focused)) {
        if (XPending(display) == 0) {
            const double left = std::chrono::duration<double, std::milli>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            pollfd readable = {ConnectionNumber(display), POLLIN, 0};
            poll(&readable, 1, static_cast<int>(std::ceil(left)));
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.xany.window != window)
            continue;
        switch (event.type) {
        case MapNotify:
            shown.mapped = true;
            shown.coversDisplay = covers();
            // Again, now that it is mapped: some window managers read the state
            // only from messages, and leave a new window unfocused unless asked.
            // (Sources: 1 = an application.)
            sendToRoot(display, window, state, {1 /* add */, static_cast<long>(fullScreen), 0, 1});
            sendToRoot(display, window, atom("_NET_ACTIVE_WINDOW"), {1, now, 0});
            break;
        case UnmapNotify: shown.mapped = false; break;
        case ConfigureNotify:
            currentWidth = event.xconfigure.width;
            currentHeight = event.xconfigure.height;
            if (shown.mapped)
                shown.coversDisplay = covers();
            break;
        case FocusIn:
        case FocusOut:
            if (event.xfocus.detail != NotifyPointer && event.xfocus.detail != NotifyInferior)
                shown.focused = event.type == FocusIn;
            break;
        default: break;
        }
    }
    XSelectInput(display, window, NoEventMask);
    XEvent dropped;
    while (
        XCheckWindowEvent(display, window, StructureNotifyMask | FocusChangeMask | PropertyChangeMask, &dropped)) {
    }
    return shown;
}

}  // namespace Fovix
