#pragma once
// Allocations since start-up: every global operator new and every malloc, calloc, realloc and
// aligned allocation (Bullet and Lua allocate through the C functions), counted by the
// replacements in counting_alloc.cpp, linked into every benchmark.
namespace bench {
long AllocCount();

// Heap bytes (usable sizes) taken since the last ResetPeakBytes and their high-water mark; counted
// only while tracking is on, so the other benchmarks pay nothing for it.
void TrackBytes(bool on);
void ResetPeakBytes();
long PeakBytes();
}
