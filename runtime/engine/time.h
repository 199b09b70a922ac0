#pragma once
// Frame and physics time. Kept in integer ticks (see clock.h) so long runs stay exact.
#include <atomic>
#include <cstdint>

#include "runtime/engine/clock.h"

namespace rt {

class Time {
 public:
  // Scaled time at the start of this frame (inside a physics step: the step's time).
  static float time() { return float(TicksToSeconds(inFixedStep_ ? fixedTicks_ : timeTicks_)); }
  static double timeAsDouble() { return TicksToSeconds(inFixedStep_ ? fixedTicks_ : timeTicks_); }
  // Scaled frame time (inside a physics step: the fixed step).
  static float deltaTime() { return float(TicksToSeconds(inFixedStep_ ? fixedDeltaTicks_ : deltaTicks_)); }
  static float unscaledTime() { return float(TicksToSeconds(unscaledTicks_)); }
  static float unscaledDeltaTime() { return float(TicksToSeconds(unscaledDeltaTicks_)); }
  static float fixedDeltaTime() { return float(TicksToSeconds(fixedDeltaTicks_)); }
  static float fixedTime() { return float(TicksToSeconds(fixedTicks_)); }
  static float maximumDeltaTime() { return float(TicksToSeconds(maximumDeltaTicks_)); }
  static float timeScale() { return timeScale_; }
  static int frameCount() { return frameCount_; }
  static bool inFixedTimeStep() { return inFixedStep_; }
  // Real seconds since the engine started, from the injected clock.
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();

  static void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  static void SetFixedDeltaTime(float seconds);
  static void SetMaximumDeltaTime(float seconds);

  // Raw ticks, for the engine's schedulers.
  static int64_t timeTicks() { return timeTicks_; }
  static int64_t unscaledTicks() { return unscaledTicks_; }
  static int64_t fixedDeltaTicks() { return fixedDeltaTicks_; }

  // The injected clock (a SystemClock unless a test or the host sets another). Not owned. Worker
  // threads read it while the game thread may swap it, so the clock and the start mark are atomic;
  // a clock set must outlive every thread that may still be reading it.
  static Clock& clock();
  static void SetClock(Clock* clock);

 private:
  friend class EngineCore;
  friend class Engine;
  static void Reset();
  static int64_t timeTicks_, deltaTicks_, unscaledTicks_, unscaledDeltaTicks_;
  static int64_t fixedTicks_, fixedDeltaTicks_, maximumDeltaTicks_;
  static std::atomic<int64_t> startClockTicks_;
  static float timeScale_;
  static int frameCount_;
  static bool inFixedStep_;
  static std::atomic<Clock*> clock_;
};

}  // namespace rt
