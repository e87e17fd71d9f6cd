#ifndef FOVIX_MATH_RANDOM_H
#define FOVIX_MATH_RANDOM_H

#include <cstddef>
#include <utility>
#include <vector>

namespace Fovix {

// One process-wide dSFMT-19937 generator, seeded from the time at start-up.
// Each draw consumes exactly one generator output. Not thread-safe: draw on the
// experiment's thread.
//
// Note: under `using namespace Fovix;` a bare `random()` is ambiguous with the C
// library's `random()` from <stdlib.h>. Write `Fovix::random()`; the forms with
// arguments are not affected.

double random();          // uniform in [0, 1)
double random(double x);  // random() * x
// Uniform in [min, max), also when max - min exceeds the largest double
// (random(-DBL_MAX, DBL_MAX) is finite). Throws "min exceeds max in
// random(min, max)" when min > max and "non-finite bound in random(min, max)"
// when a bound is infinite or NaN; a refused call draws nothing.
double random(double min, double max);
int random(int n);  // trunc(n * random()): 0 .. n-1 for n > 0

// Seeds dSFMT and the C library's rand(): from the calendar time (whole
// seconds), or with `seed` (taken as 32 bits). The same seed repeats the draws,
// the Math::shuffle orders and the Math::setscramble permutations that follow it.
void randomize();
void randomize(unsigned long seed);

// The seed in force: the one the last randomize() took from the clock or was
// given, as the 32 bits used (0 before the first seeding). The framework seeds
// at start-up, so a program can log it from its first line and replay the run:
//
//   std::cout << "seed " << randomSeed() << "\n";   // later: randomize(1710507902);
unsigned long randomSeed();

namespace Math {

// Fills values[0 .. count-1] with a random permutation of 0 .. count-1, drawn
// from the C library's rand(). Its orders are NOT uniform: each number starts
// at a random slot and takes the next free one, so the listing order shows
// through (of the 6 orders of 3 items, three come 4/3 as often as they should
// and three 2/3 as often; in orders of 10, item i+1 directly follows item i
// about twice as often as chance). Kept as it is so that stored seeds give the
// same permutations; use Math::shuffle for trial orders.
void setscramble(int* values, unsigned count);

// Puts items[0 .. count-1] in a uniformly random order (Fisher-Yates), drawing
// count - 1 numbers from the framework's generator, so randomize(seed) repeats
// the order. Every order is equally likely, to within count / 2^52.
//
//   std::vector<int> order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
//   Math::shuffle(order);
template <class T>
void shuffle(T* items, std::size_t count) {
    using std::swap;
    for (std::size_t i = count; i > 1; --i)
        swap(items[i - 1], items[static_cast<std::size_t>(static_cast<double>(i) * random())]);
}

template <class T>
void shuffle(std::vector<T>& items) {
    shuffle(items.data(), items.size());
}

}  // namespace Math
}  // namespace Fovix

#endif
