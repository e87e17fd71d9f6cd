// Wayland desktops. The same tests run on Xwayland under weston's headless
// backend and under headless mutter (its monitor at 75 Hz, while Xwayland's
// Present clock ticks at 60); on Xvfb with mutter as its X11 window manager;
// and on bare Xvfb and Xorg's dummy driver, where the take-over must stay as
// it was. FOVIX_TEST_SERVER names the server.
#include "TestSupport.h"
#include "Xwayland.h"

#include <fovix.h>

#include <gtest/gtest.h>

// After GoogleTest, whose names X's macros (None, Bool) would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include "XConnection.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Fovix::Canvas;
using Fovix::Color;

namespace {

const std::string server = FOVIX_TEST_SERVER;
const bool xwayland = server == "weston" || server == "mutter";
const bool windowManager = xwayland || server == "xvfb-mutter";
const char* const canvasName = "Fovix Window";

// The test's own connection to the display.
class Screen : public FovixTest::XConnection {
public:
    // The viewable window named "Fovix Window", anywhere in the tree (a
    // window manager puts it into a frame of its own); 0 when there is none.
    Window canvasWindow() const { return findCanvas(root); }

    bool overrideRedirect(Window window) const {
        XWindowAttributes a;
        return XGetWindowAttributes(display, window, &a) && a.override_redirect;
    }

    std::vector<Atom> atoms(Window window, const char* property) const {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> found;
        if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 32, False, XA_ATOM,
                               &type, &format, &count, &after, &data) == Success &&
            type == XA_ATOM && format == 32)
            found.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
        if (data)
            XFree(data);
        return found;
    }
    bool hasState(Window window, const char* state) const {
        const Atom wanted = XInternAtom(display, state, False);
        for (Atom a : atoms(window, "_NET_WM_STATE"))
            if (a == wanted)
                return true;
        return false;
    }

    // Where the window lies on the root window: x, y, width, height.
    std::vector<int> placement(Window window) const {
        XWindowAttributes a{};
        XGetWindowAttributes(display, window, &a);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
        return {x, y, a.width, a.height};
    }

    // The window the window manager calls active (_NET_ACTIVE_WINDOW), 0 for none.
    Window activeWindow() const {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window active = 0;
        if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            type == XA_WINDOW && format == 32 && count == 1)
            active = *reinterpret_cast<Window*>(data);
        if (data)
            XFree(data);
        return active;
    }

    Window focus() const {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(display, &focused, &revert);
        return focused;
    }

    // A pixel of the window as 0xRRGGBB, read from the window itself as
    // `xwd -id` does (Xwayland refuses to read the root window).
    unsigned long windowPixel(Window window, int x, int y) const {
        XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            throw std::runtime_error("XGetImage failed");
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return pixel;
    }

    std::vector<int> pointer() const {
        Window r = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(display, root, &r, &child, &x, &y, &wx, &wy, &mask);
        return {x, y};
    }

    // The first gamma ramp of the first active CRTC, red channel.
    std::vector<unsigned short> gammaRamp() const {
        std::vector<unsigned short> ramp;
        XRRScreenResources* res = XRRGetScreenResourcesCurrent(display, root);
        for (int i = 0; res && i < res->ncrtc && ramp.empty(); ++i) {
            XRRCrtcInfo* info = XRRGetCrtcInfo(display, res, res->crtcs[i]);
            if (info && info->mode) {
                XRRCrtcGamma* gamma = XRRGetCrtcGamma(display, res->crtcs[i]);
                ramp.assign(gamma->red, gamma->red + gamma->size);
                XRRFreeGamma(gamma);
            }
            if (info)
                XRRFreeCrtcInfo(info);
        }
        if (res)
            XRRFreeScreenResources(res);
        return ramp;
    }

    // Whether the server still answers.
    void sync() const { XSync(display, False); }

    ::Display* x() const { return display; }

private:
    Window findCanvas(Window parent) const {
        Window rootReturn = 0, parentReturn = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes a;
            if (XFetchName(display, children[i], &name) && name && std::string(name) == canvasName &&
                XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
            if (name)
                XFree(name);
            if (!found)
                found = findCanvas(children[i]);
        }
        if (children)
            XFree(children);
        return found;
    }
};

// What weston's output shows now, as 0xRRGGBB at (x, y): its own picture,
// taken by weston-screenshooter.
std::vector<unsigned long> compositorPixels(const std::vector<std::pair<int, int>>& points) {
    FovixTest::TemporaryFolder folder;
    const FovixTest::ProcessResult shot = FovixTest::runProgram(
        "/bin/sh", {"-c", "cd \"$0\" && weston-screenshooter", folder.path()}, {}, 30);
    if (shot.exitStatus != 0)
        throw std::runtime_error("weston-screenshooter failed: " + shot.errors);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const Fovix::Image picture(entry.path().string());
        std::vector<unsigned long> pixels;
        for (const auto& [x, y] : points) {
            const Color c = picture.getPix(x, y);
            auto level = [](double v) { return static_cast<unsigned long>(std::lround(v * 255)); };
            pixels.push_back(level(c.r) << 16 | level(c.g) << 8 | level(c.b));
        }
        return pixels;
    }
    throw std::runtime_error("weston-screenshooter wrote no picture");
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// ---- The server ---------------------------------------------------------------------

