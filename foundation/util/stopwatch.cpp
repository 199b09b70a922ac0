/*
 * Adds up running time over several Start and Stop pairs, in raw ticks that become milliseconds
 * only when read.
 */
#include "foundation/util/stopwatch.h"

#include <chrono>

#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

RT_STATIC_RESET(Stopwatch, { Stopwatch::ticks = nullptr; });

int64_t Stopwatch::Now() {
  // An installed counter replaces the steady clock, whose nanoseconds fit the default
  // ticksPerSecond.
  if (ticks) return ticks();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Stopwatch::Start() {
  // A second Start keeps the first starting point, so no running time is lost.
  if (running_) return;
  startedAt_ = Now();
  running_ = true;
}

void Stopwatch::Stop() {
  if (!running_) return;
  elapsed_ += Now() - startedAt_;
  running_ = false;
}

void Stopwatch::Reset() {
  elapsed_ = 0;
  running_ = false;
}

double Stopwatch::ElapsedMilliseconds() const {
  // Reading does not stop the run: 2,000,000 stored plus 500,000 running ticks give 2.5 ms at the
  // default rate.
  const int64_t total = elapsed_ + (running_ ? Now() - startedAt_ : 0);
  return double(total) / double(ticksPerSecond) * 1000.0;
}

RT_TYPE(Stopwatch) {
  t.Plain();
  t.Constructor<>();
  t.Method("Start", &Stopwatch::Start);
  t.Method("Stop", &Stopwatch::Stop);
  t.Method("Reset", &Stopwatch::Reset);
  t.Method("Restart", &Stopwatch::Restart);
  t.Method("IsRunning", &Stopwatch::IsRunning);
  t.Method("ElapsedMilliseconds", &Stopwatch::ElapsedMilliseconds);
}
