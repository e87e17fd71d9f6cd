#ifndef FOVIX_TEST_TIMING_CANVAS_H
#define FOVIX_TEST_TIMING_CANVAS_H

// The canvas of a timing test, as an experiment would take it: the calling
// thread raised to AppState HIGH first (before the renderer's threads start;
// on a busy machine a thread of normal priority wakes milliseconds late and
// makes frames late for real), then the display full screen in its current
// mode or, in a test built with FOVIX_TIMING_MODE_HZ, in a 1024 x 768 mode of
// that rate, which the probe offers where the server has none.
//
//   FovixTest::DisplayProbe probe;
//   std::unique_ptr<Fovix::Canvas> canvas = FovixTest::timingCanvas(probe);

#include <fovix.h>

#include "DisplayProbe.h"

#include <memory>

namespace FovixTest {

inline std::unique_ptr<Fovix::Canvas> timingCanvas(DisplayProbe& probe) {
    Fovix::AppState::initialize();
    Fovix::AppState::setThreadPriority(Fovix::AppState::HIGH);
#ifdef FOVIX_TIMING_MODE_HZ
    probe.offerMode(1024, 768, FOVIX_TIMING_MODE_HZ);
    return std::make_unique<Fovix::Canvas>(1024, 768, 32, FOVIX_TIMING_MODE_HZ, Fovix::Canvas::FULLSCREEN);
#else
    (void)probe;
    return std::make_unique<Fovix::Canvas>(Fovix::Canvas::FULLSCREEN);
#endif
}

}  // namespace FovixTest

#endif