TEST(Desktop, XwaylandIsRecognisedByTheServerItself) {
    Screen screen;
    EXPECT_EQ(Fovix::isXwayland(screen.x()), xwayland);
}

TEST(Desktop, AProgramSaysOnceThatItRunsUnderXwayland) {
    const FovixTest::ProcessResult run = FovixTest::runProgram(FovixTest::testProgram("canvas_probe"), {}, {}, 60);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output, "canvas 1024x768\n");
    EXPECT_EQ(countOf(run.errors, "Xwayland"), xwayland ? 1 : 0) << run.errors;
    if (xwayland) {
        EXPECT_NE(run.errors.find("on Xorg"), std::string::npos) << run.errors;
    }
}

TEST(Desktop, AModeTheDisplayDoesNotReallySwitchToIsRefused) {
    Screen screen;
    const std::vector<int> before = screen.placement(DefaultRootWindow(screen.x()));
    if (server == "xorg") {
        // Xorg switches for real: the take-over is unchanged.
        Canvas canvas(800, 600, 32, 60, Canvas::FULLSCREEN);
        EXPECT_EQ(canvas.getWidth(), 800);
        return;
    }
    FovixTest::expectException([] { Canvas canvas(800, 600, 32, 60, Canvas::FULLSCREEN); },
                               "Fovix::APICanvasProperties", "API Error",
                               "Specified display mode was not available.");
    EXPECT_EQ(screen.placement(DefaultRootWindow(screen.x())), before);
}

TEST(Desktop, TheCurrentModeCanBeRequested) {
    const double rate = server == "mutter" ? 75 : 60;  // the compositor's monitor
    Canvas canvas(1024, 768, 32, rate, Canvas::FULLSCREEN);
    EXPECT_EQ(canvas.getWidth(), 1024);
    EXPECT_EQ(canvas.getHeight(), 768);
}

// Escape typed as a real keyboard types it, through the compositor, ends
// Spintop: its window holds the compositor's keyboard focus. (Weston's headless
// backend has no seat, so no keyboard; Xvfb and Xorg have no compositor: their
// keys are tested with XTest elsewhere.)
TEST(Desktop, EscapeFromTheCompositorEndsSpintop) {
    if (server != "mutter")
        GTEST_SKIP() << "no compositor-level keyboard on " << server;
    FovixTest::TemporaryFolder home;
    const FovixTest::ProcessResult run = FovixTest::runProgram(
        FOVIX_COMPOSITOR_KEY, {"--within", "40", "0xff1b", "--", FOVIX_SPINTOP}, {"HOME=" + home.path()}, 60);
    EXPECT_EQ(run.exitStatus, 0) << "124: Spintop was still running\n" << run.errors;
    EXPECT_EQ(countOf(run.errors, "Xwayland"), 1) << run.errors;
}

// ---- One canvas, as an experiment has ----------------------------------------------

class DesktopCanvas : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Fovix::Input::initialize();
        canvas = std::make_unique<Canvas>(Canvas::FULLSCREEN);
    }
    static void TearDownTestSuite() { canvas.reset(); }

    static std::unique_ptr<Canvas> canvas;
    Screen screen;
};

std::unique_ptr<Canvas> DesktopCanvas::canvas;

TEST_F(DesktopCanvas, TheWindowCoversTheDisplayAndHoldsTheKeyboard) {
    const Window window = screen.canvasWindow();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(screen.placement(window), (std::vector<int>{0, 0, 1024, 768}));
    if (server != "weston") {
        // (Weston's window manager keeps X's focus where its seat's is, and
        // its headless backend has no seat.)
        EXPECT_EQ(screen.focus(), window);
    }
    // A window manager's full-screen window where one runs; the override-redirect
    // take-over on a bare X server, as before.
    EXPECT_EQ(screen.overrideRedirect(window), !windowManager);
    if (windowManager) {
        EXPECT_TRUE(screen.hasState(window, "_NET_WM_STATE_FULLSCREEN"));
    }
    if (server == "mutter" || server == "xvfb-mutter") {
        EXPECT_EQ(screen.activeWindow(), window);  // the keyboard goes to it
    }
}

