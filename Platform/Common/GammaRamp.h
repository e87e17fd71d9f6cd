#ifndef FOVIX_GAMMA_RAMP_H
#define FOVIX_GAMMA_RAMP_H

#include <array>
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

// Red, green and blue ramps of one size.
using GammaRamps = std::array<std::vector<unsigned short>, 3>;

// The ramps for three gamma values, each checked first: one that is not a
// positive number throws "Gamma Table Error" / "Out of Range" (an Exception of
// APICanvasProperties, as every error of this file).
//
//   const GammaRamps ramps = gammaRampsForValues(2.2, 2.2, 2.2, 256);
GammaRamps gammaRampsForValues(double r, double g, double b, int size);

// Throws "Gamma Table Error" / "Table size is out of order (not 256)." unless
// each table has 256 entries.
void checkGammaTableSizes(const std::vector<double>& r, const std::vector<double>& g,
                          const std::vector<double>& b);
// The ramps for three 256-entry tables, checked first: sizes as above, and an
// entry outside 0-1 throws "Gamma Table Error" / "Out of Range".
GammaRamps gammaRampsForTables(const std::vector<double>& r, const std::vector<double>& g,
                               const std::vector<double>& b, int size);

}  // namespace Fovix

#endif
