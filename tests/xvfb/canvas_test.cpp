// The canvas on a real X server (Xvfb with GLX, RandR and Present at 60 Hz):
// take-over and give-back, set-up rules, clearing, queries and the facade.
#include <gtest/gtest.h>

#include <fovix.h>

#include "DisplayProbe.h"  // after gtest: X11 defines macros such as None
#include "TestSupport.h"

#include <cmath>
#include <functional>
#include <string>

using Fovix::Canvas;
using Fovix::Color;
using FovixTest::DisplayProbe;
using FovixTest::expectException;
using FovixTest::glPixel;

namespace {

// Packed 0xRRGGBB values, as compared with glPixel and screenPixel.
constexpr unsigned long red = 0xff0000, green = 0x00ff00, blue = 0x0000ff;

}  // namespace

// Starts from a visible pointer and no full-screen window. The canvas must cover the whole screen
// from the origin, take the input focus and hide the pointer; release must undo all of this, and
// the destructor after release must leave nothing behind.
TEST(CanvasTakeOver, CoversTheScreenHidesThePointerAndGivesEverythingBack) {
    DisplayProbe probe;
    probe.movePointer(300, 200);
    ASSERT_TRUE(probe.fullScreenWindows().empty());
    ASSERT_FALSE(probe.pointerHidden());
    {
        Canvas canvas(Canvas::FULLSCREEN);
        EXPECT_EQ(canvas.getWidth(), 1024);
        EXPECT_EQ(canvas.getHeight(), 768);
        EXPECT_EQ(canvas.getColorDepth(), 32);
        EXPECT_DOUBLE_EQ(canvas.getRefreshRate(), 60.0);  // Xvfb's mode has no timings
        EXPECT_DOUBLE_EQ(canvas.RefreshRate, 60.0);

        const auto windows = probe.fullScreenWindows();
        ASSERT_EQ(windows.size(), 1u);
        XWindowAttributes a;
        XGetWindowAttributes(probe.x(), windows[0], &a);
        EXPECT_EQ(a.x, 0);
        EXPECT_EQ(a.y, 0);
        EXPECT_EQ(a.width, 1024);
        EXPECT_EQ(a.height, 768);
        Window focus;
        int revert;
        XGetInputFocus(probe.x(), &focus, &revert);
        EXPECT_EQ(focus, windows[0]);
        EXPECT_TRUE(probe.pointerHidden());

        canvas.release();
        EXPECT_TRUE(probe.fullScreenWindows().empty());
        EXPECT_FALSE(probe.pointerHidden());
        canvas.release();  // harmless twice
    }
    EXPECT_TRUE(probe.fullScreenWindows().empty());
}

// flip(0) throws inside the try block, so the canvas is destroyed while unwinding, and that alone
// must remove the window and show the pointer again.
TEST(CanvasTakeOver, DestructionByAnExceptionGivesTheDisplayBack) {
    DisplayProbe probe;
    probe.movePointer(10, 10);
    try {
        Canvas canvas(Canvas::FULLSCREEN);
        ASSERT_TRUE(probe.pointerHidden());
        canvas.flip(0);
    } catch (const Fovix::Exception&) {
    }
    EXPECT_TRUE(probe.fullScreenWindows().empty());
    EXPECT_FALSE(probe.pointerHidden());
}

// set on a live canvas throws Canvas::Error::ALREADY_SET and leaves the canvas drawable; after
// release the same object can be set again.
TEST(CanvasSetUp, SetOnALiveCanvasThrowsAlreadySetAndAfterReleaseSetsAgain) {
    Canvas canvas(Canvas::FULLSCREEN);
    try {
        canvas.set(Canvas::FULLSCREEN);
        FAIL() << "set on a live canvas succeeded";
    } catch (Canvas::Error e) {
        EXPECT_EQ(e, Canvas::Error::ALREADY_SET);
    }
    EXPECT_EQ(canvas.getWidth(), 1024);  // still live and unchanged
    canvas.clear(Color(0, 1, 0, 1), Canvas::BACK);
    EXPECT_EQ(glPixel(GL_BACK, 0, 0, 768), green);

    canvas.release();
    canvas.set(Canvas::FULLSCREEN);
    EXPECT_EQ(canvas.getWidth(), 1024);
}

