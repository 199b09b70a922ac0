#pragma once
// Allocations since start-up: every global operator new and every malloc, calloc, realloc and
// aligned allocation (Bullet and Lua allocate through the C functions), counted by the
// replacements in counting_alloc.cpp, linked into every benchmark.
namespace bench {
long AllocCount();
// The calling thread's allocations since it started.
long ThreadAllocCount();

// Heap bytes (usable sizes) taken since the last ResetPeakBytes and their high-water mark; counted
// only while tracking is on, so the other benchmarks pay nothing for it.
void TrackBytes(bool on);
void ResetPeakBytes();
long PeakBytes();

// Allocation sites: with BENCH_ALLOC_SITES set in the environment (to the number of sites to
// print, or 1 for the default 20), every allocation counted while sampling is on records its call
// stack; the distinct stacks are kept with their counts and printed, most frequent first and
// resolved to functions and lines through addr2line, by PrintAllocSites (or at exit). Without the
// variable SampleAllocSites does nothing and an allocation costs one extra load.
void SampleAllocSites(bool on);
// The same for the calling thread's allocations only (a benchmark whose peers run on threads of
// their own).
void SampleThreadAllocSites(bool on);
// The sampled counts now, and a return to them: what a stretch sampled before it was known not to
// count (a frame that turned out to end the level) is dropped.
void MarkAllocSites();
void DropAllocSitesSinceMark();
void PrintAllocSites();
}  // namespace bench
