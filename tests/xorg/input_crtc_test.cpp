// Pointer positions beside a second monitor: on Xorg with the dummy driver, a
// second output is put to the left of the main display, which then starts at
// root x = 1024. Positions read and pointer moves stay in main-display pixels.
#include <fovix.h>

#include <gtest/gtest.h>

#include "XTestHands.h"  // after GoogleTest, whose names X11's macros would clash with

#include <X11/extensions/Xrandr.h>

#include <cstring>

using Fovix::Input;
using Fovix::Mouse;
using Fovix::Point;
using FovixTest::eventually;
using FovixTest::Hands;

namespace {

// DUMMY1 lit at 1024x768 at the root's left edge, DUMMY0 (the main display)
// moved to its right: as `xrandr --output DUMMY1 --mode 1024x768_60 --left-of DUMMY0`.
bool putSecondOutputLeftOfMain(::Display* display) {
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources)
        return false;
    RROutput main = 0, second = 0;
    RRMode mode = 0;
    for (int i = 0; i < resources->nmode; ++i)
        if (std::strcmp(resources->modes[i].name, "1024x768_60") == 0)
            mode = resources->modes[i].id;
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (std::strcmp(info->name, "DUMMY0") == 0)
            main = resources->outputs[i];
        if (std::strcmp(info->name, "DUMMY1") == 0)
            second = resources->outputs[i];
        XRRFreeOutputInfo(info);
    }
    bool done = false;
    if (main && second && mode && resources->ncrtc >= 2) {
        XRRAddOutputMode(display, second, mode);
        XRRCrtcInfo* mainCrtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0]);
        XGrabServer(display);
        XRRSetScreenSize(display, root, 2048, 768, 541, 203);
        done = XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, 1024, 0, mainCrtc->mode,
                                RR_Rotate_0, &main, 1) == RRSetConfigSuccess &&
               XRRSetCrtcConfig(display, resources, resources->crtcs[1], CurrentTime, 0, 0, mode, RR_Rotate_0,
                                &second, 1) == RRSetConfigSuccess;
        XUngrabServer(display);
        XSync(display, False);
        XRRFreeCrtcInfo(mainCrtc);
    }
    XRRFreeScreenResources(resources);
    return done;
}

TEST(PointerBesideASecondMonitor, PositionsAndMovesAreInMainDisplayPixels) {
    Fovix::initialize();
    ASSERT_TRUE(Input::runningInputListner);
    Hands hands;
    ASSERT_TRUE(hands.ready());
    // The layout changes under the running listener.
    ASSERT_TRUE(putSecondOutputLeftOfMain(hands.display()));

    hands.moveTo(1024 + 512, 384);  // the main display's centre
    EXPECT_TRUE(eventually([] { return Mouse::x == 512 && Mouse::y == 384; }))
        << "read (" << Mouse::x << ", " << Mouse::y << ")";
    hands.moveTo(10, 20);  // on the other monitor
    EXPECT_TRUE(eventually([] { return Mouse::x == 10 - 1024 && Mouse::y == 20; }))
        << "read (" << Mouse::x << ", " << Mouse::y << ")";

    Mouse::position = Point(100, 200);
    EXPECT_EQ(hands.pointer().x, 1024 + 100);
    EXPECT_EQ(hands.pointer().y, 200);
    Mouse::x = -50;  // kept on the main display
    EXPECT_EQ(hands.pointer().x, 1024);
    Mouse::x = 5000;
    EXPECT_EQ(hands.pointer().x, 2047);

    // Sampled by the program itself, without the listener.
    Input::stopListener();
    hands.moveTo(1024 + 300, 100);
    Mouse::update();
    EXPECT_EQ(Mouse::x, 300);
    EXPECT_EQ(Mouse::y, 100);
    // A listener started on this layout.
    Input::startListener();
    hands.moveTo(1024 + 7, 8);
    EXPECT_TRUE(eventually([] { return Mouse::x == 7 && Mouse::y == 8; }))
        << "read (" << Mouse::x << ", " << Mouse::y << ")";
}

}  // namespace