// The first canvas set up becomes the default; a second canvas and an explicit setDefaultCanvas do
// not replace it while it is registered.
TEST(CanvasSetUp, TheFirstCanvasStaysTheDefault) {
    Canvas first(Canvas::FULLSCREEN);
    ASSERT_EQ(Fovix::Display::the_canvas, &first);
    Canvas second(Canvas::FULLSCREEN);
    EXPECT_EQ(Fovix::Display::the_canvas, &first);
    Fovix::Display::setDefaultCanvas(&second);
    EXPECT_EQ(Fovix::Display::the_canvas, &first);
}

// Destroying the default canvas resets the_canvas to nullptr, so Display calls throw NO CANVAS
// until a new canvas registers itself.
TEST(CanvasSetUp, ADestroyedDefaultCanvasWithdrawsItsRegistration) {
    {
        Canvas first(Canvas::FULLSCREEN);
        ASSERT_EQ(Fovix::Display::the_canvas, &first);
    }
    EXPECT_EQ(Fovix::Display::the_canvas, nullptr);
    expectException([] { Fovix::Display::getWidth(); }, typeid(Fovix::Display), "NO CANVAS",
                    "There is no canvas to draw on: set up a Canvas first.");

    Canvas later(Canvas::FULLSCREEN);
    EXPECT_EQ(Fovix::Display::the_canvas, &later);
}

// A released default canvas stays registered: calibration through Display does nothing, but flip
// throws NO DISPLAY.
TEST(CanvasSetUp, AReleasedDefaultCanvasKeepsItsRegistration) {
    Canvas canvas(Canvas::FULLSCREEN);
    canvas.release();
    EXPECT_EQ(Fovix::Display::the_canvas, &canvas);
    Fovix::Display::setGammaValue(2.2, 2.2, 2.2);  // no display owned: nothing happens
    expectException([] { Fovix::Display::flip(1); }, typeid(Canvas), "NO DISPLAY",
                    "The canvas owns no display: set it up before flipping.");
}

// The canvas leaves drawing and reading on the back buffer, pack and unpack alignment at 4,
// blending on and dithering off, with one unit per pixel and y counted from the top.
TEST(CanvasSetUp, GraphicsStateIsOnePixelPerUnitFromTheTopLeft) {
    Canvas canvas(Canvas::FULLSCREEN);
    GLint drawBuffer = 0, readBuffer = 0, unpack = 0, pack = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    EXPECT_EQ(drawBuffer, GL_BACK);
    EXPECT_EQ(readBuffer, GL_BACK);
    EXPECT_EQ(unpack, 4);
    EXPECT_EQ(pack, 4);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DITHER));

    canvas.clear(Color(0, 0, 0, 1), Canvas::BACK);
    glColor4f(1, 0, 0, 1);
    glRectd(10, 20, 20, 30);  // fills x 10-19, y 20-29 from the top
    EXPECT_EQ(glPixel(GL_BACK, 10, 20, 768), red);
    EXPECT_EQ(glPixel(GL_BACK, 19, 29, 768), red);
    EXPECT_EQ(glPixel(GL_BACK, 9, 20, 768), 0u);
    EXPECT_EQ(glPixel(GL_BACK, 20, 29, 768), 0u);
    EXPECT_EQ(glPixel(GL_BACK, 10, 30, 768), 0u);
}

// Clearing FRONT writes the visible buffer while the draw buffer stays the back buffer.
// setClearColor draws nothing; clearing SURFACE_1 afterwards changes the back buffer only.
TEST(CanvasClear, FrontClearsTheVisibleBufferAtOnceAndBackStillClearsTheBackBuffer) {
    Canvas canvas(Canvas::FULLSCREEN);
    canvas.clear(Color(1, 0, 0, 1), Canvas::FRONT);
    canvas.clear(Color(0, 0, 1, 1), Canvas::BACK);
    EXPECT_EQ(glPixel(GL_FRONT, 5, 5, 768), red);
    EXPECT_EQ(glPixel(GL_BACK, 5, 5, 768), blue);
    GLint drawBuffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    EXPECT_EQ(drawBuffer, GL_BACK);

    canvas.setClearColor(Color(0, 1, 0, 1));
    EXPECT_EQ(glPixel(GL_BACK, 5, 5, 768), blue);  // setting the colour draws nothing
    canvas.clear(Canvas::SURFACE_1);
    EXPECT_EQ(glPixel(GL_BACK, 5, 5, 768), green);
    EXPECT_EQ(glPixel(GL_FRONT, 5, 5, 768), red);
}

