// Keyboard and mouse on the Windows build: keys and buttons go through the
// system's input queue (SendInput) to the canvas window; every keyboard query
// handles one window message and then samples GetKeyboardState and the pointer.
#include "APIKeyboardProperties.h"
#include "APIMouseProperties.h"
#include "WinTestSupport.h"

#include <Canvas.h>
#include <Clock.h>
#include <Exception.h>
#include <Input.h>
#include <Keyboard.h>
#include <Mouse.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

using namespace Fovix;
using FovixWinTest::sendKey;
using FovixWinTest::tapKey;

namespace {

// Cap on the queries of each wait. Each keyboard query handles one window message, so 100 queries
// drain up to 100 waiting messages.
const int enough_queries = 100;

// Queries until the flag is set; the number of queries it took, or 0.
int queriesUntil(Keyboard::KeyCode code, Keyboard::KeyState state) {
    // Counts from 1, so the 0 returned on giving up can never be mistaken for a success on the
    // first query.
    for (int i = 1; i <= enough_queries; ++i)
        if (Keyboard::get(code, state))
            return i;
    return 0;
}

// Handles the messages waiting (window creation, painting) and forgets the edges.
void settle() {
    // Any code would do; the queries are there only to handle the messages one at a time.
    for (int i = 0; i < enough_queries; ++i)
        Keyboard::get(Keyboard::A, Keyboard::pressed);
    // Refreshing both devices drops the edges that the drained messages set, so no test starts
    // with a push or release left over from the one before.
    Keyboard::refresh();
    Mouse::refresh();
}

// The event carries no MOUSEEVENTF_MOVE flag, so it acts at the pointer's current position without
// moving it.
void sendButton(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

class WindowsInput : public ::testing::Test {
protected:
    void SetUp() override {
        // Input is set up before the canvas window is made and brought to the front, since
        // SendInput delivers to the foreground window.
        Input::initialize();
        canvas.set(Canvas::FULLSCREEN);
        SetForegroundWindow(FindWindowA("FovixWindow", nullptr));
        settle();
    }
    Canvas canvas;
};

}  // namespace

TEST_F(WindowsInput, AQuickTapIsSeenAsAPushAndThenARelease) {
    // Both messages are queued before any query, so the push and the release have to be seen by
    // separate queries.
    sendKey(VK_ESCAPE, true);
    sendKey(VK_ESCAPE, false);
    ASSERT_GT(queriesUntil(Keyboard::escape, Keyboard::pushed), 0);
    // The sample that saw the push read GetKeyboardState with the key down.
    EXPECT_TRUE(APIKeyboardProperties::key[Keyboard::pressed][VK_ESCAPE] & 0x80);
    // At that sample the released-state copy of GetKeyboardState does not yet have the high bit
    // set for escape.
    EXPECT_FALSE(APIKeyboardProperties::key[Keyboard::released][VK_ESCAPE] & 0x80);
    // The key-up message is handled by a later query.
    ASSERT_GT(queriesUntil(Keyboard::escape, Keyboard::released), 0);
    // Once the release has been seen, both edges have been used up and the key reads as up.
    EXPECT_FALSE(Keyboard::get(Keyboard::escape, Keyboard::pushed));
    EXPECT_FALSE(Keyboard::get(Keyboard::escape, Keyboard::released));
    EXPECT_FALSE(Keyboard::get(Keyboard::escape, Keyboard::pressed));
}

TEST_F(WindowsInput, AHeldKeyIsPressedAtEveryQueryAndPushedOnce) {
    sendKey('A', true);
    ASSERT_GT(queriesUntil(Keyboard::A, Keyboard::pushed), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Keyboard::get(Keyboard::A, Keyboard::pressed));
    // The push is reported only once while the key stays down.
    EXPECT_FALSE(Keyboard::get(Keyboard::A, Keyboard::pushed));
    // allReleased is false while any key is held, and it turns true again once the release has
    // been seen.
    EXPECT_FALSE(Keyboard::allReleased());
    sendKey('A', false);
    ASSERT_GT(queriesUntil(Keyboard::A, Keyboard::released), 0);
    EXPECT_TRUE(Keyboard::allReleased());
}

TEST_F(WindowsInput, RefreshForgetsEdgesButNotPressed) {
    sendKey(VK_SPACE, true);
    ASSERT_GT(queriesUntil(Keyboard::space, Keyboard::pressed), 0);
    // refresh clears the edges; pressed is sampled again from GetKeyboardState and stays true.
    Input::refresh();
    EXPECT_FALSE(Keyboard::get(Keyboard::space, Keyboard::pushed));
    EXPECT_TRUE(Keyboard::get(Keyboard::space, Keyboard::pressed));
    sendKey(VK_SPACE, false);
    // The key is released before the test ends, so the next test does not begin with space held.
    ASSERT_GT(queriesUntil(Keyboard::space, Keyboard::released), 0);
}

TEST_F(WindowsInput, CodesWithoutAWindowsKeyAreNeverPressed) {
    for (Keyboard::KeyCode code : {Keyboard::caret, Keyboard::at, Keyboard::underscore, Keyboard::padClear}) {
        // A keybinder value of 0 means the code has no virtual key, so no key can ever press it.
        EXPECT_EQ(APIKeyboardProperties::keybinder[code], 0) << code;
        EXPECT_FALSE(Keyboard::get(code, Keyboard::pressed)) << code;
    }
    EXPECT_EQ(APIKeyboardProperties::keybinder[Keyboard::semicolon], VK_OEM_1);
    // On the US layout of these tests colon is the shifted semicolon: no key of its own.
    EXPECT_EQ(APIKeyboardProperties::keybinder[Keyboard::colon], 0);
    EXPECT_EQ(APIKeyboardProperties::keybinder[Keyboard::escape], VK_ESCAPE);
}

TEST_F(WindowsInput, ButtonMessagesSetTheButtonFlags) {
    // The buttons then act inside the fullscreen canvas window.
    SetCursorPos(300, 300);
    sendButton(MOUSEEVENTF_LEFTDOWN);
    sendButton(MOUSEEVENTF_LEFTUP);
    sendButton(MOUSEEVENTF_RIGHTDOWN);
    // Keyboard queries handle mouse messages as well: these hundred queries are what deliver the
    // three button events.
    for (int i = 0; i < enough_queries; ++i)
        Keyboard::get(Keyboard::A, Keyboard::pressed);
    EXPECT_TRUE(Mouse::get(Mouse::left, Mouse::pushed));
    // The push and the release of the left button both stay flagged, although by the time of the
    // query the button is already up.
    EXPECT_TRUE(Mouse::get(Mouse::left, Mouse::released));
    EXPECT_FALSE(Mouse::get(Mouse::left, Mouse::pressed));
    EXPECT_TRUE(Mouse::get(Mouse::right, Mouse::pressed));
    EXPECT_FALSE(Mouse::get(Mouse::right, Mouse::pressed));  // a query clears it
    // Expected false for the left button's previous state after the tap.
    EXPECT_FALSE(Mouse::get(Mouse::left, Mouse::previous));
    sendButton(MOUSEEVENTF_RIGHTUP);
    for (int i = 0; i < enough_queries; ++i)
        Keyboard::get(Keyboard::A, Keyboard::pressed);
    EXPECT_TRUE(Mouse::get(Mouse::right, Mouse::released));
}

TEST_F(WindowsInput, ThePointerIsReadAtEveryKeyboardQueryAndMovedBySetCursorPos) {
    SetCursorPos(321, 123);
    // A single keyboard query is enough to sample the pointer into Mouse::x and Mouse::y.
    Keyboard::get(Keyboard::A, Keyboard::pressed);
    EXPECT_EQ(static_cast<int>(Mouse::x), 321);
    EXPECT_EQ(static_cast<int>(Mouse::y), 123);

    // Writing Mouse::x moves the system cursor at once and keeps its y.
    Mouse::x = 100;
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 123);
    // Fractions are cut off, not rounded: 10.7 gives 10 and 20.2 gives 20.
    Mouse::position = Point(10.7, 20.2);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
}

