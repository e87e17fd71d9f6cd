#include "DisplayClaim.h"

#include "XHelpers.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace Fovix {

namespace {

// The claims this program holds, so that a canvas given back hands the
// selection to another of the same CRTC.
std::mutex claimsLock;
std::vector<DisplayClaim*> claims;

// The name and process of the program that owns a claim window; "" when it is gone.
std::string programOf(::Display* display, Window window, long& pid) {
    XErrorTrap trap(display);  // the owner may go meanwhile
    std::string name;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_FOVIX_PROGRAM", False), 0, 1024, False,
                           XA_STRING, &type, &format, &count, &after, &data) == Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    data = nullptr;
    pid = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
        if (count == 1 && format == 32)
            pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    if (trap.sync() != 0)
        return "";
    return name.empty() ? "a program" : name;
}

}  // namespace

DisplayClaim::DisplayClaim(::Display* display, unsigned long crtc)
    : display(display), displayName(DisplayString(display)), selectionName("_FOVIX_CRTC_" + std::to_string(crtc)) {
    selection = XInternAtom(display, selectionName.c_str(), False);
    const Window current = XGetSelectionOwner(display, selection);
    if (current != None) {
        long pid = 0;
        const std::string name = programOf(display, current, pid);
        if (!name.empty() && pid != static_cast<long>(getpid())) {
            otherHolder = name + " (process " + std::to_string(pid) + ")";
            return;
        }
    }
    // A window that names the program, and the selection through it.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    window = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                           CWOverrideRedirect, &attributes);
    const std::string name = program_invocation_short_name;
    XChangeProperty(display, window, XInternAtom(display, "_FOVIX_PROGRAM", False), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(name.size()));
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XSetSelectionOwner(display, selection, window, CurrentTime);
    const Window taken = XGetSelectionOwner(display, selection);
    if (taken == window) {
        heldByUs = true;
        std::lock_guard<std::mutex> lock(claimsLock);
        claims.push_back(this);
        return;
    }
    // Another program took it at the same moment.
    long otherPid = 0;
    const std::string other = programOf(display, taken, otherPid);
    otherHolder = (other.empty() ? std::string("a program") : other) + " (process " + std::to_string(otherPid) +
                  ")";
}

// Another canvas of this program on the same CRTC keeps the display claimed.
DisplayClaim::~DisplayClaim() {
    if (!window)
        return;
    if (heldByUs) {
        std::lock_guard<std::mutex> lock(claimsLock);
        claims.erase(std::find(claims.begin(), claims.end(), this));
        const auto heir = std::find_if(claims.begin(), claims.end(), [this](const DisplayClaim* c) {
            return c->selectionName == selectionName && c->displayName == displayName;
        });
        if (heir != claims.end()) {
            XSetSelectionOwner((*heir)->display, (*heir)->selection, (*heir)->window, CurrentTime);
            XFlush((*heir)->display);
        }
    }
    XDestroyWindow(display, window);
    XSync(display, False);
}

}  // namespace Fovix
