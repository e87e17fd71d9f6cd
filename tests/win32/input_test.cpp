// Keyboard and mouse on the Windows build: keys and buttons go through the
// system's input queue (SendInput) to the canvas window; every keyboard query
// handles one window message and then samples GetKeyboardState and the pointer.
#include "APIKeyboardProperties.h"
#include "APIMouseProperties.h"
#include "WinTestSupport.h"

#include <Canvas.h>
#include <Input.h>
#include <Keyboard.h>
#include <Mouse.h>

#include <gtest/gtest.h>

#include <windows.h>

using namespace Fovix;
using FovixWinTest::sendKey;

namespace {

const int enough_queries = 100;

// Queries until the flag is set; the number of queries it took, or 0.
int queriesUntil(Keyboard::KeyCode code, Keyboard::KeyState state) {
    for (int i = 1; i <= enough_queries; ++i)
        if (Keyboard::get(code, state))
            return i;
    return 0;
}

// Handles the messages waiting (window creation, painting) and forgets the edges.
void settle() {
    for (int i = 0; i < enough_queries; ++i)
        Keyboard::get(Keyboard::A, Keyboard::pressed);
    Keyboard::refresh();
    Mouse::refresh();
}

void sendButton(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

class WindowsInput : public ::testing::Test {
protected:
    void SetUp() override {
        Input::initialize();
        canvas.set(Canvas::FULLSCREEN);
        SetForegroundWindow(FindWindowA("FovixWindow", nullptr));
        settle();
    }
    Canvas canvas;
};

} // namespace

TEST_F(WindowsInput, AQuickTapIsSeenAsAPushAndThenARelease) {
    sendKey(VK_ESCAPE, true);
    sendKey(VK_ESCAPE, false);
    ASSERT_GT(queriesUntil(Keyboard::escape, Keyboard::pushed), 0);
    // The sample that saw the push read GetKeyboardState with the key down.
    EXPECT_TRUE(APIKeyboardProperties::key[Keyboard::pressed][VK_ESCAPE] & 0x80);
    EXPECT_FALSE(APIKeyboardProperties::key[Keyboard::released][VK_ESCAPE] & 0x80);
    // The key-up message is handled by a later query.
    ASSERT_GT(queriesUntil(Keyboard::escape, Keyboard::released), 0);
    EXPECT_FALSE(Keyboard::get(Keyboard::escape, Keyboard::pushed));
    EXPECT_FALSE(Keyboard::get(Keyboard::escape, Keyboard::released));
    EXPECT_FALSE(Keyboard::get(Keyboard::escape, Keyboard::pressed));
}

TEST_F(WindowsInput, AHeldKeyIsPressedAtEveryQueryAndPushedOnce) {
    sendKey('A', true);
    ASSERT_GT(queriesUntil(Keyboard::A, Keyboard::pushed), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Keyboard::get(Keyboard::A, Keyboard::pressed));
    EXPECT_FALSE(Keyboard::get(Keyboard::A, Keyboard::pushed));
    EXPECT_FALSE(Keyboard::allReleased());
    sendKey('A', false);
    ASSERT_GT(queriesUntil(Keyboard::A, Keyboard::released), 0);
    EXPECT_TRUE(Keyboard::allReleased());
}

TEST_F(WindowsInput, RefreshForgetsEdgesButNotPressed) {
    sendKey(VK_SPACE, true);
    ASSERT_GT(queriesUntil(Keyboard::space, Keyboard::pressed), 0);
    Input::refresh();
    EXPECT_FALSE(Keyboard::get(Keyboard::space, Keyboard::pushed));
    EXPECT_TRUE(Keyboard::get(Keyboard::space, Keyboard::pressed));
    sendKey(VK_SPACE, false);
    ASSERT_GT(queriesUntil(Keyboard::space, Keyboard::released), 0);
}

TEST_F(WindowsInput, CodesWithoutAWindowsKeyAreNeverPressed) {
    for (Keyboard::KeyCode code : {Keyboard::caret, Keyboard::at, Keyboard::underscore, Keyboard::padClear}) {
        EXPECT_EQ(APIKeyboardProperties::keybinder[code], 0) << code;
        EXPECT_FALSE(Keyboard::get(code, Keyboard::pressed)) << code;
    }
    EXPECT_EQ(APIKeyboardProperties::keybinder[Keyboard::semicolon], VK_OEM_1);
    EXPECT_EQ(APIKeyboardProperties::keybinder[Keyboard::colon], VK_OEM_1);
    EXPECT_EQ(APIKeyboardProperties::keybinder[Keyboard::escape], VK_ESCAPE);
}

TEST_F(WindowsInput, ButtonMessagesSetTheButtonFlags) {
    SetCursorPos(300, 300);
    sendButton(MOUSEEVENTF_LEFTDOWN);
    sendButton(MOUSEEVENTF_LEFTUP);
    sendButton(MOUSEEVENTF_RIGHTDOWN);
    for (int i = 0; i < enough_queries; ++i)
        Keyboard::get(Keyboard::A, Keyboard::pressed);
    EXPECT_TRUE(Mouse::get(Mouse::left, Mouse::pushed));
    EXPECT_TRUE(Mouse::get(Mouse::left, Mouse::released));
    EXPECT_FALSE(Mouse::get(Mouse::left, Mouse::pressed));
    EXPECT_TRUE(Mouse::get(Mouse::right, Mouse::pressed));
    EXPECT_FALSE(Mouse::get(Mouse::right, Mouse::pressed));  // a query clears it
    EXPECT_FALSE(Mouse::get(Mouse::left, Mouse::previous));
    sendButton(MOUSEEVENTF_RIGHTUP);
    for (int i = 0; i < enough_queries; ++i)
        Keyboard::get(Keyboard::A, Keyboard::pressed);
    EXPECT_TRUE(Mouse::get(Mouse::right, Mouse::released));
}

TEST_F(WindowsInput, ThePointerIsReadAtEveryKeyboardQueryAndMovedBySetCursorPos) {
    SetCursorPos(321, 123);
    Keyboard::get(Keyboard::A, Keyboard::pressed);
    EXPECT_EQ(static_cast<int>(Mouse::x), 321);
    EXPECT_EQ(static_cast<int>(Mouse::y), 123);

    Mouse::x = 100;
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 123);
    Mouse::position = Point(10.7, 20.2);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
}
