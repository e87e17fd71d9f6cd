/*
 * Runs the entry_probe program as a child process, choosing its behaviour through
 * FOVIX_PROBE_CASE, and checks its exit status, signal and output for each way an experiment can
 * end. A normal return exits 0 and prints nothing. Each of the four error kinds in the parameter
 * table is printed as one line and exits with status 1. Any other error ends in SIGABRT.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

using FovixTest::runProgram;
using FovixTest::testProgram;

namespace {
FovixTest::ProcessResult probe(const std::string& which) {
    // probe("") sets FOVIX_PROBE_CASE to an empty value, which is the normal case.
    return runProgram(testProgram("entry_probe"), {}, {"FOVIX_PROBE_CASE=" + which});
}
}  // namespace

TEST(Entry, NormalReturnEndsWithZeroAndPrintsNothing) {
    const auto result = probe("");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "");
}

TEST(Entry, ServicesAreStartedBeforeTheExperiment) {
    const auto result = probe("state");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "initialized 1 priority 1\n");
}

TEST(Entry, CommandLineArgumentsReachTheExperiment) {
    // The arguments include an empty one and one with a space and a non-ASCII character. Each must
    // arrive as a single argument, printed between brackets.
    const std::vector<std::string> arguments = {"P07", "2", "two words", "", "--flag=ü"};
    const auto result = runProgram(testProgram("entry_probe"), arguments, {"FOVIX_PROBE_CASE=arguments"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "[P07]\n[2]\n[two words]\n[]\n[--flag=ü]\n");

    // Without arguments the list is empty.
    EXPECT_EQ(probe("arguments").output, "");
}

struct EscapeCase {
    const char* probe;
    const char* line;
};

class EntryReport : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EntryReport, EscapedErrorIsOneLineAndExitStatusOne) {
    const auto result = probe(GetParam().probe);
    EXPECT_EQ(result.output, std::string(GetParam().line) + "\n");
    EXPECT_EQ(result.exitStatus, 1);
}

// An Exception prints as its to_s() text, while the string and std cases print their text alone.
INSTANTIATE_TEST_SUITE_P(
    Escapes, EntryReport,
    ::testing::Values(EscapeCase{"exception",
                                 "Experiment::Stimulus [ARGUMENT ERROR] frame duration must be more than zero."},
                      EscapeCase{"message", "Fovix::Exception [] min exceeds max in random(min, max)"},
                      EscapeCase{"string", "a plain character string"}, EscapeCase{"std", "vector too long"}));

TEST(Entry, OtherErrorsEndTheProgramAbnormally) {
    const auto result = probe("unknown");
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.signal, SIGABRT);
}
