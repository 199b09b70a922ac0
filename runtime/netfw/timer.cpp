#include "runtime/netfw/timer.h"

#include <vector>

#include "runtime/engine/clock.h"
#include "runtime/engine/time.h"

namespace rt::net {

TimerService::TimerService(Clock* clock) : clock_(clock) {}

TimerService::~TimerService() {
  // Abandoned waits resume their awaiters, which may wait again: drain a few rounds.
  for (int round = 0; round < 8 && !waits_.empty(); ++round) {
    auto waits = std::move(waits_);
    waits_.clear();
  }
}

Clock& TimerService::clock() const { return clock_ ? *clock_ : Time::clock(); }

Task<void> TimerService::WaitAsync(int64_t ms) {
  const int64_t now = clock().NowTicks();
  const int64_t delay = ms <= 0 ? 0 : ms * (kTicksPerSecond / 1000);
  return WaitTillAsync(now + delay);
}

Task<void> TimerService::WaitTillAsync(int64_t ticks) {
  TaskSource<void> source;
  Task<void> task = source.GetTask();
  waits_.emplace(ticks, std::move(source));
  return task;
}

size_t TimerService::Update() {
  if (waits_.empty()) return 0;
  const int64_t now = clock().NowTicks();
  // Take the due ones out first: completing one may add new waits.
  std::vector<TaskSource<void>> due;
  auto end = waits_.upper_bound(now);
  for (auto it = waits_.begin(); it != end; ++it) due.push_back(std::move(it->second));
  waits_.erase(waits_.begin(), end);
  for (auto& s : due) s.SetResult();
  return due.size();
}

int64_t TimerService::NextDeadline() const { return waits_.empty() ? -1 : waits_.begin()->first; }

}  // namespace rt::net
