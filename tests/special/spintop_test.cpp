// Spintop as a user runs it: installed with its picture, started as a program of
// its own on this test's Xvfb, watched through screenshots of the root window
// and driven with XTest pointer motion and key presses.
#include "TestSupport.h"

#include <gtest/gtest.h>

// After GoogleTest, whose names X's macros (None, Bool) would otherwise replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "XConnection.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;
using SteadyClock = std::chrono::steady_clock;

const unsigned long grey = 0x808080;
const unsigned long white = 0xffffff;
const double diskRadius = 180;  // the disk drawn in Spintop.png

// A rectangle of the screen as 0xRRGGBB values.
struct Shot {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<unsigned long> pixels;
    unsigned long at(int x, int y) const { return pixels[(y - top) * width + (x - left)]; }
};

// The test's own connection to the display.
class Screen : public FovixTest::XConnection {
public:
    Screen() {
        width = DisplayWidth(display, DefaultScreen(display));
        height = DisplayHeight(display, DefaultScreen(display));
    }

    Shot grab(int left, int top, int w, int h) const {
        XImage* image = XGetImage(display, root, left, top, w, h, AllPlanes, ZPixmap);
        if (!image)
            throw std::runtime_error("XGetImage failed");
        Shot shot{left, top, w, h, {}};
        shot.pixels.reserve(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                shot.pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
        XDestroyImage(image);
        return shot;
    }
    Shot grabAll() const { return grab(0, 0, width, height); }

    void movePointer(int x, int y) const {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XSync(display, False);
    }
    void tap(KeySym key) const {
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XSync(display, False);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
    }

    // The screen centre as Spintop computes it: width / 2 - 0.5.
    double centerX() const { return width / 2 - 0.5; }
    double centerY() const { return height / 2 - 0.5; }

    int width = 0;
    int height = 0;
};

// How Spintop ended, and when.
struct Ending {
    FovixTest::ProcessResult result;
    SteadyClock::time_point when;
};

// Installs Spintop's component into a temporary prefix.
class InstalledSpintop {
public:
    InstalledSpintop() {
        const std::string command = std::string(FOVIX_CMAKE_COMMAND);
        installed = FovixTest::runProgram(
            command,
            {"--install", FOVIX_BINARY_DIR, "--component", "Spintop", "--prefix", folder.path() + "/prefix"}, {},
            120);
    }
    std::string program() const { return folder.path() + "/prefix/bin/Spintop"; }
    std::string picture() const { return folder.path() + "/prefix/bin/Spintop.png"; }
    std::string home() const { return folder.path() + "/home"; }
    // The user's folders point into the temporary folder.
    std::vector<std::string> environment() const {
        return {"HOME=" + home(), "XDG_CONFIG_HOME=" + home() + "/.config"};
    }

