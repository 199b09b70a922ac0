/*
 * Holds frame and physics time and measures real time against a replaceable clock. The setters
 * turn seconds into whole ticks once, and the getters convert back on each read. Real time is the
 * clock's current reading minus a start mark, so SetClock and Reset both take a new mark.
 */
#include "runtime/engine/time.h"

#include "runtime/engine/statics.h"

namespace rt {
namespace {
SystemClock& DefaultClock() {
  static SystemClock clock;
  return clock;
}
}  // namespace

int64_t Time::timeTicks_ = 0, Time::deltaTicks_ = 0, Time::unscaledTicks_ = 0, Time::unscaledDeltaTicks_ = 0;
int64_t Time::fixedTicks_ = 0, Time::fixedDeltaTicks_ = SecondsToTicks(0.02),
        Time::maximumDeltaTicks_ = SecondsToTicks(1.0 / 3.0);
std::atomic<int64_t> Time::startClockTicks_{0};
float Time::timeScale_ = 1;
int Time::frameCount_ = 0;
bool Time::inFixedStep_ = false;
std::atomic<Clock*> Time::clock_{nullptr};

// Null stands for the built-in system clock, so the result can be used without a check.
Clock& Time::clock() {
  Clock* c = clock_.load(std::memory_order_acquire);
  return c ? *c : DefaultClock();
}

void Time::SetClock(Clock* clock) {
  clock_.store(clock, std::memory_order_release);
  // Two clocks need not share an origin, so the mark is read from the new one.
  startClockTicks_.store((clock ? *clock : DefaultClock()).NowTicks(), std::memory_order_release);
}

float Time::realtimeSinceStartup() { return float(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() {
  return TicksToSeconds(clock().NowTicks() - startClockTicks_.load(std::memory_order_acquire));
}

void Time::SetFixedDeltaTime(float seconds) {
  // Steps are whole ticks; refuse non-positive steps rather than spin.
  int64_t t = SecondsToTicks(seconds);
  if (t > 0) fixedDeltaTicks_ = t;
}

void Time::SetMaximumDeltaTime(float seconds) {
  int64_t t = SecondsToTicks(seconds);
  if (t > 0) maximumDeltaTicks_ = t;
}

void Time::Reset() {
  timeTicks_ = deltaTicks_ = unscaledTicks_ = unscaledDeltaTicks_ = fixedTicks_ = 0;
  fixedDeltaTicks_ = SecondsToTicks(0.02);
  maximumDeltaTicks_ = SecondsToTicks(1.0 / 3.0);
  timeScale_ = 1;
  frameCount_ = 0;
  inFixedStep_ = false;
  // The injected clock stays; real time restarts from its present reading.
  startClockTicks_.store(clock().NowTicks(), std::memory_order_release);
}

}  // namespace rt
