/*
 * Tests the byte-array pool, which rounds a request up to a size class and keeps returned arrays
 * in one queue per class. Alloc serves from that queue or makes a new array, Recycle hands an
 * array back and normally empties the caller's variable, Clear empties the large classes and Prime
 * fills small ones ahead of use. The queues are static, so the fixture resets them before each
 * test.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/pools/memory_pool.h"
#include "runtime/engine/statics.h"

using Base::MemoryPool;

namespace {

class MemoryPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { rt::Statics::ResetAll(); }
};

TEST_F(MemoryPoolTest, AllocSizes) {
  // The expected lengths show the bands: steps of 16 up to 512 (17 gives 32), steps of 64 up to
  // 2048 (513 gives 576), then steps of 256 (2049 gives 2304). Above 102400 the exact length is
  // returned, and zero, negative or more than 3145728 gives an empty array.
  const std::vector<std::pair<int, size_t>> cases = {
      {0, 0},       {-5, 0},      {1, 16},          {16, 16},         {17, 32},           {512, 512},   {513, 576},
      {2048, 2048}, {2049, 2304}, {102400, 102400}, {102401, 102401}, {3145728, 3145728}, {3145729, 0},
  };
  for (auto [request, length] : cases) EXPECT_EQ(MemoryPool::Alloc(request).size(), length) << request;
}

TEST_F(MemoryPoolTest, RecycledArrayIsServedAgainAndReferenceCleared) {
  // 600 and the later 580 both round up to 640, so the second request gets the same memory back.
  auto a = MemoryPool::Alloc(600);
  const uint8_t* data = a.data();
  MemoryPool::Recycle(a);
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(MemoryPool::QueueLength(600), 1);
  auto b = MemoryPool::Alloc(580);  // same 640-byte class
  EXPECT_EQ(b.data(), data);
  EXPECT_EQ(b.size(), 640u);
}

TEST_F(MemoryPoolTest, RecycleEdges) {
  MemoryPool::Bytes tiny(15);
  MemoryPool::Recycle(tiny);
  EXPECT_EQ(tiny.size(), 15u);  // below the smallest class: left with the caller

  // One byte above the largest class: the array is released instead of queued, yet the caller's
  // variable is still emptied.
  MemoryPool::Bytes huge(102401);
  MemoryPool::Recycle(huge);
  EXPECT_TRUE(huge.empty());
  EXPECT_EQ(MemoryPool::QueueLength(102400), 0);

  MemoryPool::Bytes none;
  MemoryPool::Recycle(none);
  EXPECT_TRUE(none.empty());
}

TEST_F(MemoryPoolTest, ClassKeepsAtMost512AndDropsTheRest) {
  for (int i = 0; i < 513; ++i) {
    MemoryPool::Bytes b(32);
    MemoryPool::Recycle(b);
    EXPECT_TRUE(b.empty()) << i;  // cleared even when dropped
  }
  EXPECT_EQ(MemoryPool::QueueLength(32), 512);
}

TEST_F(MemoryPoolTest, OddLengthLandsInServingClassAndIsDroppedByLongerRequest) {
  // A length of 100 is filed under 112, the class for 97 to 112. The request for 110 needs 112
  // bytes, so the shorter array is discarded and a new one made, which leaves the queue empty.
  MemoryPool::Bytes b(100);
  MemoryPool::Recycle(b);
  EXPECT_EQ(MemoryPool::QueueLength(112), 1);
  auto got = MemoryPool::Alloc(110);
  EXPECT_EQ(got.size(), 112u);
  EXPECT_EQ(MemoryPool::QueueLength(112), 0);
}

TEST_F(MemoryPoolTest, ClearEmptiesOnlyTheLargeBand) {
  MemoryPool::Clear();  // before any large request: nothing to do
  EXPECT_EQ(MemoryPool::QueueLength(4096), 0);
  auto small = MemoryPool::Alloc(64);
  auto mid = MemoryPool::Alloc(1024);
  auto large = MemoryPool::Alloc(4096);
  MemoryPool::Recycle(small);
  MemoryPool::Recycle(mid);
  MemoryPool::Recycle(large);
  // 64 and 1024 lie in the two smaller bands and survive; 4096 lies in the band above 2048 and
  // goes.
  MemoryPool::Clear();
  EXPECT_EQ(MemoryPool::QueueLength(64), 1);
  EXPECT_EQ(MemoryPool::QueueLength(1024), 1);
  EXPECT_EQ(MemoryPool::QueueLength(4096), 0);
}

TEST_F(MemoryPoolTest, ManyThreadsShareThePool) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      std::vector<MemoryPool::Bytes> held;
      for (int i = 0; i < 2000; ++i) {
        // Sizes run from 1 to 5000, which reaches the three bands and keeps the write to b[0] in
        // range.
        int size = 1 + (i * 37 + t * 101) % 5000;
        auto b = MemoryPool::Alloc(size);
        if (b.size() < size_t(size)) std::abort();
        b[0] = uint8_t(i);
        held.push_back(std::move(b));
        // Up to eight arrays stay held between rounds, so threads own memory while others recycle
        // and clear.
        if (held.size() > 8) {
          MemoryPool::Recycle(held.front());
          held.erase(held.begin());
        }
        if (i % 500 == 0) MemoryPool::Clear();
      }
      for (auto& b : held) MemoryPool::Recycle(b);
    });
  for (auto& th : threads) th.join();
  // How the threads interleave is not fixed, so the final lengths are checked against the limit,
  // not against exact values.
  for (int size : {16, 512, 2048, 4096}) EXPECT_LE(MemoryPool::QueueLength(size), MemoryPool::MaxQueueSize);
}

}  // namespace

TEST_F(MemoryPoolTest, PrimeFillsEveryClassUpToTheOneServingTheSizeAndCountsWhatIsThere) {
  MemoryPool::Bytes kept(64);
  MemoryPool::Recycle(kept);
  // Prime tops a class up to the count: class 64 already holds one array and gets two more, not
  // three.
  MemoryPool::Prime(600, 3);
  // The classes by their largest size: the first band's every 16 bytes, then every 64.
  for (int size : {16, 64, 512, 576, 640}) EXPECT_EQ(MemoryPool::QueueLength(size), 3) << size;
  EXPECT_EQ(MemoryPool::QueueLength(704), 0) << "the class past the one serving 600";
  // A primed array serves a request of its class whole.
  for (int request : {1, 600}) {
    const auto got = MemoryPool::Alloc(request);
    EXPECT_EQ(got.size(), size_t(MemoryPool::ToAllocSize(request))) << request;
  }
  // The request for 600 took one of the three arrays and did not give it back.
  EXPECT_EQ(MemoryPool::QueueLength(640), 2);
  MemoryPool::Prime(100000, 1);
  EXPECT_EQ(MemoryPool::QueueLength(2048), 1) << "primed up to 2048 at most";
  EXPECT_EQ(MemoryPool::QueueLength(2304), 0);
}
