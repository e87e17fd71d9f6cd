/*
 * Converts degree amounts with the canvas's degrees-to-pixels scale; pixel amounts pass unchanged.
 */
#include "Extent.h"

#include "Canvas.h"

namespace Fovix {

double Extent::toPixels(const Canvas& canvas) const { return angular ? canvas.arcdegToPixels(amount) : amount; }

double SpatialFrequency::toCyclesPerPixel(const Canvas& canvas) const {
    return angular ? amount / canvas.arcdegToPixels(1) : amount;
}

}  // namespace Fovix
