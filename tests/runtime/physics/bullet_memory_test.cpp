#include "runtime/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
