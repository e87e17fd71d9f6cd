/*
 * Builds one channel of a gamma ramp by sampling a level function at evenly spaced inputs from 0
 * to 1, clamping each result to 0..1 and scaling it to 16 bits.
 */
#include "GammaRamp.h"

#include <algorithm>
#include <cmath>

namespace Fovix {

namespace {

template <typename Level>
std::vector<unsigned short> rampOf(int size, Level level) {
    std::vector<unsigned short> ramp(static_cast<size_t>(std::max(size, 0)));
    for (int i = 0; i < size; ++i) {
        // With one entry the input is 0; with 256 entries, entry 255 gets input 1.
        const double input = size > 1 ? static_cast<double>(i) / (size - 1) : 0.0;
        ramp[static_cast<size_t>(i)] =
            static_cast<unsigned short>(std::lround(std::clamp(level(input), 0.0, 1.0) * 65535.0));
    }
    return ramp;
}

} // namespace

std::vector<unsigned short> gammaRampForValue(double gamma, int size) {
    return rampOf(size, [gamma](double input) { return std::pow(input, 1.0 / gamma); });
}

std::vector<unsigned short> gammaRampForTable(const std::vector<double>& table, int size) {
    const int last = static_cast<int>(table.size()) - 1;
    return rampOf(size, [&table, last](double input) {
        // A one-entry table gives that value everywhere; an empty one gives 0.
        if (last < 1)
            return last == 0 ? table[0] : 0.0;
        const double position = input * last;
        // Example: input 1 on a 256-entry table gives position 255; below is capped at 254 so
        // below + 1 stays inside, with weight 1.
        const int below = std::min(static_cast<int>(position), last - 1);
        const double weight = position - below;
        return table[static_cast<size_t>(below)] * (1 - weight) + table[static_cast<size_t>(below + 1)] * weight;
    });
}

} // namespace Fovix