TEST_F(WindowsInput, RefreshForgetsAKeyTappedBeforeItThatNoQueryHasSeenYet) {
    // The tap is queued before refresh, and no query handles it first.
    tapKey('Z');
    Sleep(50);  // frames without any query
    Input::refresh();
    // A result of 0 means that no push of Z was seen within the query cap.
    EXPECT_EQ(queriesUntil(Keyboard::Z, Keyboard::pushed), 0);
    EXPECT_FALSE(Keyboard::get(Keyboard::Z, Keyboard::released));
}

TEST_F(WindowsInput, AProgramThatPollsOnlyTheMouseSeesAClick) {
    SetCursorPos(300, 300);
    sendButton(MOUSEEVENTF_LEFTDOWN);
    sendButton(MOUSEEVENTF_LEFTUP);
    int frames = 0;
    bool seen = false;
    while (!seen && ++frames <= enough_queries) {
        // Mouse::update handles the waiting messages on its own, without any keyboard query.
        Mouse::update();
        seen = Mouse::get(Mouse::left, Mouse::pushed);
    }
    EXPECT_TRUE(seen);
    Mouse::update();
    EXPECT_TRUE(Mouse::get(Mouse::left, Mouse::released));
}

// Extended sets the extended-key flag of the sent key, and seen is whether the code is expected to
// read as pressed.
struct LayoutKey {
    int virtualKey;
    bool extended;
    Keyboard::KeyCode code;
    bool seen;
};

