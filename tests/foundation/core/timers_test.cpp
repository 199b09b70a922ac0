/*
 * Tests the Timers table and the components that delay an action. Delays up to 0.02 s go to a
 * queue that RunFastCalls empties; longer ones go to a scaled or a steady map. Most tests use a
 * private table and pass the time to UpdateTimer by hand, so deadlines are exact; the shared table
 * is ticked by UIMgr through real frames.
 */
#include <gmock/gmock.h>

#include <stdexcept>
#include <vector>

#include "combat/effects/actions.h"
#include "foundation/core/timers.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "ui/core/ui_mgr.h"

using ::testing::ElementsAre;

namespace {

class TimersTest : public enginetest::EngineTest {};

TEST_F(TimersTest, FastCallsIdsAndCancel) {
  auto t = Timers::Create();
  int fast = 0;
  EXPECT_EQ(t->SetTimeout(0.02f, [&] { ++fast; }), 0);
  EXPECT_EQ(t->SetTimeout(1, [] {}), 1);
  EXPECT_EQ(t->SetTimeoutSteady(1, [] {}), 2);  // one counter for both maps
  EXPECT_EQ(t->SetTimeout(0.021f, [] {}), 3);
  // Id 0 is a queued fast call, which cancelling does not reach: it still runs in the first
  // TickAll. An unknown id such as 99 changes nothing, so ids 1 and 3 stay in the map.
  t->CancleTimer(0);
  t->CancleTimer(99);
  EXPECT_EQ(t->timers.size(), 2u);
  t->CancleTimer(2);
  EXPECT_TRUE(t->steady_timers.empty());
  EXPECT_EQ(fast, 0);
  t->TickAll();
  EXPECT_EQ(fast, 1);
  t->TickAll();
  EXPECT_EQ(fast, 1);
}

TEST_F(TimersTest, FastCallAddedDuringRunJoinsIt) {
  auto t = Timers::Create();
  std::vector<int> order;
  t->SetTimeout(0, [&] {
    order.push_back(1);
    // Appended to the queue while it is being run, so it comes after call 2 but within the same
    // run. The exception that follows must not stop either of them.
    t->SetTimeout(0, [&] { order.push_back(3); });
    throw std::runtime_error("swallowed");
  });
  t->SetTimeout(0, [&] { order.push_back(2); });
  t->RunFastCalls();
  EXPECT_THAT(order, ElementsAre(1, 2, 3));
  EXPECT_TRUE(t->_async_frame_calls.empty());
}

TEST_F(TimersTest, DeadlineIsStrictAndRepeatsRearmFromPassTime) {
  auto t = Timers::Create();  // set at time 0
  std::vector<float> calls;
  float now = 0;
  t->SetTimeout(
      1, [&] { calls.push_back(now); }, 3);
  for (now = 0.25f; now <= 5.0f; now += 0.25f) t->UpdateTimer(now, t->timers);
  // A call needs a time strictly past its deadline, so the one due at 1 runs at 1.25. The next
  // deadline counts from that pass, 2.25, and is met at 2.5; then 3.5, met at 3.75. Quarter steps
  // are exact in binary, so the floats can be compared directly.
  EXPECT_THAT(calls, ElementsAre(1.25f, 2.5f, 3.75f));
  EXPECT_TRUE(t->timers.empty());

  int half = 0;
  t->SetTimeout(0.5f, [&] { ++half; });
  t->UpdateTimer(0.5f, t->timers);
  EXPECT_EQ(half, 0);
  t->UpdateTimer(0.5001f, t->timers);
  EXPECT_EQ(half, 1);
}

TEST_F(TimersTest, RepeatCountBelowOneCallsOnce) {
  for (int repeat : {0, -1, 1}) {
    auto t = Timers::Create();
    int n = 0;
    t->SetTimeout(
        0.1f, [&] { ++n; }, repeat);
    for (float now = 0.2f; now < 2; now += 0.2f) t->UpdateTimer(now, t->timers);
    EXPECT_EQ(n, 1) << repeat;
    EXPECT_TRUE(t->timers.empty());
  }
}

TEST_F(TimersTest, CancelInPassAndExceptionsLoseOnlyTheirTimeout) {
  auto t = Timers::Create();
  std::vector<int> order;
  int64_t second = 0;
  t->SetTimeout(
      0.5f,
      [&] {
        order.push_back(1);
        // The second timeout is due in this same pass, yet it must be skipped once cancelled.
        t->CancleTimer(second);
      },
      5);
  second = t->SetTimeout(0.5f, [&] { order.push_back(2); });
  t->SetTimeout(
      0.5f,
      [&] {
        order.push_back(3);
        // A throwing timeout is not re-armed, although it has repeats left.
        throw std::runtime_error("lost");
      },
      5);
  t->SetTimeout(
      0.5f, [&] { order.push_back(4); }, 5);
  t->UpdateTimer(1, t->timers);
  EXPECT_THAT(order, ElementsAre(1, 3, 4));
  EXPECT_EQ(t->timers.size(), 2u);  // the first and the fourth, re-armed
  EXPECT_TRUE(t->prepares.empty());
}

TEST_F(TimersTest, TimeoutAddedDuringPassWaitsForNextPass) {
  auto t = Timers::Create();
  int inner = 0;
  // The inner delay is above the fast limit, so it goes into the map being walked. Time 10 is far
  // past its deadline in both passes, so the first pass skips it because it is new, not because it
  // is early.
  t->SetTimeout(0.5f, [&] { t->SetTimeout(0.03f, [&] { ++inner; }); });
  t->UpdateTimer(10, t->timers);
  EXPECT_EQ(inner, 0);
  t->UpdateTimer(10, t->timers);
  EXPECT_EQ(inner, 1);
}

TEST_F(TimersTest, FastSwitchOffUsesTheMapsAndLeavesQueuedCalls) {
  auto t = Timers::Create();
  int queued = 0, timed = 0;
  t->SetTimeout(0.01f, [&] { ++queued; });
  // The switch decides where new calls go and whether the queue is run at all; the call queued
  // earlier stays there.
  t->EnableFastAsyncCall = false;
  EXPECT_EQ(t->SetTimeout(0.01f, [&] { ++timed; }), 1);
  t->TickAll();  // time 0: not yet due
  t->UpdateTimer(0.02f, t->timers);
  t->RunFastCalls();
  EXPECT_EQ(timed, 1);
  EXPECT_EQ(queued, 0);
  EXPECT_EQ(t->_async_frame_calls.size(), 1u);
}

TEST_F(TimersTest, SharedTableTickedByUIMgrAndTimeScaleZeroStopsOnlyScaled) {
  rt::GameObject::Create("ui")->AddComponent<UIMgr>();
  int scaled = 0, steady = 0, fast = 0;
  Timers::ins()->SetTimeout(
      0.1f, [&] { ++scaled; }, 1000);
  Timers::ins()->SetTimeoutSteady(
      0.1f, [&] { ++steady; }, 1000);
  Timers::ins()->SetTimeout(0, [&] { ++fast; });
  Frames(1, 0.05);
  EXPECT_EQ(fast, 1);
  Frames(10, 0.05);
  EXPECT_GT(scaled, 0);
  const int scaledBefore = scaled, steadyBefore = steady;
  rt::Time::SetTimeScale(0);
  Frames(20, 0.05);
  EXPECT_EQ(scaled, scaledBefore);
  // Twenty frames of 0.05 s make one second. Even if the strict deadline stretches a repeat to
  // three frames, six calls fit, so five is a bound with some slack.
  EXPECT_GE(steady, steadyBefore + 5);
  rt::Time::SetTimeScale(1);
}

TEST_F(TimersTest, DelayActionRunsAfterPhysicsDelayOrAtOnce) {
  auto* go = rt::GameObject::Create("fx");
  auto* now = go->AddComponent<DelayAction>();
  now->delayTime = 0;
  int immediate = 0;
  now->SetDelayEvent([&](DelayAction* a) {
    EXPECT_EQ(a, now);
    ++immediate;
  });
  // With no delay the event runs inside SetDelayEvent itself, before any frame.
  EXPECT_EQ(immediate, 0 + 1);

  auto* later = go->AddComponent<DelayAction>();
  later->delayTime = 0.1f;
  std::vector<float> fired;
  later->SetDelayEvent([&](DelayAction*) { fired.push_back(rt::Time::fixedTime()); });
  Frames(12, 0.02);  // one physics step per frame
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_GT(fired[0], 0.1f);
  EXPECT_LT(fired[0], 0.13f);

  auto* dropped = rt::GameObject::Create("gone")->AddComponent<DelayAction>();
  int never = 0;
  dropped->SetDelayEvent([&](DelayAction*) { ++never; });
  // Destroying the owner before a frame has run drops the waiting call.
  rt::Object::Destroy(dropped->gameObject());
  Frames(30, 0.02);
  EXPECT_EQ(never, 0);
}

TEST_F(TimersTest, DelaySetActiveAndCallFunc) {
  auto* hidden = rt::GameObject::Create("hidden");
  hidden->SetActive(false);
  auto* d = rt::GameObject::Create("d")->AddComponent<DelaySetActive>();
  d->delayTime = 0.55f;
  d->target = hidden;
  rt::Ref<DelaySetActive> ref = d;
  int called = 0;
  auto* f = CallFunc::Create(rt::GameObject::Create("f"), 0.3f, [&] { ++called; });
  rt::Ref<CallFunc> fref = f;
  // Half a second is past the 0.3 s call and short of the 0.55 s one, which the sixth frame
  // reaches at 0.6 s. The refs turn false because both components are gone once they have fired.
  Frames(5, 0.1);
  EXPECT_FALSE(hidden->activeSelf());
  EXPECT_EQ(called, 1);
  EXPECT_FALSE(fref);
  Frames(1, 0.1);
  EXPECT_TRUE(hidden->activeSelf());
  EXPECT_FALSE(ref);
}

}  // namespace
