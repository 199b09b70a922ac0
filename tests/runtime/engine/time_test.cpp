/*
 * Checks engine time on simulated clocks, so seconds of game time pass without real waiting. The
 * engine tests run frames through the fixture, then compare the frame-level time values with what
 * a counting script recorded inside its fixed steps. The manual clock tests block worker threads
 * on a clock that the test thread moves by hand. The last test swaps the global clock while other
 * threads read it.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "tests/runtime/engine/engine_fixture.h"

using namespace enginetest;

namespace {

// Each fixed step overwrites the sampled values, so after a run they hold what the last step saw,
// while the step count accumulates.
struct StepCounter : rt::ScriptBehaviour {
  int fixedSteps = 0;
  float fixedDt = 0, fixedTime = 0;
  bool fixedFlag = false;
  void FixedUpdate() override {
    ++fixedSteps;
    fixedDt = rt::Time::deltaTime();
    fixedTime = rt::Time::time();
    fixedFlag = rt::Time::inFixedTimeStep();
  }
};

TEST_F(EngineTest, SixHundredFramesAreTenSecondsAndFiveHundredSteps) {
  // Scale changes scaled time and the step count but not unscaled time: at 0.5, ten seconds give
  // 5.0 scaled seconds, and 5.0 / 0.02 is 250 steps.
  struct Case {
    float scale;
    double time, unscaled;
    int steps;
  } cases[] = {{1.0f, 10.0, 10.0, 500}, {0.5f, 5.0, 10.0, 250}, {0.0f, 0.0, 10.0, 0}};
  for (const Case& c : cases) {
    // Every case expects exactly 600 frames, so the counts must not carry over from the case
    // before.
    rt::Statics::ResetAll();
    rt::Time::SetClock(&clock);
    auto* counter = rt::GameObject::Create("c")->AddComponent<StepCounter>();
    rt::Time::SetTimeScale(c.scale);
    Frames(600);
    SCOPED_TRACE(c.scale);
    EXPECT_NEAR(rt::Time::time(), c.time, 1e-4);
    EXPECT_NEAR(rt::Time::unscaledTime(), c.unscaled, 1e-4);
    EXPECT_EQ(counter->fixedSteps, c.steps);
    EXPECT_EQ(rt::Time::frameCount(), 600);
  }
}

TEST_F(EngineTest, PhysicsStepSeesFrameTimeEqualToFixedStep) {
  auto* counter = rt::GameObject::Create("c")->AddComponent<StepCounter>();
  rt::Time::SetFixedDeltaTime(0.01f);
  Frames(3, 1.0 / 30.0);
  EXPECT_FLOAT_EQ(counter->fixedDt, 0.01f);
  EXPECT_TRUE(counter->fixedFlag);
  EXPECT_FALSE(rt::Time::inFixedTimeStep());
  EXPECT_NEAR(rt::Time::deltaTime(), 1.0 / 30.0, 1e-6);
  // Three frames of 1/30 s make 0.1 s, which is ten steps of 0.01 s, the last one at 0.1.
  EXPECT_NEAR(counter->fixedTime, 0.1f, 1e-5);
  EXPECT_EQ(counter->fixedSteps, 10);
}

TEST_F(EngineTest, LongFramesAreCappedByMaximumDeltaTime) {
  rt::Time::SetMaximumDeltaTime(0.1f);
  Frames(1, 2.0);
  EXPECT_NEAR(rt::Time::deltaTime(), 0.1, 1e-6);
  EXPECT_NEAR(rt::Time::unscaledDeltaTime(), 2.0, 1e-6);
  // The 2 s frame is cut to 0.1 s, leaving room for five steps of 0.02 s instead of a hundred.
  EXPECT_EQ(rt::Engine::fixedStepsLastFrame(), 5);
}

TEST_F(EngineTest, RealtimeFollowsTheInjectedClock) {
  Frames(30);
  EXPECT_NEAR(rt::Time::realtimeSinceStartup(), 0.5, 1e-6);
  clock.Advance(2.0);
  EXPECT_NEAR(rt::Time::realtimeSinceStartup(), 2.5, 1e-6);
}

TEST(ManualClock, WorkerSleepWakesWhenTestAdvances) {
  rt::ManualClock clock;
  std::atomic<bool> woke{false};
  std::thread worker([&] {
    clock.SleepFor(20.0);
    woke = true;
  });
  while (clock.waiters() == 0) std::this_thread::yield();
  // The worker must already be waiting here, or its 20 s could start after this advance and the
  // join would hang.
  clock.Advance(19.5);
  // Still asleep: give it a chance to (wrongly) wake.
  for (int i = 0; i < 1000 && !woke; ++i) std::this_thread::yield();
  EXPECT_FALSE(woke);
  clock.Advance(0.5);
  worker.join();
  EXPECT_TRUE(woke);
}

TEST(ManualClock, WaitForReturnsPredicateOrTimesOut) {
  rt::ManualClock clock;
  std::mutex m;
  std::condition_variable_any cv;
  bool ready = false;
  std::atomic<int> result{-1};
  std::thread worker([&] {
    std::unique_lock<std::mutex> lock(m);
    result = clock.WaitFor(lock, cv, 5.0, [&] { return ready; }) ? 1 : 0;
  });
  while (clock.waiters() == 0) std::this_thread::yield();
  clock.Advance(5.0);
  worker.join();
  EXPECT_EQ(result, 0);

  std::thread worker2([&] {
    std::unique_lock<std::mutex> lock(m);
    result = clock.WaitFor(lock, cv, 5.0, [&] { return ready; }) ? 1 : 0;
  });
  while (clock.waiters() == 0) std::this_thread::yield();
  {
    // The predicate reads the flag under the same mutex. The clock stands still in this half, so
    // only the predicate can end the wait.
    std::lock_guard<std::mutex> lock(m);
    ready = true;
  }
  cv.notify_all();
  worker2.join();
  EXPECT_EQ(result, 1);
}

TEST(ManualClock, WallClockMovesWithAdvance) {
  rt::ManualClock clock(1'000'000);
  clock.Advance(1.5);
  EXPECT_EQ(clock.UtcMicros(), 2'500'000);
}

}  // namespace

namespace {

// Worker threads read the clock (their waits and time-outs go through it) while the game thread
// may swap it: every read sees one whole clock.
TEST(TimeClockTest, TheClockCanBeSwappedWhileWorkersReadIt) {
  rt::ManualClock a, b;
  b.Advance(5);
  rt::Time::SetClock(&a);
  std::atomic<bool> done{false};
  std::atomic<int> odd{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      while (!done.load()) {
        const int64_t now = rt::Time::clock().NowTicks();
        // Neither clock moves during the loop, so a reading that matches neither counts as odd.
        if (now != a.NowTicks() && now != b.NowTicks()) ++odd;
        (void)rt::Time::realtimeSinceStartupAsDouble();
      }
    });
  for (int i = 0; i < 2000; ++i) rt::Time::SetClock(i % 2 ? &a : &b);
  done = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(odd, 0);
  // The last pass has i = 1999, which is odd and so selects a.
  EXPECT_EQ(&rt::Time::clock(), &a);
  EXPECT_EQ(rt::Time::realtimeSinceStartupAsDouble(), 0.0);
  // Both clocks are locals, so the global must let go of a before it is destroyed.
  rt::Time::SetClock(nullptr);
}

}  // namespace
