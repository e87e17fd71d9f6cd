#include "Random.h"

#include "../Exception.h"

#include <cstdlib>
#include <ctime>
#include <dSFMT.h>

namespace Fovix {

double random() {
    return genrand_close1_open2() - 1.0;
}

double random(double x) {
    return random() * x;
}

double random(double min, double max) {
    if (max - min < 0)
        throw Exception("min exceeds max in random(min, max)");
    return min + (max - min) * random();
}

int random(int n) {
    return static_cast<int>(n * random());
}

void randomize() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    init_gen_rand(static_cast<uint32_t>(std::time(nullptr)));
}

void randomize(unsigned long seed) {
    std::srand(static_cast<unsigned>(seed));
    init_gen_rand(static_cast<uint32_t>(seed));
}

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

} // namespace Math
} // namespace Fovix
