/*
 * Floored remainder, and rounding built from floor, ceil and modf.
 */
#include "Numeric.h"

#include <cmath>

namespace Fovix {
namespace Math {

double mod(double a, double b) { return a - b * std::floor(a / b); }

int round(double x) {
    double whole;
    const double fraction = std::modf(x, &whole);
    // A negative x has a negative fraction, so it always floors.
    return static_cast<int>(fraction >= 0.5 ? std::ceil(x) : std::floor(x));
}

}  // namespace Math
}  // namespace Fovix
