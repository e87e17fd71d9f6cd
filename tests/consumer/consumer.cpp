#include <fovix.h>

#include <iostream>

using namespace Fovix;

namespace Lab {
struct Trial {};
}

void fovix_main() {
    randomize(3);
    std::cout << "draw " << (Fovix::random() < 1.0) << std::endl;
    throw Exception(typeid(Lab::Trial), "ARGUMENT ERROR", "trial count must be positive.");
}