class KeyMap : public WindowsInput, public ::testing::WithParamInterface<LayoutKey> {};

// Keypad keys read as keypad codes (digits and decimal whether Num Lock is on
// or not), punctuation as the US layout of these tests types it.
TEST_P(KeyMap, CodeIsPressedOnlyByItsOwnKey) {
    const LayoutKey& k = GetParam();
    // The extended flag is what tells numpad Enter apart from the main Enter, and the arrow keys
    // apart from the numpad digits.
    sendKey(k.virtualKey, true, k.extended);
    bool pressed = false;
    for (int i = 0; i < enough_queries && !pressed; ++i)
        pressed = Keyboard::get(k.code, Keyboard::pressed);
    EXPECT_EQ(pressed, k.seen);
    sendKey(k.virtualKey, false, k.extended);
    // The release is followed by draining and refreshing, so the next case starts with no key held
    // and no edges set.
    settle();
}

INSTANTIATE_TEST_SUITE_P(
    UsLayout, KeyMap,
    ::testing::Values(
        LayoutKey{VK_RETURN, true, Keyboard::padEnter, true}, LayoutKey{VK_RETURN, true, Keyboard::enter, false},
        LayoutKey{VK_RETURN, false, Keyboard::enter, true}, LayoutKey{VK_RETURN, false, Keyboard::padEnter, false},
        LayoutKey{VK_DECIMAL, false, Keyboard::padDecimal, true},
        LayoutKey{VK_DELETE, false, Keyboard::padDecimal, true},  // the same key, Num Lock off
        LayoutKey{VK_INSERT, false, Keyboard::pad0, true}, LayoutKey{VK_UP, true, Keyboard::up, true},
        LayoutKey{VK_UP, true, Keyboard::pad8, false}, LayoutKey{VK_OEM_5, false, Keyboard::yen, false},
        LayoutKey{VK_OEM_1, false, Keyboard::semicolon, true}, LayoutKey{VK_OEM_1, false, Keyboard::colon, false},
        LayoutKey{VK_OEM_4, false, Keyboard::leftBracket, true}, LayoutKey{VK_OEM_2, false, Keyboard::slash, true},
        LayoutKey{VK_DIVIDE, true, Keyboard::padDivide, true}, LayoutKey{VK_DIVIDE, true, Keyboard::slash, false},
        LayoutKey{VK_RSHIFT, false, Keyboard::shift, true}));

TEST_F(WindowsInput, KeysReachTheProgramWhileAnotherProgramHasTheFocus) {
    // This lets the started program take the foreground away from the test process.
    AllowSetForegroundWindow(ASFW_ANY);
    FovixWinTest::RunningProgram front(FovixWinTest::testProgram("win_front_probe"), "");
    ASSERT_TRUE(FovixWinTest::waitForWindow("FovixFrontProbe", 20));
    const HWND frontWindow = FindWindowA("FovixFrontProbe", nullptr);
    // Waits up to 400 × 25 ms = 10 s for the other program's window to reach the front.
    for (int i = 0; i < 400 && GetForegroundWindow() != frontWindow; ++i)
        Sleep(25);
    ASSERT_EQ(GetForegroundWindow(), frontWindow);
    // The tap goes to the other program's window, yet the canvas must still see both edges.
    tapKey(VK_ESCAPE);
    EXPECT_GT(queriesUntil(Keyboard::escape, Keyboard::pushed), 0);
    EXPECT_GT(queriesUntil(Keyboard::escape, Keyboard::released), 0);
}

