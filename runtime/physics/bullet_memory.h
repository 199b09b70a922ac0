#pragma once
// Bullet's memory (everything it allocates through its aligned allocator) comes from free lists
// by size class shared by all threads: bodies and shapes made and removed during a fight reuse memory.
// Sanitizer builds leave Bullet on the plain heap.
namespace rt::physics_detail {
// True when Bullet's blocks are recycled. The world calls it, which also keeps the allocator's
// installation linked into every program that has a world.
bool BulletMemoryRecycled();

// Puts the recycler behind btAlignedAlloc/btAlignedFree (done before main when recycling is on).
// Blocks Bullet took before under its own allocator are still freed correctly.
void InstallBulletMemory();
}  // namespace rt::physics_detail
