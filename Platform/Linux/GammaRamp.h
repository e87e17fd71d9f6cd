#ifndef FOVIX_GAMMA_RAMP_H
#define FOVIX_GAMMA_RAMP_H

#include <vector>

namespace Fovix {

// One channel of a display's gamma ramp: `size` 16-bit entries, entry i being
// the output for input i / (size - 1). Ramps are 256 entries long on most
// displays and 1024 or more on some drivers; calibration is given per 256
// levels and is resampled to the display's size.

// input^(1 / gamma): a display of that gamma then shows its input linearly.
std::vector<unsigned short> gammaRampForValue(double gamma, int size);

// A 256-entry table (entry i: the output, 0 to 1, for input level i of 255),
// resampled linearly to `size` entries.
std::vector<unsigned short> gammaRampForTable(const std::vector<double>& table, int size);

} // namespace Fovix

#endif
