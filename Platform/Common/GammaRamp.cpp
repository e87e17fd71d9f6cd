/*
 * Builds 16-bit gamma ramps: rampOf samples a level function at evenly spaced inputs from 0 to 1
 * and scales the clamped result to 0-65535, while the value and table versions supply that
 * function. The three-channel functions check every channel before building any ramp, throwing
 * through fail.
 */
#include "GammaRamp.h"

#include "APICanvasProperties.h"
#include "Exception.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace Fovix {

namespace {

template <typename Level>
std::vector<unsigned short> rampOf(int size, Level level) {
    // A negative size gives an empty ramp; size 1 samples only input 0.
    std::vector<unsigned short> ramp(static_cast<size_t>(std::max(size, 0)));
    for (int i = 0; i < size; ++i) {
        const double input = size > 1 ? static_cast<double>(i) / (size - 1) : 0.0;
        ramp[static_cast<size_t>(i)] = static_cast<unsigned short>(
            std::lround(std::clamp(level(input), 0.0, 1.0) * 65535.0));
    }
    return ramp;
}

[[noreturn]] void fail(const char* message) {
    throw Exception(typeid(APICanvasProperties), "Gamma Table Error", message);
}

}  // namespace

std::vector<unsigned short> gammaRampForValue(double gamma, int size) {
    // Gamma 2 at input 0.25 gives 0.5.
    return rampOf(size, [gamma](double input) { return std::pow(input, 1.0 / gamma); });
}

std::vector<unsigned short> gammaRampForTable(const std::vector<double>& table, int size) {
    const int last = static_cast<int>(table.size()) - 1;
    return rampOf(size, [&table, last](double input) {
        if (last < 1)
            return last == 0 ? table[0] : 0.0;
        const double position = input * last;
        // Capping at last - 1 lets input 1 take weight 1 on the final entry instead of reading
        // past it; with 256 entries, input 0.5 is position 127.5, mixing entries 127 and 128
        // equally.
        const int below = std::min(static_cast<int>(position), last - 1);
        const double weight = position - below;
        return table[static_cast<size_t>(below)] * (1 - weight) + table[static_cast<size_t>(below + 1)] * weight;
    });
}

GammaRamps gammaRampsForValues(double r, double g, double b, int size) {
    for (double gamma : {r, g, b})
        if (!(gamma > 0) || !std::isfinite(gamma))
            fail("Out of Range");
    return {gammaRampForValue(r, size), gammaRampForValue(g, size), gammaRampForValue(b, size)};
}

void checkGammaTableSizes(const std::vector<double>& r, const std::vector<double>& g,
                          const std::vector<double>& b) {
    for (const std::vector<double>* table : {&r, &g, &b})
        if (table->size() != 256)
            fail("Table size is out of order (not 256).");
}

GammaRamps gammaRampsForTables(const std::vector<double>& r, const std::vector<double>& g,
                               const std::vector<double>& b, int size) {
    checkGammaTableSizes(r, g, b);
    for (const std::vector<double>* table : {&r, &g, &b})
        for (double level : *table)
            if (!(level >= 0 && level <= 1))
                fail("Out of Range");
    return {gammaRampForTable(r, size), gammaRampForTable(g, size), gammaRampForTable(b, size)};
}

}  // namespace Fovix
