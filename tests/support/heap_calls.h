#pragma once
// Heap calls made so far in this process, counted by the C allocator's entry points that
// count_heap_calls.h puts in one source file of the test binary (operator new comes through them
// too). Sanitizer builds keep their own allocator: nothing is counted there, and tests that count
// skip (see kHeapCallsCounted).
#include <atomic>
#include <cstddef>

namespace testsupport {
inline std::atomic<long> g_heapCalls{0};
inline long HeapCalls() { return g_heapCalls.load(std::memory_order_relaxed); }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kHeapCallsCounted = false;
#else
inline constexpr bool kHeapCallsCounted = true;
#endif
}  // namespace testsupport
