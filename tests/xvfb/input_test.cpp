// Keyboard and mouse through the real listener thread, on an X server of the
// test's own, with key, button and pointer events injected through XTest.
#include "Exception.h"
#include "Input.h"
#include "Keyboard.h"
#include "Mouse.h"

#include "AllocationCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include "XTestHands.h"  // after GoogleTest, whose names X11's macros would clash with

#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <future>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Fovix::Input;
using Fovix::Keyboard;
using Fovix::Mouse;
using Fovix::Point;
using FovixTest::eventually;
using FovixTest::Hands;

namespace {

using Clock = std::chrono::steady_clock;

// All tests share one listener, started once for the whole suite and never stopped here. Each test
// gets its own Hands, which inject events.
class InputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Input::initialize();
        Input::startListener();
    }

    // Settling comes before the refreshes. That way every event from an earlier test has been
    // taken before its flags are discarded.
    void SetUp() override {
        ASSERT_TRUE(hands.ready());
        ASSERT_TRUE(Input::runningInputListner);
        settle();
        Input::refresh();
        Mouse::refresh();
    }

    // Only the keys and buttons that tests hold are released here. Tests that press other keys
    // release them themselves.
    void TearDown() override {
        // Leave nothing held for the next test.
        for (KeySym symbol : {XK_a, XK_b, XK_Escape})
            hands.key(symbol, false);
        for (unsigned int button = 1; button <= 3; ++button)
            hands.button(button, false);
        settle();
    }

    // Returns once the listener has taken every event sent so far: the events
    // of one connection arrive in order, so when a marker key's press and
    // release have been seen, so has everything before them. The listener
    // samples once more 0.1 ms after a change (a held button then shows
    // `pressed` again): that sample is waited out too, with a wide margin for
    // a slow machine or a sanitizer build.
    void settle() {
        // Slash is the marker key. No test presses it for its own purposes, so its press and
        // release mark the end of the events sent.
        hands.key(XK_slash, true);
        ASSERT_TRUE(eventually([] { return Keyboard::get(Keyboard::slash, Keyboard::pressed); }));
        hands.key(XK_slash, false);
        ASSERT_TRUE(eventually([] { return !Keyboard::get(Keyboard::slash, Keyboard::pressed); }));
        // 20 ms is far more than the listener's 0.1 ms follow-up sample.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Each query clears its own flag, so reading these discards the marker's edges. The next
        // settle then waits for a fresh press.
        Keyboard::get(Keyboard::slash, Keyboard::pushed);
        Keyboard::get(Keyboard::slash, Keyboard::released);
    }

    Hands hands;
};

// Each edge flag is cleared by the query that reads it. So the second query of pushed and of
// released answers false, while pressed is false because the key is up.
TEST_F(InputTest, PressAndReleaseBetweenQueriesArePushedOnceAndReleasedOnce) {
    hands.key(XK_a, true);
    hands.key(XK_a, false);
    settle();
    EXPECT_FALSE(Keyboard::get(Keyboard::A, Keyboard::pressed));
    EXPECT_TRUE(Keyboard::get(Keyboard::A, Keyboard::pushed));
    EXPECT_FALSE(Keyboard::get(Keyboard::A, Keyboard::pushed));
    EXPECT_TRUE(Keyboard::get(Keyboard::A, Keyboard::released));
    EXPECT_FALSE(Keyboard::get(Keyboard::A, Keyboard::released));
}

// Every Keyboard::update and listener sample while A is held keeps pressed true. The single press
// still gives just one pushed, and released stays false until the key goes up.
TEST_F(InputTest, HeldKeyIsPressedAtEveryQueryAndPushedOnce) {
    hands.key(XK_a, true);
    settle();
    for (int query = 0; query < 5; ++query) {
        EXPECT_TRUE(Keyboard::get(Keyboard::A, Keyboard::pressed));
        EXPECT_TRUE(Keyboard::getKey(Keyboard::A, Keyboard::pressed));
        settle();  // more samples while it is held
        Keyboard::update();
    }
    EXPECT_TRUE(Keyboard::get(Keyboard::A, Keyboard::pushed));
    EXPECT_FALSE(Keyboard::get(Keyboard::A, Keyboard::pushed));
    EXPECT_FALSE(Keyboard::get(Keyboard::A, Keyboard::released));
    EXPECT_FALSE(Keyboard::allReleased());
    hands.key(XK_a, false);
    settle();
    EXPECT_TRUE(Keyboard::allReleased());
    EXPECT_TRUE(Keyboard::get(Keyboard::A, Keyboard::released));
}