// Both flip(1) and displayFrame show the back buffer; screenPixel reads what the screen shows.
TEST(CanvasClear, FlipShowsTheBackBuffer) {
    DisplayProbe probe;
    Canvas canvas(Canvas::FULLSCREEN);
    canvas.clear(Color(0, 0, 1, 1), Canvas::BACK);
    canvas.flip(1);
    EXPECT_EQ(probe.screenPixel(512, 384), blue);
    canvas.setClearColor(Color(1, 0, 0, 1));
    canvas.clear(Canvas::BACK);
    canvas.displayFrame();
    EXPECT_EQ(probe.screenPixel(0, 767), red);
}

// One refused call: a name for the test suffix, the call, and the title and message it must raise.
struct FlipRefusal {
    const char* name;
    std::function<void(Canvas&)> call;
    const char* title;
    const char* message;
};

class CanvasFlipArguments : public testing::TestWithParam<FlipRefusal> {};

// Blue is on screen and red in the back buffer; a refused call must swap nothing and keep the red
// drawing.
TEST_P(CanvasFlipArguments, AreRefusedBeforeAnythingIsSwapped) {
    DisplayProbe probe;
    Canvas canvas(Canvas::FULLSCREEN);
    canvas.clear(Color(0, 0, 1, 1), Canvas::BACK);
    canvas.flip(1);
    canvas.clear(Color(1, 0, 0, 1), Canvas::BACK);
    expectException([&] { GetParam().call(canvas); }, typeid(Canvas), GetParam().title, GetParam().message);
    EXPECT_EQ(probe.screenPixel(100, 100), blue);     // nothing swapped
    EXPECT_EQ(glPixel(GL_BACK, 100, 100, 768), red);  // the drawing is kept
}

const char* const argument_error = "ARGUMENT ERROR";
const char* const nonpositive = "frame duration must be more than zero.";
const char* const specification_error = "Specification Error";
// A floating-point argument is refused even when its value is whole: flip(1.0) fails where flip(1)
// succeeds.
const char* const fractional = "Canvas::flip can not accept float point number.";

// The last argument names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Canvas, CanvasFlipArguments,
    testing::Values(FlipRefusal{"zero", [](Canvas& c) { c.flip(0); }, argument_error, nonpositive},
                    FlipRefusal{"negative", [](Canvas& c) { c.flip(-1); }, argument_error, nonpositive},
                    FlipRefusal{"flipAndWaitZero", [](Canvas& c) { c.flipAndWait(0); }, argument_error,
                                nonpositive},
                    FlipRefusal{"flipAfterZero", [](Canvas& c) { c.flipAfter(0); }, argument_error, nonpositive},
                    FlipRefusal{"double", [](Canvas& c) { c.flip(1.0); }, specification_error, fractional},
                    FlipRefusal{"float", [](Canvas& c) { c.flip(1.0f); }, specification_error, fractional},
                    FlipRefusal{"waitDouble", [](Canvas& c) { c.displayFrameWithWait(2.0); }, specification_error,
                                fractional}),
    [](const testing::TestParamInfo<FlipRefusal>& info) { return std::string(info.param.name); });

