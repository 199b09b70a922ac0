#include "runtime/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>

namespace {

void* TakeOnThread(size_t size) {
  void* p = nullptr;
  std::thread([&] { p = btAlignedAlloc(size, 16); }).join();
  return p;
}

// A block Bullet took on a worker and freed on the step's thread serves the next worker's
// request of its size: the memory goes round instead of piling up on the freeing thread.
TEST(BulletMemoryTest, BlocksFreedOnAnotherThreadServeTheNextRequestOfTheirSize) {
  for (size_t size : {24u, 200u, 1000u}) {
    SCOPED_TRACE(size);
    void* first = TakeOnThread(size);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    btAlignedFree(first);
    void* second = TakeOnThread(size);
    if (rt::physics_detail::BulletMemoryRecycled()) {
      EXPECT_EQ(second, first);
    }
    btAlignedFree(second);
  }
}

// Blocks come back whole and aligned as asked, a block freed is the next of its size, and one
// Bullet's own allocator took before the recycler was installed is still freed through it.
TEST(BulletMemoryTest, AlignedBlocksAreRecycledAndBlocksTakenBeforeInstallFreed) {
  if (!rt::physics_detail::BulletMemoryRecycled()) GTEST_SKIP() << "sanitizer builds leave Bullet on the heap";
  for (int align : {4, 16, 64, 128}) {
    for (size_t size :
         {size_t(1), size_t(24), size_t(700), size_t(4080), size_t(5000), size_t(300000), size_t(3000000)}) {
      SCOPED_TRACE("align " + std::to_string(align) + " size " + std::to_string(size));
      auto* p = static_cast<unsigned char*>(btAlignedAlloc(size, align));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % size_t(std::max(align, 16)), 0u);
      std::fill(p, p + size, 0xab);
      btAlignedFree(p);
      void* again = btAlignedAlloc(size, align);
      if (size < 1000000) {  // larger ones go back to the heap
        EXPECT_EQ(again, p);
      }
      btAlignedFree(again);
    }
  }
  btAlignedAllocSetCustomAligned(nullptr, nullptr);
  void* before = btAlignedAlloc(100, 16);
  rt::physics_detail::InstallBulletMemory();
  btAlignedFree(before);
  void* ours = btAlignedAlloc(100, 16);
  btAlignedFree(ours);
  void* again = btAlignedAlloc(100, 16);
  EXPECT_EQ(again, ours);
  btAlignedFree(again);
}

}  // namespace
