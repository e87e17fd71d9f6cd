// The smallest Fovix program: the framework starts, calls fovix_main, and
// reports any error that escapes it.
#include <fovix.h>

#include <iostream>

using namespace Fovix;

void fovix_main() {
    randomize(2026);
    const Clock start;
    int order[5];
    Math::setscramble(order, 5);
    std::cout << "trial order:";
    for (int trial : order)
        std::cout << ' ' << trial;
    std::cout << "\njitter: " << Fovix::random(0.0, 16.7) << " ms\n"
              << "took " << (Clock() - start).at_msec() << " ms" << std::endl;
}
