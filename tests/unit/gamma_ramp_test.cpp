// The display's gamma ramps built from calibration values and tables, for the
// 256-entry ramps of most displays and the 1024-entry ramps of some drivers.
#include "GammaRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Fovix::gammaRampForTable;
using Fovix::gammaRampForValue;

namespace {

std::vector<double> squares() {
    std::vector<double> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = (i / 255.0) * (i / 255.0);
    return table;
}

unsigned short level(double v) { return static_cast<unsigned short>(std::lround(v * 65535)); }

}  // namespace

TEST(GammaRamp, ValueLoadsInputToThePowerOfOneOverGamma) {
    for (int size : {256, 1024}) {
        const auto ramp = gammaRampForValue(2.2, size);
        ASSERT_EQ(ramp.size(), static_cast<size_t>(size));
        EXPECT_EQ(ramp.front(), 0);
        EXPECT_EQ(ramp.back(), 65535);
        const int i = size / 4;
        EXPECT_EQ(ramp[i], level(std::pow(double(i) / (size - 1), 1 / 2.2))) << size;
    }
    const auto linear = gammaRampForValue(1.0, 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(linear[i], i * 257);
}

TEST(GammaRamp, A256EntryTableIsLoadedAsItStands) {
    const auto table = squares();
    const auto ramp = gammaRampForTable(table, 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(ramp[i], level(table[i])) << i;
}

TEST(GammaRamp, A256EntryTableIsResampledLinearlyToALongerRamp) {
    const auto table = squares();
    const auto ramp = gammaRampForTable(table, 1024);
    ASSERT_EQ(ramp.size(), 1024u);
    EXPECT_EQ(ramp[0], level(table[0]));
    EXPECT_EQ(ramp[1023], level(table[255]));
    EXPECT_EQ(ramp[341], level(table[85]));  // 341 / 1023 = 85 / 255 exactly
    // Entry 2 lies at 2 x 255 / 1023 = 0.4985... of the way from level 0 to level 1.
    const double position = 2 * 255.0 / 1023;
    EXPECT_EQ(ramp[2], level(table[0] + (table[1] - table[0]) * position));
    for (int j = 1; j < 1024; ++j)
        EXPECT_GE(ramp[j], ramp[j - 1]) << j;  // no fold-back: the whole table is stretched over the ramp
}

TEST(GammaRamp, DegenerateSizes) {
    EXPECT_TRUE(gammaRampForValue(2.2, 0).empty());
    EXPECT_EQ(gammaRampForTable(squares(), 1), std::vector<unsigned short>{0});
}
