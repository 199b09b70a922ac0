/*
 * Drives routines with a hand-stepped engine and checks when they resume, how they end and what
 * they leave behind. A test starts a coroutine on a behaviour, advances time with Frames, then
 * compares recorded events, a step counter or the number of live routines. Events go through one
 * shared list that Take empties, so an expectation sees what happened since the previous Take.
 * Later tests follow ownership through a shared_ptr's use count, which shows whether a coroutine
 * frame or a stored wait still holds a copy.
 */
#include <gmock/gmock.h>

#include "tests/runtime/engine/engine_fixture.h"

using namespace enginetest;
using ::testing::ElementsAre;

namespace {

struct Runner : rt::ScriptBehaviour {
  void Update() override { Record("Update"); }
  void LateUpdate() override { Record("LateUpdate"); }
};
struct FixedRunner : Runner {
  void FixedUpdate() override { Record("FixedUpdate"); }
};

rt::Routine Frames3() {
  Record("r0");
  co_await rt::NextFrame{};
  Record("r1");
  co_await rt::NextFrame{};
  Record("r2");
}

TEST_F(EngineTest, RoutineRunsToFirstWaitThenOncePerFrameAfterUpdate) {
  auto* r = rt::GameObject::Create("g")->AddComponent<Runner>();
  r->StartRoutine(Frames3());
  // No frame has run yet: StartRoutine itself carries the body to its first wait.
  EXPECT_THAT(Take(), ElementsAre("r0"));
  Frames(1, 0.01);  // no fixed step at 0.01 s
  EXPECT_THAT(Take(), ElementsAre("Update", "r1", "LateUpdate"));
  Frames(1, 0.01);
  EXPECT_THAT(Take(), ElementsAre("Update", "r2", "LateUpdate"));
}

TEST_F(EngineTest, RoutineWaitKindsResumeAtTheirPoints) {
  auto* r = rt::GameObject::Create("g")->AddComponent<FixedRunner>();
  r->StartRoutine([]() -> rt::Routine {
    co_await rt::WaitForFixedUpdate{};
    Record("afterFixed");
    co_await rt::WaitForEndOfFrame{};
    Record("endOfFrame");
  }());
  // One frame of 0.02 s is long enough for one fixed step, so a single frame passes both waits:
  // the first ends right after FixedUpdate, the second after LateUpdate.
  Frames(1, 0.02);
  EXPECT_THAT(Take(), ElementsAre("FixedUpdate", "afterFixed", "Update", "LateUpdate", "endOfFrame"));
}

TEST_F(EngineTest, ScaledWaitNeverEndsAtTimeScaleZeroWhileRealtimeWaitDoes) {
  auto* r = rt::GameObject::Create("g")->AddComponent<Runner>();
  bool scaledDone = false, realDone = false;
  // Coroutine lambdas take what they use as parameters: captures would die with the closure.
  r->StartRoutine([](bool& done) -> rt::Routine {
    co_await rt::WaitForSeconds{2};
    done = true;
  }(scaledDone));
  r->StartRoutine([](bool& done) -> rt::Routine {
    co_await rt::WaitForSecondsRealtime{2};
    done = true;
  }(realDone));
  rt::Time::SetTimeScale(0);
  // 119 frames of 1/60 s make about 1.98 s, just short of the 2 s wait; the next frame completes
  // it.
  Frames(119);
  EXPECT_FALSE(realDone);
  Frames(1);
  EXPECT_TRUE(realDone);
  Frames(600);
  EXPECT_FALSE(scaledDone);
  rt::Time::SetTimeScale(1);
  // The scaled wait has gained nothing so far, so it still needs its full 2 s: 120 frames of 1/60
  // s.
  Frames(120);
  EXPECT_TRUE(scaledDone);
}

// Throws after its wait, so the exception arises in a resume by the frame loop and not inside
// StartRoutine.
rt::Routine Inner(int& steps) {
  ++steps;
  co_await rt::NextFrame{};
  ++steps;
  throw std::runtime_error("inner failed");
}

TEST_F(EngineTest, NestedRoutinePassesItsExceptionToTheAwaitingRoutine) {
  auto* r = rt::GameObject::Create("g")->AddComponent<Runner>();
  int steps = 0;
  std::string caught;
  r->StartRoutine([](int& steps, std::string& caught) -> rt::Routine {
    try {
      co_await Inner(steps);
    } catch (const std::exception& e) {
      caught = e.what();
    }
    // The condition already holds on arrival, as Inner raised steps to 2 before throwing; the
    // routine must get past it within the same single frame.
    co_await rt::WaitUntil([&steps] { return steps == 2; });
    Record("outer done");
  }(steps, caught));
  EXPECT_EQ(steps, 1);
  Frames(1);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(caught, "inner failed");
  EXPECT_THAT(Take(), ::testing::Contains("outer done"));
}

TEST_F(EngineTest, RoutinesStopByHandleNameAllAndWithTheirObject) {
  auto* go = rt::GameObject::Create("g");
  auto* r = go->AddComponent<Runner>();
  int ticks[4] = {};
  auto forever = [](int& n) -> rt::Routine {
    for (;;) {
      ++n;
      co_await rt::NextFrame{};
    }
  };
  rt::Coroutine a = r->StartRoutine(forever(ticks[0]));
  r->StartRoutine("named", forever(ticks[1]));
  r->StartRoutine(forever(ticks[2]));
  Frames(1);
  // After the start and one frame the three counters stand at 2. Two routines are stopped, by
  // handle and by name, so the next frame moves ticks[2] alone to 3.
  r->StopRoutine(a);
  r->StopRoutine("named");
  EXPECT_FALSE(a.running());
  Frames(1);
  EXPECT_EQ(ticks[0], 2);
  EXPECT_EQ(ticks[1], 2);
  EXPECT_EQ(ticks[2], 3);
  // Disabling the behaviour alone keeps it running; deactivating the object ends it.
  r->SetEnabled(false);
  Frames(1);
  EXPECT_EQ(ticks[2], 4);
  go->SetActive(false);
  Frames(1);
  EXPECT_EQ(ticks[2], 4);
  go->SetActive(true);
  r->SetEnabled(true);
  r->StartRoutine(forever(ticks[3]));
  rt::Object::Destroy(r);
  // The second frame would raise ticks[3] to 3 if the routine outlived its component.
  Frames(2);
  EXPECT_EQ(ticks[3], 2);  // the start and the destroy frame's resume
  EXPECT_EQ(rt::Routines::count(), 0u);
}

// Takes the token by value so that the coroutine frame owns a copy, while steps must outlive the
// routine. steps is 1 during the wait and 2 once the token is positive.
rt::Routine WaitOnce(std::shared_ptr<int> token, int& steps) {
  ++steps;
  // A named awaiter: GCC 12 destroys a temporary awaiter's by-value lambda captures twice.
  rt::WaitUntil tokenSet{[token] { return *token > 0; }};
  co_await tokenSet;
  ++steps;
}

// Ended routines leave their task and frame memory to the next ones: nothing of the old routine
// stays alive or answers to its name, and the new one runs from its own start.
TEST_F(EngineTest, EndedRoutinesLeaveNothingBehindForTheRoutinesThatReuseTheirMemory) {
  auto* r = rt::GameObject::Create("g")->AddComponent<Runner>();
  auto held = std::make_shared<int>(0);
  int first = 0;
  r->StartRoutine("old", WaitOnce(held, first));
  EXPECT_EQ(held.use_count(), 4);  // ours, the frame's argument, the awaiter's and the task's wait
  *held = 1;
  Frames(1);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(held.use_count(), 1) << "the ended routine's frame and wait state are gone";
  EXPECT_EQ(rt::Routines::count(), 0u);

  const uint64_t reusedBefore = rt::detail::ReusedFrames();
  int second = 0;
  *held = 0;
  rt::Coroutine again = r->StartRoutine(WaitOnce(held, second));
  r->StopRoutine("old");  // the old name went with the old routine
  EXPECT_TRUE(again.running());
  EXPECT_EQ(second, 1);
  // The token is back at 0, so a wait state left marked as done by the first routine would let the
  // second one through here.
  Frames(2);
  EXPECT_EQ(second, 1) << "waits for its own condition, not the old one's";
  *held = 1;
  Frames(1);
  EXPECT_EQ(second, 2);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_GT(rt::detail::ReusedFrames(), reusedBefore) << "the second frame reused the first one's memory";
#else
  EXPECT_EQ(rt::detail::ReusedFrames(), reusedBefore) << "sanitizer builds allocate every frame";
#endif
}

// Waits named before they are awaited: GCC 12 destroys a lambda temporary of a co_await
// expression twice (scripts/check-co-await.py keeps such statements out of the tree).
rt::Routine HoldWhileZero(std::shared_ptr<int> token, bool asWhile, int& steps) {
  ++steps;
  if (asWhile) {
    rt::WaitWhile zero([token] { return *token == 0; });
    co_await zero;
  } else {
    rt::WaitUntil set([token] { return *token != 0; });
    co_await set;
  }
  ++steps;
}

// However a waiting routine ends, what its wait captured is released exactly once.
TEST_F(EngineTest, WaitCapturesAreReleasedOnceHoweverTheWaitingRoutineEnds) {
  enum class End { Resumed, ByHandle, ByName, All, ObjectDeactivated, ComponentDestroyed };
  const struct {
    const char* what;
    End end;
    int steps;  // 2 when the routine went on past its wait
  } cases[] = {
      {"wait over", End::Resumed, 2},
      {"stopped by handle", End::ByHandle, 1},
      {"stopped by name", End::ByName, 1},
      {"all stopped", End::All, 1},
      {"object deactivated", End::ObjectDeactivated, 1},
      {"component destroyed", End::ComponentDestroyed, 1},
  };
  for (const auto& c : cases) {
    for (bool asWhile : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (asWhile ? ", WaitWhile" : ", WaitUntil"));
      auto* go = rt::GameObject::Create("g");
      auto* r = go->AddComponent<Runner>();
      auto token = std::make_shared<int>(0);
      int steps = 0;
      rt::Coroutine h = r->StartRoutine("hold", HoldWhileZero(token, asWhile, steps));
      Frames(2);
      EXPECT_EQ(steps, 1);
      EXPECT_EQ(token.use_count(), 4) << "ours, the frame's argument, the awaiter's and the task's wait";
      switch (c.end) {
        case End::Resumed: *token = 1; break;
        case End::ByHandle: r->StopRoutine(h); break;
        case End::ByName: r->StopRoutine("hold"); break;
        case End::All: r->StopAllRoutines(); break;
        case End::ObjectDeactivated: go->SetActive(false); break;
        case End::ComponentDestroyed: rt::Object::Destroy(r); break;
      }
      // The endings need frames to show: a raised token is noticed when the wait is next checked,
      // and Destroy is deferred. The second frame would reveal a routine that still resumes.
      Frames(2);
      EXPECT_EQ(steps, c.steps);
      EXPECT_FALSE(h.running());
      // Just the local token is left: a higher count means a capture was kept, a lower one that it
      // was released twice.
      EXPECT_EQ(token.use_count(), 1);
      EXPECT_EQ(rt::Routines::count(), 0u);
      rt::Object::Destroy(go);
      Frames(1);
    }
  }
}

