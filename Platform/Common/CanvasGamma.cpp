// The gamma calls of APICanvasProperties, the same on every platform: the
// values are checked and the ramps built here (GammaRamp.h); each platform
// tells its ramp size and loads the ramps.
#include "APICanvasProperties.h"

#include "GammaRamp.h"

namespace Fovix {

void APICanvasProperties::setGammaValue(double r, double g, double b) {
    if (!active)
        return;
    loadGammaRamp(gammaRampsForValues(r, g, b, gammaRampSize()));
    gammaState = GAMMA_VALUE;
}

void APICanvasProperties::setGammaTable(const std::vector<double>& r, const std::vector<double>& g,
                                        const std::vector<double>& b) {
    checkGammaTableSizes(r, g, b);
    if (!active)
        return;
    loadGammaRamp(gammaRampsForTables(r, g, b, gammaRampSize()));
    gammaState = GAMMA_TABLE;
}

}  // namespace Fovix
