#pragma once
// Bullet's memory (everything it allocates through its aligned allocator) comes from free lists
// by size class shared by all threads: bodies and shapes made and removed during a fight reuse memory.
// Sanitizer builds leave Bullet on the plain heap.
#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <new>
#include <vector>

namespace rt::physics_detail {
// True when Bullet's blocks are recycled. The world calls it, which also keeps the allocator's
// installation linked into every program that has a world.
bool BulletMemoryRecycled();

// Puts the recycler behind btAlignedAlloc/btAlignedFree (done before main when recycling is on).
// Blocks Bullet took before under its own allocator are still freed correctly.
void InstallBulletMemory();

// The physics layer's own per-step lists on the same recycled blocks: a new world's room grows
// through the same sizes as the last one's and takes its blocks instead of the heap's.
template <class T>
struct BulletAllocator {
  using value_type = T;
  BulletAllocator() = default;
  template <class U>
  BulletAllocator(const BulletAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (void* p = btAlignedAlloc(n * sizeof(T), int(alignof(T) > 16 ? alignof(T) : 16))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, std::size_t) noexcept { btAlignedFree(p); }
  friend bool operator==(const BulletAllocator&, const BulletAllocator&) { return true; }
};
template <class T>
using RoomVector = std::vector<T, BulletAllocator<T>>;
}  // namespace rt::physics_detail
