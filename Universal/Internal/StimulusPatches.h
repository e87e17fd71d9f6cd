#ifndef FOVIX_STIMULUS_PATCHES_H
#define FOVIX_STIMULUS_PATCHES_H

// The apertures of gratings and noise as the shader layer takes them.

#include "Grating.h"
#include "ShaderLayer.h"

#include <typeinfo>

namespace Fovix {

// The aperture `shape` of a patch of w x h pixels on `canvas` (Grating.h
// tells the shapes); refusals are raised for `type`.
PatchAperture patchAperture(const std::type_info& type, Grating::ApertureShape shape, const Extent& parameter,
                            double w, double h, const Canvas& canvas);

}  // namespace Fovix

#endif