    FovixTest::TemporaryFolder folder;
    FovixTest::ProcessResult installed;
};

std::future<Ending> start(const std::string& program, const std::vector<std::string>& env) {
    return std::async(std::launch::async, [program, env] {
        Ending ending{FovixTest::runProgram(program, {}, env, 60), {}};
        ending.when = SteadyClock::now();
        return ending;
    });
}

bool insideDisk(const Screen& screen, int x, int y, double radius) {
    return std::hypot(x - screen.centerX(), y - screen.centerY()) <= radius;
}

// Where the instruction's glyphs may lie: from x = 100 on, on the rows just
// above y = 100, which is the bottom of the line.
bool insideInstruction(int x, int y) { return x >= 100 && x < 400 && y >= 88 && y <= 101; }

// The angle, in degrees clockwise on the screen from the right, of the white
// mark near the disk's rim; NaN when there is none.
double markAngle(const Screen& screen, const Shot& shot) {
    double sumX = 0, sumY = 0;
    int count = 0;
    for (int y = shot.top; y < shot.top + shot.height; ++y)
        for (int x = shot.left; x < shot.left + shot.width; ++x)
            if (shot.at(x, y) == white && insideDisk(screen, x, y, diskRadius + 2)) {
                sumX += x - screen.centerX();
                sumY += y - screen.centerY();
                ++count;
            }
    if (count < 50)
        return std::nan("");
    return std::atan2(sumY / count, sumX / count) * 180 / M_PI;
}

Shot grabDisk(const Screen& screen) {
    const int r = static_cast<int>(diskRadius) + 4;
    return screen.grab(screen.width / 2 - r, screen.height / 2 - r, 2 * r, 2 * r);
}

// Waits until the screen shows the grey background and the disk's mark.
bool waitForSpintop(const Screen& screen) {
    const auto deadline = SteadyClock::now() + Seconds(30);
    while (SteadyClock::now() < deadline) {
        const Shot corner = screen.grab(0, 0, 1, 1);
        if (corner.at(0, 0) == grey && !std::isnan(markAngle(screen, grabDisk(screen))))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class SpintopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { spintop = new InstalledSpintop(); }
    static void TearDownTestSuite() {
        delete spintop;
        spintop = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(spintop->installed.exitStatus, 0) << spintop->installed.output << spintop->installed.errors;
        ASSERT_TRUE(fs::exists(spintop->program()));
        ASSERT_TRUE(fs::exists(spintop->picture()));
    }

    static InstalledSpintop* spintop;
    Screen screen;
};

InstalledSpintop* SpintopTest::spintop = nullptr;

TEST_F(SpintopTest, SpinsWithThePointerAndEndsWithEscape) {
    screen.movePointer(screen.width / 2, screen.height / 2);
    auto running = start(spintop->program(), spintop->environment());
    ASSERT_TRUE(waitForSpintop(screen)) << "Spintop did not show its screen";

    // Grey everywhere but the instruction and the disk, which is centred.
    const Shot first = screen.grabAll();
    int whiteInInstruction = 0, textLeft = screen.width, textBottom = -1;
    int minX = screen.width, maxX = -1, minY = screen.height, maxY = -1;
    int stray = 0;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const unsigned long p = first.at(x, y);
            if (p == grey)
                continue;
            if (insideInstruction(x, y)) {
                if (p == white) {
                    ++whiteInInstruction;
                    textLeft = std::min(textLeft, x);
                    textBottom = std::max(textBottom, y);
                }
                stray += p != white;
            } else if (insideDisk(screen, x, y, diskRadius + 2)) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            } else {
                ++stray;
            }
        }
    EXPECT_EQ(stray, 0) << "pixels neither grey, nor instruction, nor disk";
    EXPECT_GT(whiteInInstruction, 100);
    EXPECT_NEAR(textLeft, 100, 1) << "the line starts at x = 100";
    EXPECT_NEAR(textBottom, 99.5, 1.5) << "the line stands on y = 100";
    EXPECT_NEAR((minX + maxX) / 2.0, screen.centerX(), 1.0);
    EXPECT_NEAR((minY + maxY) / 2.0, screen.centerY(), 1.0);
    EXPECT_NEAR(maxX - minX + 1, 2 * diskRadius + 1, 3);
    EXPECT_NEAR(maxY - minY + 1, 2 * diskRadius + 1, 3);

    // 50 pixels right of the centre: a clockwise turn of about pi degrees a frame.
    screen.movePointer(screen.width / 2 + 50, screen.height / 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Shot before = grabDisk(screen);
    const double a = markAngle(screen, before);
    ASSERT_FALSE(std::isnan(a));
    // The next screenshot that shows a turn, a few frames later.
    Shot after;
    double turn = 0;
    for (int tries = 0; tries < 50 && std::fabs(turn) < 0.5; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        after = grabDisk(screen);
        const double b = markAngle(screen, after);
        ASSERT_FALSE(std::isnan(b));
        turn = std::remainder(b - a, 360.0);
    }
    EXPECT_GT(turn, 2.0) << "the disk must turn clockwise";
    EXPECT_LT(turn, 90.0);

    // The whole disk turned by that angle, not only the mark.
    int compared = 0, matched = 0;
    const double rad = M_PI / 180;
    for (double r = 40; r <= diskRadius - 8; r += 12)
        for (double phi = 0; phi < 360; phi += 4) {
            const int xa = static_cast<int>(std::lround(screen.centerX() + r * std::cos(phi * rad)));
            const int ya = static_cast<int>(std::lround(screen.centerY() + r * std::sin(phi * rad)));
            const double psi = (phi + turn) * rad;
            const int xb = static_cast<int>(std::lround(screen.centerX() + r * std::cos(psi)));
            const int yb = static_cast<int>(std::lround(screen.centerY() + r * std::sin(psi)));
            ++compared;
            matched += before.at(xa, ya) == after.at(xb, yb);
        }
    EXPECT_GT(matched, compared * 9 / 10) << matched << " of " << compared << " points match";

    const auto pressed = SteadyClock::now();
    screen.tap(XK_Escape);
    ASSERT_EQ(running.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const Ending ending = running.get();
    EXPECT_LE(Seconds(ending.when - pressed).count(), 1.0);
    EXPECT_EQ(ending.result.exitStatus, 0);
    EXPECT_EQ(ending.result.signal, 0);
    EXPECT_EQ(ending.result.output, "");
}

TEST_F(SpintopTest, WithoutItsPictureReportsTheFileAndEndsWithOne) {
    const std::string alone = spintop->folder.path() + "/alone";
    fs::create_directories(alone);
    fs::copy_file(spintop->program(), alone + "/Spintop");

    const auto result = FovixTest::runProgram(alone + "/Spintop", {}, spintop->environment(), 30);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.output.find("[FILE ACCESS ERROR] Failed to open the requested file.\n"), std::string::npos)
        << result.output;
}

}  // namespace
