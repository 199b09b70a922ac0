#include "runtime/physics/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <vector>

namespace rt::physics_detail {
namespace {

// Waits for `flag` without sleeping; gives up after a long deadline so that a pool that never
// runs two jobs at once fails instead of hanging.
bool AwaitFlag(const std::atomic<bool>& flag) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
  return true;
}

TEST(WorkerPoolTest, EveryJobRunsOnceOnAValidWorkerAndTheFirstOnTheCaller) {
  for (int threads : {0, 1, 2, 4, 7}) {
    WorkerPool pool(threads);
    EXPECT_EQ(pool.threadCount(), std::max(1, threads));
    for (int count : {0, 1, 2, 3, 64, 1000}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " jobs");
      std::vector<std::atomic<int>> runs(size_t(count) + 1);
      std::atomic<bool> badWorker{false};
      pool.ParallelFor(count, [&](int job, int worker) {
        runs[size_t(job)].fetch_add(1);
        if (worker < 0 || worker >= pool.threadCount() || (job == 0 && worker != 0)) badWorker = true;
      });
      for (int i = 0; i < count; ++i) EXPECT_EQ(runs[size_t(i)].load(), 1) << "job " << i;
      EXPECT_EQ(runs[size_t(count)].load(), 0);
      EXPECT_FALSE(badWorker.load());
    }
  }
}

TEST(WorkerPoolTest, BackToBackBatchesSeeTheirOwnJobsAndResultsAreVisibleAfterReturn) {
  WorkerPool pool(4);
  // Plain (non-atomic) writes per job: the return must publish them to the caller.
  std::vector<long> out(97);
  long expectedTotal = 0, total = 0;
  for (int batch = 0; batch < 3000; ++batch) {
    int count = 2 + batch % int(out.size() - 1);
    pool.ParallelFor(count, [&](int job, int) { out[size_t(job)] = long(batch) * 1000 + job; });
    for (int i = 0; i < count; ++i) total += out[size_t(i)];
    expectedTotal += long(batch) * 1000 * count + long(count) * (count - 1) / 2;
  }
  EXPECT_EQ(total, expectedTotal);
}

TEST(WorkerPoolTest, PoolThreadsWorkAlongsideTheCaller) {
  WorkerPool pool(3);
  for (int round = 0; round < 50; ++round) {
    // Job 0 waits for job 1: whoever runs job 0, another thread has to run job 1.
    std::atomic<bool> second{false};
    std::atomic<bool> sawSecond{false};
    pool.ParallelFor(2, [&](int job, int) {
      if (job == 1) second = true;
      else sawSecond = AwaitFlag(second);
    });
    ASSERT_TRUE(sawSecond.load()) << "round " << round;
  }
}

TEST(WorkerPoolTest, ThreadCountChangesBetweenBatchesAndNestedBatchesRunInline) {
  WorkerPool pool(4);
  for (int threads : {4, 1, 3, 0, 2, 4}) {
    pool.SetThreadCount(threads);
    EXPECT_EQ(pool.threadCount(), std::max(1, threads));
    std::vector<int> outer(8, 0), inner(8 * 5, 0);
    std::atomic<bool> nestedOffCaller{false};
    pool.ParallelFor(8, [&](int job, int) {
      outer[size_t(job)] += 1;
      pool.ParallelFor(5, [&](int sub, int subWorker) {
        inner[size_t(job * 5 + sub)] += 1;
        if (subWorker != 0) nestedOffCaller = true;
      });
    });
    EXPECT_EQ(std::accumulate(outer.begin(), outer.end(), 0), 8);
    EXPECT_EQ(std::accumulate(inner.begin(), inner.end(), 0), 40);
    EXPECT_FALSE(nestedOffCaller.load());
  }
}

}  // namespace
}  // namespace rt::physics_detail
