#pragma once
// A small pool of persistent threads for the physics step: a parallel-for over N jobs in which the
// calling thread works too. Threads start at the first batch that needs them. After a batch they
// spin briefly, as the next one usually follows within a fraction of a millisecond, then sleep, so
// an idle world burns no CPU.
//
// Jobs are claimed one at a time, the caller included, so a worker that starts late leaves its
// share to the others and the caller never waits on a job nobody started. What it cannot take
// over is a job a worker holds while the OS has paused it: on a host with more running threads
// than cores that costs a time slice (milliseconds) now and then. When such stalls repeat, the
// pool runs the following batches on the caller alone (the workers go to sleep and leave their
// cores to the caller) and tries the workers again later, waiting longer after each failed try.
//
// Jobs must not throw and must not start a batch of their own (a nested call runs inline).
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace rt::physics_detail {

// Decides from the caller's waits at the end of parallel batches whether the next batch should
// run on the caller alone. A wait of a time slice means a worker was paused holding a job.
class StallGuard {
 public:
  // A wait this long is a paused worker, not a slow job: a step's batches take tens of microseconds.
  static constexpr int64_t kStallNs = 250'000;
  // Stalls within one window of parallel batches that send the pool to the caller alone.
  static constexpr int kStallsPerWindow = 2;
  static constexpr int kWindow = 256;
  // Batches run on the caller alone after the first failed window; doubled after each failed
  // try, back to the first after a clean window.
  static constexpr int kFirstBackoff = 256;
  static constexpr int kMaxBackoff = 16384;

  // Before a batch: true when it should run on the caller alone.
  bool RunInline() {
    if (inlineLeft_ == 0) return false;
    --inlineLeft_;
    return true;
  }
  // After a parallel batch: how long the caller waited for the workers once its own jobs ran out.
  void Parallel(int64_t waitNs);

  bool backingOff() const { return inlineLeft_ > 0; }
  int backoff() const { return backoff_; }

 private:
  int inlineLeft_ = 0;
  int backoff_ = kFirstBackoff;
  int window_ = 0;
  int stalls_ = 0;
};

class WorkerPool {
 public:
  // `threads` counts the calling thread: 0 and 1 run every batch inline.
  explicit WorkerPool(int threads = 1);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int threadCount() const { return threads_; }
  // Stops the running workers (between batches only); new ones start with the next batch.
  void SetThreadCount(int threads);

  // Calls fn(job, worker) for every job in [0, count), returning when all are done. `worker` is 0
  // on the calling thread and 1 .. threadCount()-1 on the pool's threads, so per-thread scratch
  // can be indexed by it. Job 0 always runs on the calling thread (give it the biggest share: the
  // caller is surely running, and its cache likely holds the data); which worker runs any other
  // job is not fixed.
  template <class Fn>
  void ParallelFor(int count, Fn&& fn) {
    Run(count, &fn, [](void* ctx, int job, int worker) { (*static_cast<Fn*>(ctx))(job, worker); });
  }

  // The thread count a physics world starts with: 1.
  static int DefaultThreadCount();

  // Workers asleep (or about to be) until the next batch wakes them.
  int sleepingWorkers() const { return sleepers_.load(); }

  // Off: every batch goes to the workers, however long the caller waits for them.
  void SetStallGuard(bool on) { guardOn_ = on; }
  const StallGuard& stallGuard() const { return guard_; }

 private:
  using Call = void (*)(void* ctx, int job, int worker);
  // One batch's state. Two slots alternate, so a worker that wakes late for an old batch never
  // reads the one being filled.
  struct alignas(64) Slot {
    Call call = nullptr;
    void* ctx = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<int> users{0};  // workers that entered this slot and may still read it
  };

  void Run(int count, void* ctx, Call call);
  void Start();
  void Stop();
  void WorkerMain(int worker);
  // Takes jobs of the slot until none is left.
  void Drain(Slot& s, int worker);

  int threads_ = 1;
  bool running_ = false;
  bool guardOn_ = true;
  StallGuard guard_;
  std::atomic<bool> inBatch_{false};  // read by jobs that start a batch of their own
  std::vector<std::thread> workers_;
  Slot slots_[2];
  alignas(64) std::atomic<uint32_t> generation_{0};  // odd/even picks the slot; bumped per batch
  std::atomic<int> sleepers_{0};                     // workers blocked (or about to block) on generation_
  std::atomic<bool> callerSleeping_{false};          // the caller blocks on its slot's done
  std::atomic<bool> stop_{false};
};

}  // namespace rt::physics_detail
