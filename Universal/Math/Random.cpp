#include "Random.h"

#include "../Exception.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <dSFMT.h>

namespace Fovix {

namespace {
uint32_t seedInForce = 0;
}

double random() { return genrand_close1_open2() - 1.0; }

double random(double x) { return random() * x; }

double random(double min, double max) {
    if (!std::isfinite(min) || !std::isfinite(max))
        throw Exception("non-finite bound in random(min, max)");
    if (max - min < 0)
        throw Exception("min exceeds max in random(min, max)");
    const double u = random();
    const double span = max - min;
    if (std::isfinite(span))
        return min + span * u;
    // The span overflows only when min < 0 < max: the two terms have opposite signs.
    return min * (1 - u) + max * u;
}

int random(int n) { return static_cast<int>(n * random()); }

// One reading of the clock seeds both generators, so that the seed recorded
// replays the C library's sequence too.
void randomize() { randomize(static_cast<unsigned long>(std::time(nullptr))); }

void randomize(unsigned long seed) {
    seedInForce = static_cast<uint32_t>(seed);
    std::srand(seedInForce);
    init_gen_rand(seedInForce);
}

unsigned long randomSeed() { return seedInForce; }

namespace Math {

void setscramble(int* values, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        values[i] = -1;
    for (unsigned i = 0; i < count; ++i) {
        unsigned slot = static_cast<unsigned>(std::rand()) % count;
        while (values[slot] != -1)
            slot = (slot + 1) % count;
        values[slot] = static_cast<int>(i);
    }
}

}  // namespace Math
}  // namespace Fovix
