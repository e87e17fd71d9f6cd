#ifndef FOVIX_TEST_ALLOCATION_COUNTER_H
#define FOVIX_TEST_ALLOCATION_COUNTER_H

namespace FovixTest {

// Counts the calls of operator new made on the calling thread between the two
// calls, for tests of code that must not allocate per frame or per query.
void startCountingAllocations();
long stopCountingAllocations();  // the count since start

}  // namespace FovixTest

#endif
