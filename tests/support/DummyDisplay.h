#ifndef FOVIX_TEST_DUMMY_DISPLAY_H
#define FOVIX_TEST_DUMMY_DISPLAY_H

// What the test Xorg with the dummy driver (tests/support/xorg-dummy.conf)
// offers: 1024x768 modes at 60.0038 and 75.0286 Hz, and a 256-entry gamma
// ramp that is identity at start.

#include <cmath>
#include <vector>

namespace FovixTest {

const double mode_60 = 65000000.0 / (1344.0 * 806.0);  // 60.0038 Hz
const double mode_75 = 78750000.0 / (1312.0 * 800.0);  // 75.0286 Hz

// Entry i is i x 256, as the server starts.
inline std::vector<unsigned short> identityRamp() {
    std::vector<unsigned short> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = static_cast<unsigned short>(i * 256);
    return ramp;
}

// The ramp a gamma calibration of `gamma` loads: input^(1 / gamma).
inline std::vector<unsigned short> powerRamp(double gamma) {
    std::vector<unsigned short> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = static_cast<unsigned short>(std::lround(std::pow(i / 255.0, 1 / gamma) * 65535));
    return ramp;
}

}  // namespace FovixTest

#endif
