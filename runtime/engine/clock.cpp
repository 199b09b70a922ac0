/*
 * Implements the real clock on the standard library's clocks and a manual one whose time moves
 * only through AdvanceTicks. A manual wait registers its mutex and condition variable, then
 * blocks; AdvanceTicks moves the time first and then wakes the registered waiters, which check
 * their own deadlines.
 */
#include "runtime/engine/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace rt {

int64_t SystemClock::NowTicks() const {
  using namespace std::chrono;
  // One second, 1,000,000,000 ns, becomes 705,600,000 ticks. In 64 bits the product would overflow
  // after about 15 days.
  auto ns = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
  // ticks = ns * 705.6 = ns * 7056 / 10, in 128-bit to avoid overflow.
  return static_cast<int64_t>(static_cast<__int128>(ns) * 7056 / 10000);
}

int64_t SystemClock::UtcMicros() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepFor(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool SystemClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, double seconds,
                          const std::function<bool()>& pred) {
  return cv.wait_for(lock, std::chrono::duration<double>(std::max(0.0, seconds)), pred);
}

ManualClock::ManualClock(int64_t utcMicros) : utcBase_(utcMicros) {}

int64_t ManualClock::UtcMicros() const {
  return utcBase_.load() + static_cast<int64_t>(static_cast<__int128>(NowTicks()) * 1'000'000 / kTicksPerSecond);
}

void ManualClock::SetUtcMicros(int64_t micros) {
  // Subtracts the time already advanced, so UtcMicros returns exactly `micros` now.
  utcBase_ = micros - static_cast<int64_t>(static_cast<__int128>(NowTicks()) * 1'000'000 / kTicksPerSecond);
}

void ManualClock::AdvanceTicks(int64_t ticks) {
  if (ticks <= 0) return;
  now_.fetch_add(ticks, std::memory_order_acq_rel);
  std::vector<Waiter> copy;
  {
    // WaitFor takes this mutex while holding the waiter's own. Locking the waiters' mutexes with
    // this one held would reverse that order and could deadlock, hence the copy.
    std::lock_guard<std::mutex> lock(mutex_);
    copy = waiters_;
  }
  // Taking each waiter's mutex before notifying closes the window between its deadline check and
  // its wait.
  for (auto& w : copy) {
    { std::lock_guard<std::mutex> l(*w.mutex); }
    w.cv->notify_all();
  }
}

bool ManualClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, double seconds,
                          const std::function<bool()>& pred) {
  const int64_t deadline = NowTicks() + SecondsToTicks(std::max(0.0, seconds));
  {
    std::lock_guard<std::mutex> l(mutex_);
    waiters_.push_back({lock.mutex(), &cv});
  }
  // Wakes at every advance but goes on sleeping until the predicate holds or the deadline is
  // reached; zero seconds returns at once.
  cv.wait(lock, [&] { return pred() || NowTicks() >= deadline; });
  {
    std::lock_guard<std::mutex> l(mutex_);
    auto it = std::find_if(waiters_.begin(), waiters_.end(),
                           [&](const Waiter& w) { return w.cv == &cv && w.mutex == lock.mutex(); });
    // Erases one entry, so other threads waiting on the same pair stay registered.
    if (it != waiters_.end()) waiters_.erase(it);
  }
  return pred();
}

void ManualClock::SleepFor(double seconds) {
  std::unique_lock<std::mutex> lock(sleepMutex_);
  WaitFor(lock, sleepCv_, seconds, [] { return false; });
}

int ManualClock::waiters() const {
  std::lock_guard<std::mutex> l(mutex_);
  return static_cast<int>(waiters_.size());
}

}  // namespace rt
