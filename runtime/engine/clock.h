#pragma once
// One injectable clock for real time, the wall clock and every wait, worker threads included,
// so a test can run long time-outs in no real time.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace rt {

// Engine time is kept in integer ticks: 1/60, 1/120, 1/144 and 0.02 s are whole numbers of them.
inline constexpr int64_t kTicksPerSecond = 705'600'000;
inline constexpr int64_t SecondsToTicks(double s) {
  return static_cast<int64_t>(s * kTicksPerSecond + (s >= 0 ? 0.5 : -0.5));
}
inline constexpr double TicksToSeconds(int64_t t) { return static_cast<double>(t) / kTicksPerSecond; }

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time in ticks since the clock's origin.
  virtual int64_t NowTicks() const = 0;
  // Wall clock: microseconds since 1970-01-01 UTC.
  virtual int64_t UtcMicros() const = 0;
  // Blocks the calling thread for `seconds` of this clock's time.
  virtual void SleepFor(double seconds) = 0;
  // Waits on `cv` (with `lock` held) until `pred` holds or `seconds` of this clock's time pass.
  // Returns pred().
  virtual bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, double seconds,
                       const std::function<bool()>& pred) = 0;
  virtual bool IsManual() const { return false; }
  double NowSeconds() const { return TicksToSeconds(NowTicks()); }
};

class SystemClock final : public Clock {
 public:
  int64_t NowTicks() const override;
  int64_t UtcMicros() const override;
  void SleepFor(double seconds) override;
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, double seconds,
               const std::function<bool()>& pred) override;
};

// Time moves only when told to. Sleepers and waiters wake when their deadline is passed.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t utcMicros = 1'767'225'600'000'000LL);  // 2026-01-01 00:00:00 UTC
  int64_t NowTicks() const override { return now_.load(std::memory_order_acquire); }
  int64_t UtcMicros() const override;
  void SleepFor(double seconds) override;
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, double seconds,
               const std::function<bool()>& pred) override;
  bool IsManual() const override { return true; }

  void Advance(double seconds) { AdvanceTicks(SecondsToTicks(seconds)); }
  void AdvanceTicks(int64_t ticks);
  // Sets the wall clock (it then moves with Advance).
  void SetUtcMicros(int64_t micros);
  // Number of threads currently blocked in SleepFor/WaitFor (lets a test know a worker is waiting).
  int waiters() const;

 private:
  struct Waiter {
    std::mutex* mutex;
    std::condition_variable_any* cv;
  };
  std::atomic<int64_t> now_{0};
  std::atomic<int64_t> utcBase_;
  mutable std::mutex mutex_;
  std::vector<Waiter> waiters_;
  std::mutex sleepMutex_;
  std::condition_variable_any sleepCv_;
};

}  // namespace rt
