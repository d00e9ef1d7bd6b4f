#pragma once
// Heap-allocation count of the test executable. Linking allocationCounter.cpp
// into an executable replaces the global operator new/delete with versions
// that count every allocation; hot paths are checked by comparing the count
// before and after they run.

namespace tarvoTest {

/// Number of heap allocations made by the process so far.
long heapAllocations();

} // namespace tarvoTest