// A was pressed and released, and B is still held. The refresh clears every pushed and released
// flag, but B's pressed follows the key itself.
TEST_F(InputTest, RefreshDiscardsEdgesButNotPressed) {
    hands.key(XK_a, true);
    hands.key(XK_a, false);
    hands.key(XK_b, true);
    settle();
    Input::refresh();
    EXPECT_FALSE(Keyboard::get(Keyboard::A, Keyboard::pushed));
    EXPECT_FALSE(Keyboard::get(Keyboard::A, Keyboard::released));
    EXPECT_FALSE(Keyboard::get(Keyboard::B, Keyboard::pushed));
    EXPECT_TRUE(Keyboard::get(Keyboard::B, Keyboard::pressed));
}

// Previous is set by a sample while the key is down. The query clears it, and the next update sets
// it again.
TEST_F(InputTest, PreviousIsClearedByItsQueryUntilTheNextSample) {
    hands.key(XK_a, true);
    settle();
    Keyboard::update();
    EXPECT_TRUE(Keyboard::get(Keyboard::A, Keyboard::previous));
    EXPECT_FALSE(Keyboard::get(Keyboard::A, Keyboard::previous));
    Keyboard::update();
    EXPECT_TRUE(Keyboard::get(Keyboard::A, Keyboard::previous));
}

TEST_F(InputTest, PreviousFollowsPressedShortlyAfterAChange) {
    hands.key(XK_a, true);
    settle();
    // The listener's own settling sample, without any query or update from here.
    EXPECT_TRUE(eventually([] { return Keyboard::get(Keyboard::A, Keyboard::previous); }));
}

// The parameter is how long, in microseconds, hands.tap holds the key: 0 or 1000.
class ShortTap : public InputTest, public ::testing::WithParamInterface<int> {};

// Twenty taps in a row. The first lost edge stops the test, and the message names the tap.
TEST_P(ShortTap, IsNeverLost) {
    const std::chrono::microseconds held(GetParam());
    for (int tap = 0; tap < 20; ++tap) {
        hands.tap(XK_a, held);
        settle();
        ASSERT_TRUE(Keyboard::get(Keyboard::A, Keyboard::pushed)) << "tap " << tap;
        ASSERT_TRUE(Keyboard::get(Keyboard::A, Keyboard::released)) << "tap " << tap;
        ASSERT_FALSE(Keyboard::get(Keyboard::A, Keyboard::pressed)) << "tap " << tap;
    }
}

INSTANTIATE_TEST_SUITE_P(HeldFor, ShortTap, ::testing::Values(0, 1000));

// The first query checks that no Escape push is pending before the keys are sent. The push is
// still reported after the key is already up, and only once.
TEST_F(InputTest, EscapePushIsSeenAtTheFirstQueryEvenAfterItsRelease) {
    EXPECT_FALSE(Input::get(Keyboard::escape, Keyboard::pushed));
    hands.key(XK_Escape, true);
    hands.key(XK_Escape, false);
    settle();
    EXPECT_TRUE(Input::get(Keyboard::escape, Keyboard::pushed));
    EXPECT_FALSE(Input::get(Keyboard::escape, Keyboard::pushed));
}

// A key to press by its X symbol, a code to query, and whether that code should then read pressed.
struct Binding {
    KeySym pressedSymbol;
    Keyboard::KeyCode code;
    bool seen;
};

class KeyBinding : public InputTest, public ::testing::WithParamInterface<Binding> {};

// Each code is bound to the key that carries its symbol unshifted: on the US map
// of the test server caret, at, underscore and colon sit only on shifted levels
// of the 6, 2, minus and semicolon keys, so those keys do not press them.
TEST_P(KeyBinding, CodeIsPressedOnlyByItsOwnKey) {
    // The key is released before the test ends, because TearDown releases only a, b and Escape.
    const Binding& binding = GetParam();
    hands.key(binding.pressedSymbol, true);
    settle();
    EXPECT_EQ(Keyboard::get(binding.code, Keyboard::pressed), binding.seen);
    hands.key(binding.pressedSymbol, false);
    settle();
}

