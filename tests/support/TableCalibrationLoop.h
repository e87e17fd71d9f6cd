// A photometer loop for the colour calibration: a new measured table at every
// step. Shared by the calibration test and the colour benchmark.
#ifndef FOVIX_TEST_TABLE_CALIBRATION_LOOP_H
#define FOVIX_TEST_TABLE_CALIBRATION_LOOP_H

#include "Color.h"

#include <cmath>
#include <cstddef>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace FovixTest {

// Calibrates with the table of step `step`: 17 samples of a power curve whose
// exponent moves with the step, so that no two steps share an entry.
inline void calibrateWithMeasuredTable(int step) {
    std::vector<double> samples(17);
    for (int k = 0; k < 17; ++k)
        samples[k] = std::pow(k / 16.0, 1.5 + step * 1e-4);
    Fovix::Color::setGammaTable(samples, samples, samples);
}

#ifdef __GLIBC__
// Bytes of the heap in use (glibc's count).
inline std::size_t heapInUse() { return mallinfo2().uordblks; }
#endif

}  // namespace FovixTest

#endif