TEST_F(EngineTest, StartingOnInactiveObjectFailsVisibly) {
  ErrorCounter errors;
  auto* go = rt::GameObject::Create("g");
  auto* r = go->AddComponent<Runner>();
  go->SetActive(false);
  bool ran = false;
  // Calling the lambda only creates the routine; its body waits for StartRoutine to run it, which
  // is why ran can stay false when the start is refused.
  rt::Coroutine c = r->StartRoutine([](bool& ran) -> rt::Routine {
    ran = true;
    co_return;
  }(ran));
  EXPECT_FALSE(c);
  EXPECT_FALSE(ran);
  EXPECT_EQ(errors.errors, 1);
}

TEST_F(EngineTest, RoutineStoppingItselfAndAwaitingAnOperation) {
  auto* r = rt::GameObject::Create("g")->AddComponent<Runner>();
  auto op = std::make_shared<rt::AsyncOperation>();
  bool after = false;
  r->StartRoutine("self", [](Runner* r, std::shared_ptr<rt::AsyncOperation> op, bool& after) -> rt::Routine {
    co_await op;
    // The routine is running while it is stopped, so the stop has to hold at the next wait: after
    // stays false through the three frames that follow.
    r->StopRoutine("self");
    co_await rt::NextFrame{};
    after = true;
  }(r, op, after));
  Frames(3);
  op->Complete();
  Frames(3);
  EXPECT_FALSE(after);
  EXPECT_EQ(rt::Routines::count(), 0u);
}

}  // namespace