// The events of Input::nextEvent, stamped when the pump sees them.
TEST_F(WindowsInput, KeyAndButtonEventsAreQueuedInOrderWithTheirTimes) {
    // Only the events caused below are left in the queue.
    Input::flushEvents();
    const Clock before;
    tapKey('A');
    tapKey('B');
    SetCursorPos(300, 300);
    sendButton(MOUSEEVENTF_RIGHTDOWN);
    sendButton(MOUSEEVENTF_RIGHTUP);
    // Leaves time for the messages to be posted before the queue is read.
    Sleep(20);
    std::vector<Input::Event> events;
    Input::Event event;
    while (Input::nextEvent(event))
        events.push_back(event);
    const Clock after;
    ASSERT_EQ(events.size(), 6u);
    // Each tap gives two events, down then up, so each code appears twice and even indices are the
    // downs.
    const int codes[6] = {Keyboard::A, Keyboard::A, Keyboard::B, Keyboard::B, Mouse::right, Mouse::right};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(events[i].device, i < 4 ? Input::Event::keyboard : Input::Event::mouse) << i;
        EXPECT_EQ(events[i].code, codes[i]) << i;
        EXPECT_EQ(events[i].down, i % 2 == 0) << i;
        EXPECT_TRUE(events[i].time >= before && events[i].time <= after) << i;
        if (i > 0) {
            EXPECT_TRUE(events[i].time >= events[i - 1].time) << i;
            // The times stamped by the pump and the server times may be equal but must never go
            // backwards.
            EXPECT_GE(events[i].serverTime, events[i - 1].serverTime) << i;
        }
    }
    // The per-key timestamps are the same Clock values that the events carry.
    EXPECT_EQ(Keyboard::pushedAt(Keyboard::B), events[2].time);
    EXPECT_EQ(Keyboard::releasedAt(Keyboard::B), events[3].time);
    EXPECT_EQ(Mouse::pushedAt(Mouse::right), events[4].time);
    EXPECT_EQ(Input::lostEvents(), 0u);
}

TEST_F(WindowsInput, WaitAnyAnswersTheKeyOfTheSetThatWasPushedAndItsTime) {
    tapKey('Q');
    tapKey('J');
    // The starting value shows whether a call overwrote the response.
    Keyboard::Response response{Keyboard::A, Clock(0)};
    // Q is not in the set and is passed over; the push of J is what answers.
    ASSERT_TRUE(Keyboard::waitAny({Keyboard::F, Keyboard::J}, 1000, response));
    EXPECT_EQ(response.code, Keyboard::J);
    EXPECT_EQ(response.time, Keyboard::pushedAt(Keyboard::J));
    // Answering with J uses up its push.
    EXPECT_FALSE(Keyboard::get(Keyboard::J, Keyboard::pushed));
    const Clock start;
    // On timeout the call returns false after at least 50 ms and leaves the response as it was.
    EXPECT_FALSE(Keyboard::waitAny({Keyboard::F, Keyboard::J}, 50, response));
    EXPECT_GE((Clock() - start).at_msec(), 50);
    EXPECT_EQ(response.code, Keyboard::J);
}

// Several pushes pending: the key pushed first, at the time of its first push.
TEST_F(WindowsInput, WaitAnyReportsTheEarliestOfSeveralPendingPushes) {
    Input::refresh();
    Input::flushEvents();
    tapKey('F');
    Sleep(20);
    tapKey('J');
    Sleep(20);
    tapKey('F');
    Input::Event first{};
    // Takes the first queued event, the down of the first F, so its time can be compared below.
    ASSERT_TRUE(Input::nextEvent(first));
    Keyboard::Response response{Keyboard::A, Clock(0)};
    // F is reported at the time of that first event, even though the event was taken from the
    // queue.
    ASSERT_TRUE(Keyboard::waitAny({Keyboard::F, Keyboard::J}, 1000, response));
    EXPECT_EQ(response.code, Keyboard::F);
    EXPECT_EQ(response.time, first.time);
    ASSERT_TRUE(Keyboard::waitAny({Keyboard::F, Keyboard::J}, 1000, response));
    EXPECT_EQ(response.code, Keyboard::J);
    // With a timeout of 0 the test expects false: the second push of F is not reported on its own.
    EXPECT_FALSE(Keyboard::waitAny({Keyboard::F, Keyboard::J}, 0, response));
}

// Before, waiting on a code no key carries queried forever.
TEST_F(WindowsInput, WaitingForACodeNoKeyCarriesIsRefusedInsteadOfHanging) {
    // The expected exception replaces a wait that no key could ever end.
    EXPECT_THROW(Keyboard::wait(Keyboard::caret, true), Exception);
    Keyboard::Response response{Keyboard::A, Clock(0)};
    EXPECT_THROW(Keyboard::waitAny({Keyboard::at, Keyboard::padClear}, 100, response), Exception);
}