// The keypad's Enter sets padEnter but not enter. Likewise minus and semicolon do not set
// underscore or colon, which sit on their shifted levels.
INSTANTIATE_TEST_SUITE_P(
    UsMap, KeyBinding,
    ::testing::Values(Binding{XK_1, Keyboard::digit1, true}, Binding{XK_0, Keyboard::digit0, true},
                      Binding{XK_z, Keyboard::Z, true}, Binding{XK_Return, Keyboard::enter, true},
                      Binding{XK_KP_Enter, Keyboard::padEnter, true}, Binding{XK_KP_Enter, Keyboard::enter, false},
                      Binding{XK_KP_0, Keyboard::pad0, true}, Binding{XK_KP_Delete, Keyboard::padDecimal, true},
                      Binding{XK_Shift_L, Keyboard::shift, true}, Binding{XK_Up, Keyboard::up, true},
                      Binding{XK_minus, Keyboard::minus, true}, Binding{XK_minus, Keyboard::underscore, false},
                      Binding{XK_6, Keyboard::caret, false}, Binding{XK_2, Keyboard::at, false},
                      Binding{XK_semicolon, Keyboard::semicolon, true},
                      Binding{XK_semicolon, Keyboard::colon, false},
                      Binding{XK_bracketleft, Keyboard::leftBracket, true}));

// An X button number and the Mouse code it maps to: X button 2 is middle, and 3 is right.
struct ButtonCase {
    unsigned int xButton;
    Mouse::ButtonCode button;
};

class MouseButton : public InputTest, public ::testing::WithParamInterface<ButtonCase> {};

// Unlike a key's, a button's pressed flag is cleared by its query too, until the next sample sets
// it again. That is why the second pressed query is false and Mouse::update brings it back.
TEST_P(MouseButton, EveryQueryClearsItsFlagAndHoldingGivesNoNewPush) {
    const ButtonCase& c = GetParam();
    hands.button(c.xButton, true);
    settle();
    EXPECT_TRUE(Mouse::get(c.button, Mouse::pressed));
    EXPECT_FALSE(Mouse::get(c.button, Mouse::pressed));
    EXPECT_TRUE(Input::get(c.button, Mouse::pushed));
    EXPECT_FALSE(Input::get(c.button, Mouse::pushed));
    Mouse::update();  // a sample while the button is still down
    EXPECT_TRUE(Mouse::get(c.button, Mouse::pressed));
    EXPECT_TRUE(Mouse::get(c.button, Mouse::previous));
    EXPECT_FALSE(Mouse::get(c.button, Mouse::pushed));
    hands.button(c.xButton, false);
    settle();
    EXPECT_TRUE(Mouse::get(c.button, Mouse::released));
    EXPECT_FALSE(Mouse::get(c.button, Mouse::released));
    EXPECT_FALSE(Mouse::get(c.button, Mouse::pressed));
}

INSTANTIATE_TEST_SUITE_P(Buttons, MouseButton,
                         ::testing::Values(ButtonCase{1, Mouse::left}, ButtonCase{3, Mouse::right},
                                           ButtonCase{2, Mouse::middle}));

// Input::refresh leaves the mouse's pushed flag standing, and only Mouse::refresh clears the
// mouse's edges.
TEST_F(InputTest, InputRefreshLeavesMouseFlagsAlone) {
    hands.button(1, true);
    hands.button(1, false);
    settle();
    Input::refresh();
    EXPECT_TRUE(Mouse::get(Mouse::left, Mouse::pushed));
    Mouse::refresh();
    EXPECT_FALSE(Mouse::get(Mouse::left, Mouse::released));
}

// The listener copies pointer motion into Mouse::x and Mouse::y. The wait polls until both match.
TEST_F(InputTest, PointerMotionReachesMouseXAndY) {
    hands.moveTo(300, 200);
    EXPECT_TRUE(eventually([] { return Mouse::x == 300 && Mouse::y == 200; }));
    const Point p = Mouse::position;
    EXPECT_EQ(p.x, 300);
    EXPECT_EQ(p.y, 200);
}

// Assigning Mouse::x warps the real pointer and yields the new value, while y stays 50. Pressing B
// makes the listener sample with no motion, and the assigned position must survive that sample.
TEST_F(InputTest, AssigningMouseXMovesThePointerAndSticksUntilItMoves) {
    hands.moveTo(40, 50);
    ASSERT_TRUE(eventually([] { return Mouse::x == 40 && Mouse::y == 50; }));
    const int assigned = (Mouse::x = 100);
    EXPECT_EQ(assigned, 100);
    EXPECT_EQ(hands.pointer().x, 100);
    EXPECT_EQ(hands.pointer().y, 50);
    hands.key(XK_b, true);  // listener samples without motion keep the new position
    settle();
    EXPECT_EQ(Mouse::x, 100);
    EXPECT_EQ(Mouse::y, 50);
    // This assigns 100 to y, through a read of x.
    Mouse::y = Mouse::x;
    EXPECT_EQ(hands.pointer().y, 100);
}

