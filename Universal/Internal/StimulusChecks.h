#ifndef FOVIX_STIMULUS_CHECKS_H
#define FOVIX_STIMULUS_CHECKS_H

// The checks every stimulus makes of its parameters, with the texts of its
// refusals ("ARGUMENT ERROR"), and their conversion for the shader layer.

#include "Color.h"
#include "Exception.h"
#include "Extent.h"

#include <cmath>
#include <string>
#include <typeinfo>

namespace Fovix {
namespace StimulusChecks {

[[noreturn]] inline void refuse(const std::type_info& type, const std::string& message) {
    throw Exception(type, "ARGUMENT ERROR", message);
}

inline void finite(const std::type_info& type, double v, const char* what) {
    if (!std::isfinite(v))
        refuse(type, std::string(what) + " must be a finite number.");
}

inline void position(const std::type_info& type, double x, double y) {
    finite(type, x, "x");
    finite(type, y, "y");
}

inline void aboveZero(const std::type_info& type, double v, const char* what) {
    if (!std::isfinite(v) || !(v > 0))
        refuse(type, std::string(what) + " must be a finite number above zero.");
}

inline void notNegative(const std::type_info& type, double v, const char* what) {
    if (!std::isfinite(v) || v < 0)
        refuse(type, std::string(what) + " must be a finite number of zero or more.");
}

inline void contrast(const std::type_info& type, double c) {
    if (!(c >= 0 && c <= 1))
        refuse(type, "contrast must be within [0, 1].");
}

inline void color(const std::type_info& type, const Color& c, const char* what) {
    if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) || !std::isfinite(c.a))
        refuse(type, std::string(what) + " must have finite components.");
}

// An extent in pixels on `canvas`, checked again after the conversion.
inline double pixels(const std::type_info& type, const Extent& e, const Canvas& canvas, const char* what,
                     bool zeroAllowed = false) {
    const double p = e.toPixels(canvas);
    if (zeroAllowed)
        notNegative(type, p, what);
    else
        aboveZero(type, p, what);
    return p;
}

}  // namespace StimulusChecks
}  // namespace Fovix

#endif
