#include "runtime/physics/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <numeric>
#include <thread>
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
  // A round whose worker the OS pauses must not send the next rounds to the caller alone.
  pool.SetStallGuard(false);
  for (int round = 0; round < 50; ++round) {
    // Job 0 waits for job 1: whoever runs job 0, another thread has to run job 1.
    std::atomic<bool> second{false};
    std::atomic<bool> sawSecond{false};
    pool.ParallelFor(2, [&](int job, int w) {
      if (job == 1)
        second = true;
      else
        sawSecond = AwaitFlag(second);
    });
    ASSERT_TRUE(sawSecond.load()) << "round " << round;
  }
}

TEST(WorkerPoolTest, EveryWorkerAsleepWakesForTheNextBatch) {
  WorkerPool pool(3);
  pool.SetStallGuard(false);
  for (int round = 0; round < 3; ++round) {
    // Idle workers go to sleep after their spin.
    pool.ParallelFor(3, [](int, int) {});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pool.sleepingWorkers() < 2) ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    // Counted, they may still spin inside the wait a moment before blocking: give them time to
    // block, so that only a wake-up gets them out (nothing here depends on how long it is).
    const auto blocked = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (std::chrono::steady_clock::now() < blocked) {
    }
    // The caller waits in job 0 while jobs 1 and 2 wait for each other: both sleeping workers
    // must be up at once.
    std::atomic<bool> first{false}, second{false}, both{false};
    pool.ParallelFor(3, [&](int job, int) {
      if (job == 0) both = AwaitFlag(first) && AwaitFlag(second);
      if (job == 1) {
        first = true;
        AwaitFlag(second);
      }
      if (job == 2) {
        second = true;
        AwaitFlag(first);
      }
    });
    ASSERT_TRUE(both.load()) << "round " << round;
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

TEST(WorkerPoolTest, OtherThreadsTakeOverTheJobsOfAWorkerStuckInOne) {
  for (int threads : {2, 4}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    WorkerPool pool(threads);
    constexpr int kJobs = 100;
    std::atomic<bool> stuckTaken{false};
    std::atomic<int> done{0};
    std::atomic<bool> sawOthersDone{true};
    std::vector<std::atomic<int>> runs(kJobs);
    pool.ParallelFor(kJobs, [&](int job, int worker) {
      // The first job a pool thread takes waits until every other job is done: only the caller
      // and the other threads can have run them.
      if (worker != 0 && !stuckTaken.exchange(true)) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (done.load() != kJobs - 1)
          if (std::chrono::steady_clock::now() > deadline) {
            sawOthersDone = false;
            break;
          }
      }
      runs[size_t(job)].fetch_add(1);
      done.fetch_add(1);
    });
    EXPECT_TRUE(sawOthersDone.load());
    EXPECT_EQ(done.load(), kJobs);
    for (int i = 0; i < kJobs; ++i) EXPECT_EQ(runs[size_t(i)].load(), 1) << "job " << i;
  }
}

TEST(WorkerPoolTest, RepeatedStallsOnAPausedWorkerSendBatchesToTheCallerAlone) {
  WorkerPool pool(2);
  for (int stall = 0; stall < StallGuard::kStallsPerWindow; ++stall) {
    EXPECT_FALSE(pool.stallGuard().backingOff());
    // Job 1 goes to the pool thread (job 0 waits until it started); once the caller is through
    // with job 0, the pool thread stays off the CPU, as if the OS had paused it, for ten times the
    // stall time.
    std::atomic<bool> started{false}, callerDone{false};
    std::atomic<bool> sawStart{false}, sawCallerDone{false};
    pool.ParallelFor(2, [&](int job, int) {
      if (job == 1) {
        started = true;
        sawCallerDone = AwaitFlag(callerDone);
        std::this_thread::sleep_for(std::chrono::nanoseconds(10 * StallGuard::kStallNs));
      } else {
        sawStart = AwaitFlag(started);
        callerDone = true;
      }
    });
    ASSERT_TRUE(sawStart.load() && sawCallerDone.load());
  }
  EXPECT_TRUE(pool.stallGuard().backingOff());
  std::atomic<bool> offCaller{false};
  pool.ParallelFor(64, [&](int, int worker) {
    if (worker != 0) offCaller = true;
  });
  EXPECT_FALSE(offCaller.load());
}

// Runs `batches` through a guard, with the wait of each parallel one from `waitOf` (nanoseconds,
// by parallel batch number).
struct GuardRun {
  int inlineBatches = 0;
  int parallelBatches = 0;
};

GuardRun Replay(StallGuard& g, int batches, auto waitOf) {
  GuardRun r;
  for (int i = 0; i < batches; ++i) {
    if (g.RunInline()) {
      ++r.inlineBatches;
      continue;
    }
    g.Parallel(waitOf(r.parallelBatches++));
  }
  return r;
}

TEST(WorkerPoolTest, StallGuardBacksOffOnlyOnRepeatedStallsAndLongerAfterEachFailedTry) {
  constexpr int64_t kStall = StallGuard::kStallNs, kShort = 5'000;
  constexpr int kW = StallGuard::kWindow, kB = StallGuard::kFirstBackoff;
  struct Case {
    const char* name;
    std::function<int64_t(int)> wait;  // by parallel batch number
    int batches;
    int inlineBatches;
    int backoffAfter;
  };
  const Case cases[] = {
      {"short waits only", [](int) { return kShort; }, 10 * kW, 0, kB},
      {"just under the stall time", [](int) { return kStall - 1; }, 10 * kW, 0, kB},
      {"one stall per window", [](int i) { return i % kW == 0 ? kStall : kShort; }, 10 * kW, 0, kB},
      // Two stalls: the next first-backoff batches inline, then workers again; the next backoff
      // stays doubled until a clean window.
      {"two stalls once", [](int i) { return i == 3 || i == 7 ? kStall : kShort; }, 8 + kB + 10, kB, 2 * kB},
      {"two stalls once, then a clean window", [](int i) { return i == 3 || i == 7 ? kStall : kShort; },
       kB + 8 + kW + 5, kB, kB},
      // Every try fails at once: inline runs of kB, 2kB, 4kB ... with two parallel batches between.
      {"every batch stalls", [](int) { return kStall; }, 2 + kB + 2 + 2 * kB + 2 + 4 * kB, 7 * kB, 8 * kB},
      // Backoffs 1, 2, 4 ... 64 times the first (the cap), then the cap again: 8 tries of two batches.
      {"stalls for ever stop doubling at the cap", [](int) { return kStall; }, 16 + 127 * kB + StallGuard::kMaxBackoff,
       127 * kB + StallGuard::kMaxBackoff, StallGuard::kMaxBackoff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StallGuard g;
    GuardRun r = Replay(g, c.batches, c.wait);
    EXPECT_EQ(r.inlineBatches, c.inlineBatches);
    EXPECT_EQ(r.inlineBatches + r.parallelBatches, c.batches);
    EXPECT_EQ(g.backoff(), c.backoffAfter);
  }
}

}  // namespace
}  // namespace rt::physics_detail