TEST_F(DesktopCanvas, FramesReachTheWindowAndTheCompositor) {
    const Window window = screen.canvasWindow();
    ASSERT_NE(window, 0u);
    for (int frame = 0; frame < 60; ++frame) {
        canvas->clear(frame % 2 ? Color(1, 1, 0, 1) : Color(0, 0, 1, 1), Canvas::BACK);
        canvas->flip(1);
    }
    EXPECT_EQ(screen.windowPixel(window, 0, 0), 0xffff00UL);
    EXPECT_EQ(screen.windowPixel(window, 1023, 767), 0xffff00UL);
    if (server == "weston") {
        // Shown by the compositor, over its panel (along the top) too, once it
        // has repainted with the last frame: on a busy machine that comes later.
        const std::vector<unsigned long> yellow(3, 0xffff00);
        std::vector<unsigned long> shown;
        for (int attempt = 0; attempt < 20 && shown != yellow; ++attempt)
            shown = compositorPixels({{0, 0}, {512, 10}, {1023, 767}});
        EXPECT_EQ(shown, yellow);
    }
}

// Under Xwayland the refresh rate is the Present clock's, which paces the
// flips, where the mode's figure disagrees with it (mutter's 75 Hz monitor is
// a 74.90 Hz mode, while Xwayland's clock ticks at 60 Hz); elsewhere the mode's.
// Frame records under Xwayland are estimates: a frame is on screen when the
// compositor repaints, which no stamp of the X server's tells.
TEST_F(DesktopCanvas, RefreshRateAndFrameRecordsSayWhatIsKnown) {
    const struct {
        const char* server;
        double rate;
        double tolerance;
    } expected[] = {
        {"weston", 60, 0.5},  // 59.92 (the mode) or the clock's 60.0: too close to tell apart on a busy machine
        {"mutter", 60, 1.0}, {"xvfb-mutter", 60, 0}, {"xvfb", 60, 0}, {"xorg", 65e6 / (1344.0 * 806), 0},
    };
    for (const auto& e : expected)
        if (server == e.server) {
            EXPECT_NEAR(canvas->getRefreshRate(), e.rate, e.tolerance == 0 ? 1e-9 : e.tolerance);
        }

    canvas->startFrameLog(30);
    for (int frame = 0; frame < 30; ++frame) {
        canvas->clear(Color(0, 0, 1, 1), Canvas::BACK);
        canvas->flip(1);
    }
    canvas->stopFrameLog();
    int stamped = 0;
    for (const Canvas::FrameRecord& r : canvas->frameLog())
        stamped += r.source == Canvas::FrameRecord::SERVER_STAMP;
    if (xwayland) {
        EXPECT_EQ(stamped, 0);
    } else {
        EXPECT_GT(stamped, 0);
    }
}

// A warp is not sent under Xwayland, which does not honour it (and crashed
// under weston without a seat); elsewhere the pointer moves as before.
TEST_F(DesktopCanvas, PointerWarpsAreSkippedUnderXwayland) {
    const std::vector<int> before = screen.pointer();
    Fovix::Mouse::position = Fovix::Point(100, 200);
    screen.sync();  // the server is still there
    EXPECT_EQ(screen.pointer(), xwayland ? before : (std::vector<int>{100, 200}));
    if (xwayland) {
        Fovix::Mouse::update();  // the pointer where it is
        EXPECT_EQ(static_cast<int>(Fovix::Mouse::x), before[0]);
        EXPECT_EQ(static_cast<int>(Fovix::Mouse::y), before[1]);
    }
}

// Under Xwayland the display refuses gamma ramps, as one without RandR: the
// ramp Xwayland would store and never show stays as it was, and calibration
// corrects colours in software.
TEST_F(DesktopCanvas, GammaFallsToSoftwareUnderXwayland) {
    const std::vector<unsigned short> ramp = screen.gammaRamp();
    if (!xwayland) {
        canvas->setGammaValue(2.2, 2.2, 2.2);
        EXPECT_NE(screen.gammaRamp(), ramp);
        Color::setGammaValue(2.0, 2.0, 2.0);
        EXPECT_EQ(Color::getCalibrationMode(), Color::HARDWARE_GAMMA_VALUE);
        return;
    }
    const char* const refused = "Failed to set color calibration table for the video renderer.";
    FovixTest::expectException([] { canvas->setGammaValue(2.2, 2.2, 2.2); }, "Fovix::APICanvasProperties",
                               "API ERROR", refused);
    const std::vector<double> identity = [] {
        std::vector<double> t(256);
        for (int i = 0; i < 256; ++i)
            t[i] = i / 255.0;
        return t;
    }();
    FovixTest::expectException([&] { canvas->setGammaTable(identity, identity, identity); },
                               "Fovix::APICanvasProperties", "API ERROR", refused);
    Color::setGammaValue(2.0, 2.0, 2.0);
    EXPECT_EQ(Color::getCalibrationMode(), Color::SOFTWARE_GAMMA_VALUE);
    canvas->clear(Color(0.25), Canvas::BACK);
    canvas->flip(1);
    EXPECT_EQ(screen.windowPixel(screen.canvasWindow(), 512, 384), 0x808080UL);
    EXPECT_EQ(screen.gammaRamp(), ramp);
}

}  // namespace
