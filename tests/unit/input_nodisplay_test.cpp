// Input without any X display: programs still start and run, input stays quiet.
#include "Exception.h"
#include "Framework.h"
#include "Input.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using Fovix::Input;
using Fovix::Keyboard;
using Fovix::Mouse;
using Fovix::Point;

namespace {

// Before anything opens a connection.
const bool displayUnset = unsetenv("DISPLAY") == 0;

// Runs `call` and passes only if it throws a Fovix::Exception whose to_s() matches `text` exactly.
// A normal return is recorded as a failure. Other exception types escape to gtest, which fails the
// test.
void expectError(void (*call)(), const char* text) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const Fovix::Exception& e) {
        EXPECT_EQ(e.to_s(), text);
    }
}

// ASSERT stops this test if unsetenv failed; the later checks mean nothing while a display is
// still reachable.
TEST(InputWithoutDisplay, StartsNoListenerAndReadsNothing) {
    ASSERT_TRUE(displayUnset);
    Fovix::initialize();
    EXPECT_TRUE(Fovix::is_initialized);
    // The listener stays off both before and after startListener, because there is no display for
    // it to read from.
    EXPECT_FALSE(Input::runningInputListner);
    Input::startListener();
    EXPECT_FALSE(Input::runningInputListner);

    Keyboard::update();
    Mouse::update();
    // The inner loop walks the KeyState values as integers from pressed to released, so every
    // state in that span is checked for every key code.
    for (int code = 0; code < Keyboard::keyCodeCount; ++code) {
        for (int state = Keyboard::pressed; state <= Keyboard::released; ++state)
            EXPECT_FALSE(
                Keyboard::get(static_cast<Keyboard::KeyCode>(code), static_cast<Keyboard::KeyState>(state)));
    }
    EXPECT_FALSE(Input::get(Mouse::left, Mouse::pressed));
    EXPECT_TRUE(Keyboard::allReleased());
    // With no pointer to read, update leaves the position at the origin.
    EXPECT_EQ(Mouse::x, 0);
    EXPECT_EQ(Mouse::y, 0);
    // Stopping a listener that never started must not throw.
    Input::stopListener();
}

// The assignment yields the stored value, and the Point is truncated toward zero: 3.9 becomes 3
// and -4.2 becomes -4.
TEST(InputWithoutDisplay, PointerAssignmentsAreStoredUntilTheNextUpdate) {
    Fovix::initialize();
    EXPECT_EQ(Mouse::x = 5, 5);
    EXPECT_EQ(Mouse::x, 5);
    const Point yielded = (Mouse::position = Point(3.9, -4.2));
    EXPECT_EQ(yielded.x, 3);
    EXPECT_EQ(yielded.y, -4);
    // update replaces assigned coordinates with what the display reports, and here that is the
    // origin.
    Mouse::update();  // the pointer never moved
    EXPECT_EQ(Mouse::x, 0);
    EXPECT_EQ(Mouse::y, 0);
}

TEST(InputWithoutDisplay, WaitingIsAnErrorInsteadOfAHang) {
    Fovix::initialize();
    expectError([] { Keyboard::wait(Keyboard::space, true); },
                "Fovix::Keyboard [API ERROR] There is no keyboard to wait on: no X display is open.");
    expectError([] { Input::wait(Keyboard::escape, Keyboard::released); },
                "Fovix::Keyboard [API ERROR] There is no keyboard to wait on: no X display is open.");
    // State 7 is none of the four named states. The argument error wins over the display error, so
    // the state is checked first.
    expectError([] { Input::wait(Keyboard::escape, static_cast<Keyboard::KeyState>(7)); },
                "Fovix::Input [ARGUMENT ERROR] Key state must be pressed, previous, pushed or released.");
}

TEST(InputWithoutDisplay, TheEventQueueStaysEmptyAndWaitingForAnyKeyIsRefused) {
    Fovix::initialize();
    Keyboard::update();
    Mouse::update();
    Input::Event event;
    EXPECT_FALSE(Input::nextEvent(event));
    EXPECT_EQ(Input::lostEvents(), 0u);
    EXPECT_EQ(Keyboard::pushedAt(Keyboard::space), Fovix::Clock(0));
    EXPECT_EQ(Mouse::releasedAt(Mouse::left), Fovix::Clock(0));
    // response is given a value so the call has a valid target, but waitAny throws before anything
    // is written to it.
    Keyboard::Response response{Keyboard::A, Fovix::Clock(0)};
    FovixTest::expectException(
        [&] {
            Keyboard::waitAny({Keyboard::space, Keyboard::escape}, 100, response);
        },
        typeid(Keyboard), "API ERROR", "There is no keyboard to wait on: no X display is open.");
}

// The probe runs as its own process with the listed environment entries, so it starts without the
// display variable.
TEST(InputWithoutDisplay, ProgramsWithoutACanvasStillRun) {
    const auto result = FovixTest::runProgram(FovixTest::testProgram("input_probe"), {},
                                              {"DISPLAY", "FOVIX_PROBE_CASE=state"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "started listener 0 allReleased 1 escape 0\n");
    EXPECT_EQ(result.errors, "");
}

}  // namespace
