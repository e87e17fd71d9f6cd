#ifndef FOVIX_PERFORMANCE_COUNTER_H
#define FOVIX_PERFORMANCE_COUNTER_H

namespace Fovix {

// Counts of the performance counter in milliseconds, at the counter's own
// frequency (counts per second, QueryPerformanceFrequency). The frequency is
// used whole: a counter of 3,579,545 Hz is not taken as 3,579 counts a
// millisecond, which would run 1.5e-4 fast.
//
//   countsToMilliseconds(3579545LL * 60, 3579545)       // 60000.0
//   countsToWholeMilliseconds(3579545LL * 60 - 1, 3579545)  // 59999
double countsToMilliseconds(long long counts, long long countsPerSecond);
// The same truncated toward zero, exact in integers.
long long countsToWholeMilliseconds(long long counts, long long countsPerSecond);

}  // namespace Fovix

#endif
