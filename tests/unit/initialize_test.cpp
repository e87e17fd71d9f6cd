#include "AppState.h"
#include "Framework.h"
#include "Math/Random.h"

#include <gtest/gtest.h>

#include <thread>

using Fovix::AppState;

TEST(Initialize, StartsServicesOnceAndKeepsTheFlag) {
    EXPECT_FALSE(Fovix::is_initialized);
    Fovix::initialize();
    EXPECT_TRUE(Fovix::is_initialized);
    EXPECT_EQ(AppState::getThreadPriority(), AppState::NORMAL);

    // A second call must not reseed: the seeded sequence goes on.
    Fovix::randomize(2024);
    const double first = Fovix::random();
    Fovix::randomize(2024);
    Fovix::initialize();
    EXPECT_TRUE(Fovix::is_initialized);
    EXPECT_EQ(Fovix::random(), first);
}

// Each priority is set on a thread of its own: a thread cannot always win back a
// stronger level once it has given it up.
TEST(AppState, EachPriorityReadsBackAsALevelInForce) {
    Fovix::initialize();
    for (int p = AppState::HIGH; p <= AppState::LOWEST; ++p) {
        std::thread([p] {
            AppState::setThreadPriority(static_cast<AppState::ThreadPriority>(p));
            const AppState::ThreadPriority got = AppState::getThreadPriority();
            if (p == AppState::HIGH) {
                // Real-time or a negative nice where allowed; otherwise unchanged.
                EXPECT_TRUE(got == AppState::HIGH || got == AppState::NORMAL) << got;
            } else {
                EXPECT_EQ(got, p);
            }
        }).join();
    }
}

TEST(AppState, LowestKeepsTheThreadRunning) {
    Fovix::initialize();
    bool ran = false;
    std::thread([&ran] {
        AppState::setThreadPriority(AppState::LOWEST);
        volatile long sum = 0;
        for (long i = 0; i < 1000000; ++i)
            sum += i;
        ran = true;
    }).join();
    EXPECT_TRUE(ran);
}