// A position to assign, and the integer position the pointer must then have.
struct PositionCase {
    Point assigned;
    Point expected;
};

class MousePosition : public InputTest, public ::testing::WithParamInterface<PositionCase> {};

// Truncation is toward zero: -0.5 becomes 0, not -1 as floor would give, and 10.7 becomes 10. The
// position assigned, the real pointer and a later read must all agree.
TEST_P(MousePosition, AssignmentTruncatesTowardZeroAndMovesThePointer) {
    const PositionCase& c = GetParam();
    const Point yielded = (Mouse::position = c.assigned);
    EXPECT_EQ(yielded.x, c.expected.x);
    EXPECT_EQ(yielded.y, c.expected.y);
    EXPECT_EQ(hands.pointer().x, c.expected.x);
    EXPECT_EQ(hands.pointer().y, c.expected.y);
    const Point read = Mouse::position;
    EXPECT_EQ(read.x, c.expected.x);
    EXPECT_EQ(read.y, c.expected.y);
}

INSTANTIATE_TEST_SUITE_P(Points, MousePosition,
                         ::testing::Values(PositionCase{Point(10.7, 20.2), Point(10, 20)},
                                           PositionCase{Point(-0.5, 3.9), Point(0, 3)},
                                           PositionCase{Point(1023, 767), Point(1023, 767)}));

