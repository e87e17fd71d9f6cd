#include <fovix.h>

#include <iostream>

using namespace Fovix;

namespace Lab {
struct Trial {};
}  // namespace Lab

void fovix_main() {
    randomize(3);
    // A font measured without a canvas: FreeType and fontconfig link too.
    std::cout << "draw " << (Fovix::random() < 1.0 && Font("DejaVu Sans", 12).bounds("Fovix", 0, 0).getWidth() > 1)
              << std::endl;
    throw Exception(typeid(Lab::Trial), "ARGUMENT ERROR", "trial count must be positive.");
}
