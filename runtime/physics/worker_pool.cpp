#include "runtime/physics/worker_pool.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace rt::physics_detail {

namespace {

// Steps follow each other within a fraction of a millisecond in a busy world: spinning that long
// saves the wake-up; an idle world's workers go to sleep after it.
constexpr auto kSpinBudget = std::chrono::microseconds(300);
// A world starts on the calling thread alone. Four threads gain 7-15% per simulated second only
// while the host has cores to spare, and lose 10-25% (at twice the processor time) once it has
// not, as under a build or a parallel test run; a host that knows it is idle asks for more.
constexpr int kDefaultThreads = 1;

// Past this, a pool thread spinning for the next batch yields between checks: on a host with more
// running threads than cores, the thread it keeps off the CPU may be the caller. The caller itself
// never yields while it waits for the last jobs: it is the step's critical path, and a yield may
// hand its core to another process for a whole time slice.
constexpr auto kPlainSpin = std::chrono::microseconds(20);
enum class Spin { kPlain, kYielding };

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// Spins until `ready()` holds or the budget is spent; true when it holds.
template <class Ready>
bool SpinUntil(Spin how, Ready&& ready) {
  auto start = std::chrono::steady_clock::now();
  bool yielding = false;
  for (int n = 1;; ++n) {
    if (ready()) return true;
    if (yielding)
      std::this_thread::yield();
    else
      Relax();
    if (n % 64 == 0 || yielding) {
      auto spent = std::chrono::steady_clock::now() - start;
      if (spent > kSpinBudget) return ready();
      yielding = how == Spin::kYielding && spent > kPlainSpin;
    }
  }
}

int64_t NanosSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

void StallGuard::Parallel(int64_t waitNs) {
  if (waitNs >= kStallNs && ++stalls_ >= kStallsPerWindow) {
    inlineLeft_ = backoff_;
    backoff_ = std::min(2 * backoff_, kMaxBackoff);
    window_ = stalls_ = 0;
    return;
  }
  if (++window_ == kWindow) {
    backoff_ = kFirstBackoff;
    window_ = stalls_ = 0;
  }
}

WorkerPool::WorkerPool(int threads) : threads_(std::max(1, threads)) {}

WorkerPool::~WorkerPool() { Stop(); }

int WorkerPool::DefaultThreadCount() { return kDefaultThreads; }

void WorkerPool::SetThreadCount(int threads) {
  threads = std::max(1, threads);
  if (threads == threads_ || inBatch_.load(std::memory_order_relaxed)) return;
  Stop();
  threads_ = threads;
}

void WorkerPool::Start() {
  stop_.store(false, std::memory_order_relaxed);
  workers_.reserve(size_t(threads_ - 1));
  uint32_t gen = generation_.load(std::memory_order_relaxed);
  for (int w = 1; w < threads_; ++w)
    workers_.emplace_back([this, w, gen] {
      uint32_t seen = gen;
      for (;;) {
        uint32_t g = generation_.load(std::memory_order_acquire);
        if (g == seen) {
          SpinUntil(Spin::kYielding, [&] { return generation_.load(std::memory_order_acquire) != seen; });
          sleepers_.fetch_add(1);
          while ((g = generation_.load()) == seen) generation_.wait(seen);
          sleepers_.fetch_sub(1);
        }
        if (stop_.load(std::memory_order_acquire)) return;
        seen = g;
        // The caller may have finished this batch and started filling the slot again for a later
        // one: the generation check after entering tells.
        Slot& s = slots_[g & 1];
        s.users.fetch_add(1);
        if (generation_.load() == g) Drain(s, w);
        s.users.fetch_sub(1, std::memory_order_release);
      }
    });
  running_ = true;
}

void WorkerPool::Stop() {
  if (!running_) return;
  stop_.store(true, std::memory_order_release);
  generation_.fetch_add(1);
  generation_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  running_ = false;
}

void WorkerPool::Drain(Slot& s, int worker) {
  const int count = s.count;
  for (;;) {
    int job = s.next.fetch_add(1, std::memory_order_relaxed);
    if (job >= count) return;
    s.call(s.ctx, job, worker);
    if (s.done.fetch_add(1) + 1 == count && worker != 0 && callerSleeping_.load()) s.done.notify_one();
  }
}

void WorkerPool::Run(int count, void* ctx, Call call) {
  if (count <= 0) return;
  if (threads_ <= 1 || count == 1 || inBatch_.load(std::memory_order_relaxed) || (guardOn_ && guard_.RunInline())) {
    for (int i = 0; i < count; ++i) call(ctx, i, 0);
    return;
  }
  if (!running_) Start();
  inBatch_.store(true, std::memory_order_relaxed);
  uint32_t g = generation_.load(std::memory_order_relaxed) + 1;
  Slot& s = slots_[g & 1];
  // A worker that woke for the batch before last may still be leaving this slot.
  while (s.users.load(std::memory_order_acquire) != 0) Relax();
  s.call = call;
  s.ctx = ctx;
  s.count = count;
  s.next.store(1, std::memory_order_relaxed);
  s.done.store(1, std::memory_order_relaxed);
  generation_.store(g);
  if (sleepers_.load() > 0) generation_.notify_all();

  // Job 0 is the caller's: this thread is surely running, and its cache likely holds the data.
  call(ctx, 0, 0);
  Drain(s, 0);
  const auto drained = std::chrono::steady_clock::now();
  // The last jobs may still run on workers: spin, then block until a finishing worker wakes us.
  if (!SpinUntil(Spin::kPlain, [&] { return s.done.load(std::memory_order_acquire) == count; })) {
    for (int d; (d = s.done.load(std::memory_order_acquire)) != count;) {
      callerSleeping_.store(true);
      if (s.done.load() == d) s.done.wait(d);
      callerSleeping_.store(false, std::memory_order_relaxed);
    }
  }
  guard_.Parallel(NanosSince(drained));
  inBatch_.store(false, std::memory_order_relaxed);
}

}  // namespace rt::physics_detail
