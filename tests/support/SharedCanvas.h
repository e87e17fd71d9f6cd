#ifndef FOVIX_TEST_SHARED_CANVAS_H
#define FOVIX_TEST_SHARED_CANVAS_H

// One full-screen canvas for a whole test program, as an experiment has one:
// taken over before the first test and given back after the last. Including
// this header registers it with GoogleTest.

#include <fovix.h>

#include <gtest/gtest.h>

#include <memory>

namespace FovixTest {

inline std::unique_ptr<Fovix::Canvas> sharedCanvas;

class SharedCanvasEnvironment : public ::testing::Environment {
public:
    void SetUp() override { sharedCanvas = std::make_unique<Fovix::Canvas>(Fovix::Canvas::FULLSCREEN); }
    void TearDown() override { sharedCanvas.reset(); }
};

inline ::testing::Environment* const sharedCanvasEnvironment = ::testing::AddGlobalTestEnvironment(
    new SharedCanvasEnvironment);

}  // namespace FovixTest

#endif
