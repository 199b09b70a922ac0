#pragma once
// The framework timer: waits that end on the injectable clock, fired by the owning context's
// update (once per frame on the game thread).
#include <cstdint>
#include <map>

#include "runtime/netfw/task.h"

namespace rt {
class Clock;
}

namespace rt::net {

class TimerService {
 public:
  // `clock` null: the engine's injected clock, looked up at each use.
  explicit TimerService(Clock* clock = nullptr);
  TimerService(const TimerService&) = delete;
  TimerService& operator=(const TimerService&) = delete;
  // Pending waits fail with TaskAbandoned.
  ~TimerService();

  // Completes at the first Update at or after `ms` milliseconds of clock time from now (0 or less:
  // at the next Update).
  Task<void> WaitAsync(int64_t ms);
  // Completes at the first Update at or after clock tick `ticks`.
  Task<void> WaitTillAsync(int64_t ticks);

  // Completes the waits that are due, in deadline order (equal deadlines in request order).
  size_t Update();
  size_t pending() const { return waits_.size(); }
  // Ticks of the earliest pending wait, or -1.
  int64_t NextDeadline() const;
  Clock& clock() const;

 private:
  Clock* clock_;
  std::multimap<int64_t, TaskSource<void>> waits_;
};

}  // namespace rt::net
