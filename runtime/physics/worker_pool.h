#pragma once
// A small pool of persistent threads for the physics step: a parallel-for over N jobs in which the
// calling thread works too. Threads start at the first batch that needs them. After a batch they
// spin briefly, as the next one usually follows within a fraction of a millisecond, then sleep, so
// an idle world burns no CPU.
//
// Jobs must not throw and must not start a batch of their own (a nested call runs inline).
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace rt::physics_detail {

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

  // The thread count a physics world starts with: the hardware's, capped.
  static int DefaultThreadCount();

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
  std::atomic<bool> inBatch_{false};  // read by jobs that start a batch of their own
  std::vector<std::thread> workers_;
  Slot slots_[2];
  alignas(64) std::atomic<uint32_t> generation_{0};  // odd/even picks the slot; bumped per batch
  std::atomic<int> sleepers_{0};                       // workers blocked on generation_
  std::atomic<bool> callerSleeping_{false};            // the caller blocks on its slot's done
  std::atomic<bool> stop_{false};
};

}  // namespace rt::physics_detail
