// A program that takes over the display when none can be reached ends with one
// clear line and status 1, not a crash or a core dump.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> env;
    const char* line;
};

class CanvasWithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(CanvasWithoutDisplay, PrintsOneLineAndExitsWithStatusOne) {
    const auto result = FovixTest::runProgram(FovixTest::testProgram("canvas_probe"), {}, GetParam().env);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output, std::string(GetParam().line) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasWithoutDisplay,
    ::testing::Values(
        NoDisplayCase{"Unset",
                      {"DISPLAY"},
                      "Fovix::APICanvasProperties [API ERROR] Cannot open a display: DISPLAY is not set."},
        NoDisplayCase{"Empty",
                      {"DISPLAY="},
                      "Fovix::APICanvasProperties [API ERROR] Cannot open a display: DISPLAY is not set."},
        NoDisplayCase{"NoServer",
                      {"DISPLAY=:97"},
                      "Fovix::APICanvasProperties [API ERROR] Cannot open the display \":97\"."}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return std::string(info.param.name); });

}  // namespace
