#ifndef FOVIX_MATH_RANDOM_H
#define FOVIX_MATH_RANDOM_H

namespace Fovix {

// One process-wide dSFMT-19937 generator, seeded from the time at start-up.
// Each draw consumes exactly one generator output. Not thread-safe: draw on the
// experiment's thread.
//
// Note: under `using namespace Fovix;` a bare `random()` is ambiguous with the C
// library's `random()` from <stdlib.h>. Write `Fovix::random()`; the forms with
// arguments are not affected.

double random();                          // uniform in [0, 1)
double random(double x);                  // random() * x
double random(double min, double max);    // uniform in [min, max); throws when min > max
int random(int n);                        // trunc(n * random()): 0 .. n-1 for n > 0

// Seeds dSFMT and the C library's rand(): from the calendar time, or with `seed`
// (taken as 32 bits). The same seed repeats the draws and the Math::setscramble
// permutations that follow it.
void randomize();
void randomize(unsigned long seed);

namespace Math {

// Fills values[0 .. count-1] with a random permutation of 0 .. count-1, drawn
// from the C library's rand().
void setscramble(int* values, unsigned count);

} // namespace Math
} // namespace Fovix

#endif
