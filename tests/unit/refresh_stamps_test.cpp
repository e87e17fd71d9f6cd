// The refresh rate judged from Present stamps against the mode's figure, with
// synthetic stamps: Xwayland's rounded mode (59.92 Hz for a 60 Hz compositor),
// its 60 Hz Present clock under a 75 Hz monitor, and stamps too noisy to
// tell (a busy machine), where the mode's figure stands.
#include "Xwayland.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Fovix::refreshRateFromStamps;
using Fovix::VblankStamp;

namespace {

// `count` stamps of a clock at `hz`, each late by up to `jitter` ms (a fixed
// pseudo-random pattern), every `step`-th vblank.
std::vector<VblankStamp> stamps(double hz, int count, double jitter, int step = 1) {
    std::vector<VblankStamp> result;
    std::uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        const double late = jitter * static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
        const std::uint64_t vblank = 5000 + static_cast<std::uint64_t>(i * step);
        result.push_back({vblank, 1e6 + static_cast<double>(vblank) * 1000.0 / hz + late});
    }
    return result;
}

}  // namespace

TEST(RefreshStamps, TheStampsRateWhereTheyDisagreeWithConfidence) {
    struct Case {
        const char* what;
        std::vector<VblankStamp> stamps;
        double reported;
        double expected;
        double tolerance;  // 0: the reported figure itself
    } cases[] = {
        {"Xwayland's 59.92 Hz mode of a 60 Hz output", stamps(60, 30, 0.3), 59.9201, 60.00, 0.02},
        {"the same with stamps missing", stamps(60, 15, 0.3, 2), 59.9201, 60.00, 0.02},
        {"a 60 Hz Present clock under a 75 Hz monitor, noisy", stamps(60, 30, 8), 74.8995, 60.00, 0.5},
        {"stamps agreeing with the mode", stamps(60.0038, 30, 0.3), 60.0038, 60.0038, 0},
        {"stamps too noisy to tell 59.92 from 60", stamps(60, 30, 8), 59.9201, 59.9201, 0},
        {"too few stamps", stamps(60, 2, 0), 59.9201, 59.9201, 0},
        {"all stamps of one vblank", {{7, 1.0}, {7, 2.0}, {7, 3.0}}, 59.9201, 59.9201, 0},
    };
    for (const Case& c : cases) {
        const double rate = refreshRateFromStamps(c.stamps, c.reported);
        if (c.tolerance == 0)
            EXPECT_EQ(rate, c.reported) << c.what;
        else
            EXPECT_NEAR(rate, c.expected, c.tolerance) << c.what;
    }
}

TEST(RefreshStamps, ARateFromStampsIsGivenToAHundredthOfAHertz) {
    const double rate = refreshRateFromStamps(stamps(60.0037, 60, 0), 59.9201);
    EXPECT_DOUBLE_EQ(rate, 60.00);
}
