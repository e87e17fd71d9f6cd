// The time-stamped record of key and button events that the input platforms
// keep (the queue of Input::nextEvent, the push and release times), fed with
// synthetic stamps. Single-threaded here; the listener's side is covered by
// input_test (also under ThreadSanitizer).
#include "AllocationCounter.h"
#include "Internal/InputLog.h"

#include <gtest/gtest.h>

using Fovix::Clock;
using Fovix::Input;
using Fovix::InputLog;
using Fovix::Keyboard;
using Fovix::Mouse;

namespace {

// Builds a stamp from the tick count, with a server time of ticks / 1000 (integer), so at(1000)
// carries server time 1.
InputLog::Stamp at(unsigned long long ticks) { return {Clock(ticks), static_cast<std::uint32_t>(ticks / 1000)}; }

class InputLogTest : public ::testing::Test {
protected:
    // The log is static and shared by all tests. flush empties the queue and zeroes the lost
    // count, so each test starts clean.
    void SetUp() override { InputLog::flush(); }
};

TEST_F(InputLogTest, EventsComeOutInTheOrderTheyWentIn) {
    InputLog::key(Keyboard::space, true, at(1000));
    InputLog::button(Mouse::middle, true, at(2000));
    InputLog::key(Keyboard::space, false, at(3000));
    Input::Event event;
    ASSERT_TRUE(InputLog::next(event));
    EXPECT_EQ(event.device, Input::Event::keyboard);
    EXPECT_EQ(event.code, Keyboard::space);
    EXPECT_TRUE(event.down);
    EXPECT_EQ(event.time, Clock(1000));
    // Server time 1 comes from 1000 / 1000 in at().
    EXPECT_EQ(event.serverTime, 1u);
    ASSERT_TRUE(InputLog::next(event));
    EXPECT_EQ(event.device, Input::Event::mouse);
    EXPECT_EQ(event.code, Mouse::middle);
    ASSERT_TRUE(InputLog::next(event));
    EXPECT_FALSE(event.down);
    EXPECT_EQ(event.time, Clock(3000));
    EXPECT_FALSE(InputLog::next(event));
    EXPECT_EQ(InputLog::lost(), 0u);
}

TEST_F(InputLogTest, AFullQueueKeepsTheNewestAndCountsTheRestUntilFlushed) {
    const int extra = 37;
    // Writes 37 events past capacity, with stamps 1, 2, … so that arrival order can be checked on
    // the way out.
    for (int i = 0; i < Input::eventCapacity + extra; ++i)
        InputLog::key(Keyboard::A, i % 2 == 0, at(i + 1));
    // The oldest 37 events are dropped and counted. The queue keeps the newest eventCapacity
    // events.
    EXPECT_EQ(InputLog::lost(), static_cast<unsigned long>(extra));
    Input::Event event;
    // The survivors are stamps extra + 1 up to capacity + extra, still in arrival order.
    for (int i = extra; i < Input::eventCapacity + extra; ++i) {
        ASSERT_TRUE(InputLog::next(event));
        ASSERT_EQ(event.time, Clock(i + 1));
    }
    EXPECT_FALSE(InputLog::next(event));
    // Reading does not reset the count; a flush does, and empties the queue.
    EXPECT_EQ(InputLog::lost(), static_cast<unsigned long>(extra));
    InputLog::key(Keyboard::A, true, at(1));
    InputLog::flush();
    EXPECT_EQ(InputLog::lost(), 0u);
    EXPECT_FALSE(InputLog::next(event));
}

// The last push and last release of each code survive a flush, so padEnter keeps push 30, not 10.
// Codes never seen read Clock(0).
TEST_F(InputLogTest, KeepsTheLatestPushAndReleaseOfEveryCodeThroughFlushes) {
    InputLog::key(Keyboard::padEnter, true, at(10));
    InputLog::key(Keyboard::padEnter, false, at(20));
    InputLog::key(Keyboard::padEnter, true, at(30));
    InputLog::button(Mouse::left, false, at(40));
    InputLog::flush();
    EXPECT_EQ(InputLog::keyTime(Keyboard::padEnter, true), Clock(30));
    EXPECT_EQ(InputLog::keyTime(Keyboard::padEnter, false), Clock(20));
    EXPECT_EQ(InputLog::buttonTime(Mouse::left, false), Clock(40));
    EXPECT_EQ(InputLog::buttonTime(Mouse::right, true), Clock(0));
    EXPECT_EQ(InputLog::keyTime(Keyboard::digit1, true), Clock(0));
}

TEST_F(InputLogTest, RecordingAndReadingNeverAllocate) {
    Input::Event event;
    FovixTest::startCountingAllocations();
    for (int i = 0; i < 3 * Input::eventCapacity; ++i) {
        // The modulo keeps key codes inside the key range and button codes in 0..2. Reading only
        // every third round forces the queue to overflow.
        InputLog::key(static_cast<Keyboard::KeyCode>(i % Keyboard::keyCodeCount), i % 2 == 0, at(i));
        InputLog::button(static_cast<Mouse::ButtonCode>(i % 3), i % 2 != 0, at(i));
        if (i % 3 == 0)
            InputLog::next(event);
    }
    EXPECT_EQ(FovixTest::stopCountingAllocations(), 0);
    // A nonzero lost count confirms that the overflow path also ran without allocating.
    EXPECT_GT(InputLog::lost(), 0u);
}

}  // namespace
