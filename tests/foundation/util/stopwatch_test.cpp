// The stopwatch over an injected counter.
#include <gtest/gtest.h>

#include "foundation/util/stopwatch.h"
#include "runtime/engine/statics.h"

namespace {

// At namespace scope, so the lambda below can read it without a capture.
int64_t now = 0;

TEST(StopwatchTest, RunsAddUpAcrossStopsAndResetClears) {
  rt::Statics::ResetAll();
  Stopwatch::ticks = [] { return now; };
  Stopwatch::ticksPerSecond = 4000;  // 4 ticks a millisecond
  Stopwatch sw;
  now = 100;
  EXPECT_FALSE(sw.IsRunning());
  EXPECT_EQ(sw.ElapsedMilliseconds(), 0);
  sw.Start();
  now = 140;
  EXPECT_EQ(sw.ElapsedMilliseconds(), 10);
  // The start stays at 100, so stopping at 180 gives 80 ticks, or 20 ms.
  sw.Start();  // already running: the run goes on
  now = 180;
  sw.Stop();
  now = 1000;
  EXPECT_EQ(sw.ElapsedMilliseconds(), 20) << "stopped time does not count";
  sw.Start();
  now = 1002;
  // Two more ticks add half a millisecond to the 20 kept from the first run; fractions are not
  // rounded away.
  EXPECT_EQ(sw.ElapsedMilliseconds(), 20.5);
  sw.Restart();
  now = 1006;
  EXPECT_EQ(sw.ElapsedMilliseconds(), 1);
  sw.Reset();
  EXPECT_FALSE(sw.IsRunning());
  EXPECT_EQ(sw.ElapsedMilliseconds(), 0);
  Stopwatch::ticksPerSecond = 1'000'000'000;
  // Resetting the statics also removes the injected counter.
  rt::Statics::ResetAll();
  EXPECT_EQ(Stopwatch::ticks, nullptr);
}

}  // namespace