// getHcenter and getVcenter give the centre between the middle pixels, (1024 − 1) / 2 = 511.5 and
// (768 − 1) / 2 = 383.5, and Display::center agrees with them, while the canvas's center member
// holds half the size, 512 and 384.
TEST(CanvasQueries, CentresOfA1024By768Canvas) {
    Canvas canvas(Canvas::FULLSCREEN);
    EXPECT_DOUBLE_EQ(canvas.getHcenter(), 511.5);
    EXPECT_DOUBLE_EQ(canvas.getVcenter(), 383.5);
    const Fovix::Point c = canvas.getCenter();
    EXPECT_DOUBLE_EQ(c.x, 511.5);
    EXPECT_DOUBLE_EQ(c.y, 383.5);
    const Fovix::Point half = canvas.center;
    EXPECT_DOUBLE_EQ(half.x, 512);
    EXPECT_DOUBLE_EQ(half.y, 384);

    const Fovix::Point viaDisplay = Fovix::Display::center;
    EXPECT_DOUBLE_EQ(viaDisplay.x, 511.5);
    EXPECT_DOUBLE_EQ(viaDisplay.y, 383.5);
    EXPECT_DOUBLE_EQ(double(Fovix::Display::READ_ONLY_X_()), 511.5);
    EXPECT_DOUBLE_EQ(double(Fovix::Display::READ_ONLY_Y_()), 383.5);
    EXPECT_DOUBLE_EQ(double(Fovix::Display::RefreshRate), 60.0);
}

// After the green back clear and the blue front clear, the two flips show the green back buffer,
// and watchFPS counts them as 2 requested frames until initFPS resets the count to 0.
TEST(DisplayFacade, ForwardsToTheDefaultCanvas) {
    DisplayProbe probe;
    Canvas canvas(Canvas::FULLSCREEN);
    using Fovix::Display;
    EXPECT_EQ(Display::getWidth(), 1024);
    EXPECT_EQ(Display::getHeight(), 768);
    EXPECT_EQ(Display::getColorDepth(), 32);
    EXPECT_DOUBLE_EQ(Display::getRefreshRate(), 60.0);
    EXPECT_DOUBLE_EQ(Display::getHcenter(), 511.5);
    EXPECT_DOUBLE_EQ(Display::getCenter().y, 383.5);

    Display::clear(Color(0, 1, 0, 1), Canvas::BACK);
    EXPECT_EQ(glPixel(GL_BACK, 3, 3, 768), green);
    Display::setClearColor(Color(0, 0, 1, 1));
    Display::clear(Canvas::FRONT);
    EXPECT_EQ(glPixel(GL_FRONT, 3, 3, 768), blue);

    Display::watchFPS();
    Display::flip(1);
    Display::flip(1);
    EXPECT_EQ(canvas.FPSStatus.requested, 2);
    EXPECT_EQ(Display::lastFailedFrames(), canvas.lastFailedFrames());
    Display::initFPS();
    EXPECT_EQ(canvas.FPSStatus.requested, 0);
    Display::ignoreFPS();
    EXPECT_EQ(probe.screenPixel(3, 3), green);

    // Display raises the same argument errors as the canvas, with typeid(Canvas), for a zero and
    // for a fractional duration.
    expectException([] { Display::flip(0); }, typeid(Canvas), "ARGUMENT ERROR",
                    "frame duration must be more than zero.");
    expectException([] { Display::flip(1.5); }, typeid(Canvas), "Specification Error",
                    "Canvas::flip can not accept float point number.");
}

// A gamma of 2.0 is loaded as a ramp: entry 255 is 65535 and entry 64 is sqrt(64 / 255) × 65535 ≈
// 0.50098 × 65535 ≈ 32832. Release restores the earlier ramp, and the closing call sets a gamma of
// 1.0, since calibration is process-wide.
TEST(DisplayFacade, CalibratesTheHardwareThroughTheDefaultCanvas) {
    DisplayProbe probe;
    Canvas canvas(Canvas::FULLSCREEN);
    const auto before = probe.gammaRamp(0);  // Xvfb starts with an all-zero ramp
    ASSERT_EQ(before.size(), 256u);
    Color::setGammaValue(2.0, 2.0, 2.0);
    EXPECT_EQ(Color::getCalibrationMode(), Color::HARDWARE_GAMMA_VALUE);
    const auto loaded = probe.gammaRamp(1);
    EXPECT_EQ(loaded[255], 65535);
    EXPECT_EQ(loaded[64], static_cast<unsigned short>(std::lround(std::sqrt(64.0 / 255) * 65535)));
    canvas.release();
    EXPECT_EQ(probe.gammaRamp(1), before);
    Color::setGammaValue(1.0, 1.0, 1.0);
}