// After 50 ms the wait must still be blocked, which shows it does not return before the key moves.
// Each wait consumes the edge it waited for, so pushed and then released read false afterwards.
TEST_F(InputTest, WaitReturnsWhenTheKeyGoesDownThenUp) {
    auto down = std::async(std::launch::async, [] { Keyboard::wait(Keyboard::A, true); });
    EXPECT_EQ(down.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    hands.key(XK_a, true);
    ASSERT_EQ(down.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_FALSE(Keyboard::get(Keyboard::A, Keyboard::pushed));  // consumed by the wait

    auto up = std::async(std::launch::async, [] { Input::wait(Keyboard::A, Keyboard::released); });
    EXPECT_EQ(up.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    hands.key(XK_a, false);
    ASSERT_EQ(up.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_FALSE(Keyboard::get(Keyboard::A, Keyboard::released));
}

// Waiting for pressed returns at the push, as the 2 s bound shows.
TEST_F(InputTest, InputWaitForPressedWaitsForThePush) {
    auto down = std::async(std::launch::async, [] { Input::wait(Keyboard::B, Keyboard::pressed); });
    EXPECT_EQ(down.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    hands.key(XK_b, true);
    ASSERT_EQ(down.wait_for(std::chrono::seconds(2)), std::future_status::ready);
}

// With the listener stopped, nothing samples the keys: get returns false until Keyboard::update
// samples them. For the mouse, a read samples but leaves Mouse::x unchanged, and only
// Mouse::update copies the new position. Starting the listener again brings back sampling by the
// thread.
TEST_F(InputTest, StoppedListenerLeavesSamplingToTheProgramAndRestarts) {
    hands.moveTo(5, 6);
    ASSERT_TRUE(eventually([] { return Mouse::x == 5 && Mouse::y == 6; }));
    Input::stopListener();
    EXPECT_FALSE(Input::runningInputListner);
    Input::stopListener();  // a second stop does nothing
    hands.key(XK_a, true);
    EXPECT_FALSE(Keyboard::get(Keyboard::A, Keyboard::pressed));  // nothing samples now
    Keyboard::update();
    EXPECT_TRUE(Keyboard::get(Keyboard::A, Keyboard::pushed));
    auto up = std::async(std::launch::async, [] { Keyboard::wait(Keyboard::A, false); });
    hands.key(XK_a, false);
    ASSERT_EQ(up.wait_for(std::chrono::seconds(2)), std::future_status::ready);

    hands.moveTo(77, 88);
    EXPECT_EQ(Mouse::x, 5);  // a read samples but does not copy
    Mouse::update();
    EXPECT_EQ(Mouse::x, 77);
    EXPECT_EQ(Mouse::y, 88);

    Input::startListener();
    EXPECT_TRUE(Input::runningInputListner);
    hands.tap(XK_a, std::chrono::microseconds(0));
    settle();
    EXPECT_TRUE(Keyboard::get(Keyboard::A, Keyboard::pushed));
}

// With A and button 1 held, a thousand rounds cycle through all four states (i % 4) and every kind
// of query, with no allocation counted. A total above 0 shows the queries answered true at least
// sometimes.
TEST_F(InputTest, QueriesNeverAllocate) {
    hands.key(XK_a, true);
    hands.button(1, true);
    settle();
    FovixTest::startCountingAllocations();
    int seen = 0;
    for (int i = 0; i < 1000; ++i) {
        seen += Input::get(Keyboard::A, static_cast<Keyboard::KeyState>(i % 4));
        seen += Input::get(Mouse::left, static_cast<Mouse::ButtonState>(i % 4));
        seen += Mouse::x + Mouse::y;
        seen += Keyboard::allReleased();
        seen += Keyboard::pushedAt(Keyboard::A).ticks > 0;
        Input::Event event;
        seen += Input::nextEvent(event);
        Input::refresh();
    }
    EXPECT_EQ(FovixTest::stopCountingAllocations(), 0);
    EXPECT_GT(seen, 0);
}

// A key already down when the listener starts reads pressed but gives no push. Its release later
// is still reported.
TEST_F(InputTest, KeyHeldWhenTheListenerStartsIsPressedButNoNewPush) {
    Input::stopListener();
    hands.key(XK_b, true);
    Input::startListener();
    EXPECT_TRUE(Keyboard::get(Keyboard::B, Keyboard::pressed));
    EXPECT_FALSE(Keyboard::get(Keyboard::B, Keyboard::pushed));
    hands.key(XK_b, false);
    settle();
    EXPECT_TRUE(Keyboard::get(Keyboard::B, Keyboard::released));
}

// The events in the queue now, oldest first.
std::vector<Input::Event> queuedEvents() {
    std::vector<Input::Event> events;
    Input::Event event;
    while (Input::nextEvent(event))
        events.push_back(event);
    return events;
}

// 300 presses make 600 events, plus the marker's press and release, so 602. A second thread reads
// them while the listener is still filling the queue. Every event's time must lie between the
// clocks taken before and after, and must not go backwards.
TEST_F(InputTest, ThreeHundredPressesAreQueuedInOrderWithNoneLost) {
    const int presses = 300;
    Input::flushEvents();
    const Fovix::Clock before;
    // Read by another thread while the listener fills the queue.
    auto reading = std::async(std::launch::async, [] {
        std::vector<Input::Event> events;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        Input::Event event;
        while (events.size() < 2u * presses + 2 && Clock::now() < deadline) {
            if (Input::nextEvent(event))
                events.push_back(event);
            else
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return events;
    });
    // XK_a + i % 26 runs through a to z. So event i should carry code A + (i / 2) % 26, and be
    // down when i is even.
    for (int i = 0; i < presses; ++i) {  // back to back, without waiting for the server
        hands.send(XK_a + i % 26, true);
        hands.send(XK_a + i % 26, false);
    }
    settle();
    const Fovix::Clock after;
    const std::vector<Input::Event> events = reading.get();
    EXPECT_EQ(Input::lostEvents(), 0u);
    ASSERT_EQ(events.size(), 2u * presses + 2);  // then the marker key's press and release
    for (int i = 0; i < 2 * presses; ++i) {
        const Input::Event& event = events[i];
        ASSERT_EQ(event.device, Input::Event::keyboard) << i;
        ASSERT_EQ(event.code, Keyboard::A + i / 2 % 26) << i;
        ASSERT_EQ(event.down, i % 2 == 0) << i;
        ASSERT_TRUE(event.time >= before && event.time <= after) << i;
        if (i > 0) {
            ASSERT_TRUE(event.time >= events[i - 1].time) << i;
            // The server's clock does not go back either (differences modulo 2^32).
            ASSERT_LT(event.serverTime - events[i - 1].serverTime, 60000u) << i;
        }
    }
    // Index 600 is the marker's press, right after the 600 key events.
    EXPECT_EQ(events[2 * presses].code, Keyboard::slash);
    Input::Event none;
    EXPECT_FALSE(Input::nextEvent(none));
}

// The presses overfill the queue. For an even eventCapacity, sent is eventCapacity + 202, so 202
// events are lost. The oldest event kept is number 202: 202 / 2 = 101, 101 % 26 = 23, which is X,
// and it is a press because 202 is even.
TEST_F(InputTest, AFullQueueDropsItsOldestEventsAndCountsThem) {
    const int presses = Input::eventCapacity / 2 + 100;
    Input::flushEvents();
    for (int i = 0; i < presses; ++i) {
        hands.send(XK_a + i % 26, true);
        hands.send(XK_a + i % 26, false);
    }
    settle();
    const unsigned long sent = 2 * presses + 2;
    EXPECT_EQ(Input::lostEvents(), sent - Input::eventCapacity);
    const std::vector<Input::Event> events = queuedEvents();
    ASSERT_EQ(events.size(), static_cast<size_t>(Input::eventCapacity));
    // The newest are kept: the first one left is event number `lost`.
    const unsigned long lost = sent - Input::eventCapacity;
    EXPECT_EQ(events.front().code, Keyboard::A + static_cast<int>(lost / 2 % 26));
    EXPECT_EQ(events.front().down, lost % 2 == 0);
    EXPECT_EQ(events.back().code, Keyboard::slash);
    // Flushing also sets the lost count back to 0.
    Input::flushEvents();
    EXPECT_EQ(Input::lostEvents(), 0u);
}

// Eight events come in this order: B down, right down, marker down and up, then B up, right up,
// marker down and up. So B's release is at index 4 and the right button's release at index 5.
TEST_F(InputTest, PushAndReleaseTimesOfKeysAndButtonsAreTheirEventsTimes) {
    Input::flushEvents();
    const Fovix::Clock before;
    hands.key(XK_b, true);
    hands.button(3, true);
    settle();
    const Fovix::Clock pushedBy;
    hands.key(XK_b, false);
    hands.button(3, false);
    settle();
    const Fovix::Clock after;
    const std::vector<Input::Event> events = queuedEvents();
    ASSERT_EQ(events.size(), 8u);  // b, right button, marker; twice
    EXPECT_EQ(events[0].code, Keyboard::B);
    EXPECT_EQ(events[1].device, Input::Event::mouse);
    EXPECT_EQ(events[1].code, Mouse::right);
    EXPECT_TRUE(events[1].down);
    EXPECT_EQ(events[5].code, Mouse::right);
    EXPECT_FALSE(events[5].down);

    EXPECT_EQ(Keyboard::pushedAt(Keyboard::B), events[0].time);
    EXPECT_EQ(Keyboard::releasedAt(Keyboard::B), events[4].time);
    EXPECT_EQ(Mouse::pushedAt(Mouse::right), events[1].time);
    EXPECT_EQ(Mouse::releasedAt(Mouse::right), events[5].time);
    EXPECT_TRUE(Keyboard::pushedAt(Keyboard::B) >= before && Keyboard::pushedAt(Keyboard::B) <= pushedBy);
    EXPECT_TRUE(Mouse::releasedAt(Mouse::right) >= pushedBy && Mouse::releasedAt(Mouse::right) <= after);
    // Reading a time clears nothing.
    EXPECT_TRUE(Keyboard::get(Keyboard::B, Keyboard::pushed));
    EXPECT_TRUE(Mouse::get(Mouse::right, Mouse::pushed));
    // A key never pressed in the process has push time Clock(0).
    EXPECT_EQ(Keyboard::pushedAt(Keyboard::digit5), Fovix::Clock(0));  // never pressed in this program
}

// The set is F and J, with a 5000 ms time-out. The 50 ms check shows the wait is blocked. A is not
// in the set, so its push is neither answered nor consumed, while J's push is consumed.
TEST_F(InputTest, WaitAnyAnswersTheFirstKeyOfTheSetAndTheTimeOfItsPush) {
    Keyboard::Response response{Keyboard::A, Fovix::Clock(0)};
    auto waiting = std::async(std::launch::async, [&response] {
        return Keyboard::waitAny({Keyboard::F, Keyboard::J}, 5000, response);
    });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    hands.key(XK_a, true);  // not in the set
    hands.key(XK_j, true);
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_TRUE(waiting.get());
    EXPECT_EQ(response.code, Keyboard::J);
    EXPECT_EQ(response.time, Keyboard::pushedAt(Keyboard::J));
    EXPECT_FALSE(Keyboard::get(Keyboard::J, Keyboard::pushed));  // consumed by the wait
    EXPECT_TRUE(Keyboard::get(Keyboard::A, Keyboard::pushed));
    hands.key(XK_j, false);
}

// With a 0 ms time-out, waitAny answers at once from the pushes already pending, earliest first: J
// and then F. The last call's set includes caret, which no key carries; that is accepted because F
// is carried. The call waits at least 100 ms, returns false, and leaves the response unchanged.
TEST_F(InputTest, WaitAnyTakesPushesNotReadYetEarliestFirstAndTimesOut) {
    hands.tap(XK_j, std::chrono::microseconds(0));
    hands.tap(XK_f, std::chrono::microseconds(0));
    settle();
    Keyboard::Response response{Keyboard::A, Fovix::Clock(0)};
    ASSERT_TRUE(Keyboard::waitAny({Keyboard::F, Keyboard::J}, 0, response));
    EXPECT_EQ(response.code, Keyboard::J);
    ASSERT_TRUE(Keyboard::waitAny({Keyboard::F, Keyboard::J}, 0, response));
    EXPECT_EQ(response.code, Keyboard::F);
    EXPECT_EQ(response.time, Keyboard::pushedAt(Keyboard::F));

    // Nothing more: answers false after the time-out and leaves the response alone.
    const Fovix::Clock start;
    EXPECT_FALSE(Keyboard::waitAny({Keyboard::F, Keyboard::caret}, 100, response));
    EXPECT_GE((Fovix::Clock() - start).at_msec(), 100);
    EXPECT_EQ(response.code, Keyboard::F);
}

// The listener runs real-time, one level above AppState HIGH, where the
// process may (these tests run as root): a busy machine does not delay its stamps.
TEST_F(InputTest, TheListenerRunsAtRealTimePriority) {
    // Without root the test is skipped, since the listener would not be real-time.
    if (geteuid() != 0)
        GTEST_SKIP() << "real-time priority needs root, CAP_SYS_NICE or RLIMIT_RTPRIO";
    int realTime = 0;
    DIR* tasks = opendir("/proc/self/task");
    ASSERT_NE(tasks, nullptr);
    // Each entry in /proc/self/task is a thread of this process. "." and ".." turn into 0 through
    // atoi and are left out by tid > 0. Exactly one thread may run SCHED_FIFO at one level above
    // the minimum.
    while (const dirent* task = readdir(tasks)) {
        const int tid = std::atoi(task->d_name);
        sched_param param{};
        if (tid > 0 && sched_getscheduler(tid) == SCHED_FIFO && sched_getparam(tid, &param) == 0 &&
            param.sched_priority == sched_get_priority_min(SCHED_FIFO) + 1)
            ++realTime;
    }
    closedir(tasks);
    EXPECT_EQ(realTime, 1);
}

// Several pushes pending: the key pushed first, at the time of its first push
// not read yet, however often it or another key was pushed after it.
TEST_F(InputTest, WaitAnyReportsTheEarliestOfSeveralPendingPushes) {
    // Each case lists keys tapped in order, and the answers waitAny must then give one by one. In
    // f, j, f, the second F push does not move F behind J.
    const struct {
        std::vector<KeySym> taps;
        std::vector<Keyboard::KeyCode> answers;
    } cases[] = {
        {{XK_f, XK_j, XK_f}, {Keyboard::F, Keyboard::J}},
        {{XK_f, XK_f}, {Keyboard::F}},
        {{XK_j, XK_f, XK_j, XK_f}, {Keyboard::J, Keyboard::F}},
    };
    for (const auto& c : cases) {
        // Each case starts from no pending edges and an empty queue, so one case's taps cannot
        // answer the next case.
        Input::refresh();
        Input::flushEvents();
        for (KeySym tap : c.taps) {
            hands.tap(tap);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        settle();
        // The expected answers come from the queue: the first push of each key, skipping the
        // marker, with its time. waitAny's time must equal that first push's time.
        std::vector<std::pair<Keyboard::KeyCode, Fovix::Clock>> firstPushes;  // from the event queue
        Input::Event event;
        while (Input::nextEvent(event))
            if (event.device == Input::Event::keyboard && event.down &&
                std::none_of(firstPushes.begin(), firstPushes.end(),
                             [&](const auto& p) { return p.first == event.code; }) &&
                event.code != Keyboard::slash)
                firstPushes.emplace_back(static_cast<Keyboard::KeyCode>(event.code), event.time);
        ASSERT_EQ(firstPushes.size(), c.answers.size());
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            Keyboard::Response response{Keyboard::A, Fovix::Clock(0)};
            ASSERT_TRUE(Keyboard::waitAny({Keyboard::F, Keyboard::J}, 0, response)) << i;
            EXPECT_EQ(response.code, c.answers[i]) << i;
            EXPECT_EQ(response.code, firstPushes[i].first) << i;
            EXPECT_EQ(response.time, firstPushes[i].second) << i;
        }
        Keyboard::Response none{Keyboard::A, Fovix::Clock(0)};
        // Once every key pushed has been answered, nothing is pending and the call returns false
        // at once.
        EXPECT_FALSE(Keyboard::waitAny({Keyboard::F, Keyboard::J}, 0, none));
    }
}

// These sets are refused: an empty set, and a set whose codes no key of the map carries (caret and
// at, per the US map above). Also refused are codes outside 0 to 77, and a negative or NaN
// time-out. pushedAt and releasedAt check their code the same way.
TEST_F(InputTest, WaitAnyRefusesSetsItCouldNeverEnd) {
    Keyboard::Response response{Keyboard::A, Fovix::Clock(0)};
    using FovixTest::expectException;
    expectException([&] { Keyboard::waitAny({}, 10, response); }, typeid(Keyboard), "ARGUMENT ERROR",
                    "The set of keys to wait for is empty.");
    expectException(
        [&] {
            Keyboard::waitAny({Keyboard::caret, Keyboard::at}, 10, response);
        },
        typeid(Keyboard), "ARGUMENT ERROR", "No key of the current keyboard map carries any of these key codes.");
    expectException(
        [&] {
            Keyboard::waitAny({Keyboard::A, static_cast<Keyboard::KeyCode>(78)}, 10, response);
        },
        typeid(Keyboard), "ARGUMENT ERROR", "Key code must be between 0 and 77.");
    for (double timeout : {-1.0, std::nan("")})
        expectException([&] { Keyboard::waitAny({Keyboard::A}, timeout, response); }, typeid(Keyboard),
                        "ARGUMENT ERROR", "The time-out must be a number of milliseconds, 0 or more.");
    expectException([] { Keyboard::pushedAt(static_cast<Keyboard::KeyCode>(-1)); }, typeid(Keyboard),
                    "ARGUMENT ERROR", "Key code must be between 0 and 77.");
    expectException([] { Mouse::releasedAt(static_cast<Mouse::ButtonCode>(3)); }, typeid(Mouse), "ARGUMENT ERROR",
                    "Button code must be left, right or middle.");
}

TEST_F(InputTest, CodesOrStatesOutOfRangeAreArgumentErrors) {
    // Checks the whole text from to_s: the type's name, the title in brackets, then the message.
    const auto expectError = [](auto call, const char* type, const char* message) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const Fovix::Exception& e) {
            EXPECT_EQ(e.to_s(), std::string(type) + " [ARGUMENT ERROR] " + message);
        }
    };
    // Each code, state and position check reports its type, and a bad value is caught before any
    // lookup.
    expectError([] { Keyboard::get(static_cast<Keyboard::KeyCode>(78), Keyboard::pressed); }, "Fovix::Keyboard",
                "Key code must be between 0 and 77.");
    expectError([] { Input::get(static_cast<Keyboard::KeyCode>(-1), Keyboard::pushed); }, "Fovix::Keyboard",
                "Key code must be between 0 and 77.");
    expectError([] { Keyboard::get(Keyboard::A, static_cast<Keyboard::KeyState>(4)); }, "Fovix::Keyboard",
                "Key state must be pressed, previous, pushed or released.");
    expectError([] { Mouse::get(static_cast<Mouse::ButtonCode>(3), Mouse::pressed); }, "Fovix::Mouse",
                "Button code must be left, right or middle.");
    expectError([] { Mouse::get(Mouse::left, static_cast<Mouse::ButtonState>(-1)); }, "Fovix::Mouse",
                "Button state must be pressed, previous, pushed or released.");
    expectError([] { Keyboard::wait(Keyboard::caret, true); }, "Fovix::Keyboard",
                "No key of the current keyboard map carries this key code.");
    expectError([] { Mouse::position = Point(std::nan(""), 1); }, "Fovix::Mouse",
                "The pointer position must be a number.");
    // Code 60 is in range, so this is a plain query answering false rather than an error.
    EXPECT_FALSE(Keyboard::get(static_cast<Keyboard::KeyCode>(60), Keyboard::pressed));
}

}  // namespace
