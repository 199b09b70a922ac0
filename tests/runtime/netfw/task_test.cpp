/*
 * Checks the coroutine tasks and what decides when they go on: a source being completed, a context
 * running posted work, or a timer reaching a deadline. A task runs in its caller until it has to
 * wait; completing the source then resumes it directly or, with a context attached to the waiting
 * thread, posts the rest for that context's next Update. The timer tests use a manual clock, so
 * time passes only where a test moves it. The last test ties the parts together through an
 * installed framework that the engine's frames drive.
 */
#include <gtest/gtest.h>

#include <thread>

#include "netfw_fixture.h"
#include "runtime/engine/clock.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/time.h"
#include "runtime/netfw/framework.h"
#include "runtime/netfw/task.h"
#include "runtime/netfw/timer.h"

namespace {

using rt::net::Task;
using rt::net::TaskSource;

// The trace shows how far the body has run: "before" alone means that it is suspended at the
// co_await.
Task<int> AddOne(Task<int> inner, std::vector<std::string>* trace) {
  trace->push_back("before");
  int v = co_await std::move(inner);
  trace->push_back("after");
  co_return v + 1;
}

TEST(Task, RunsAtOnceUntilItWaitsAndGoesOnWhenCompleted) {
  TaskSource<int> source;
  std::vector<std::string> trace;
  Task<int> t = AddOne(source.GetTask(), &trace);
  EXPECT_EQ(trace, std::vector<std::string>{"before"});
  EXPECT_FALSE(t.IsCompleted());
  // No context is attached here, so SetResult resumes the waiting coroutine before it returns:
  // both the trace and the result, 41 + 1 = 42, are there straight afterwards.
  EXPECT_TRUE(source.SetResult(41));
  EXPECT_FALSE(source.SetResult(0));  // once only
  EXPECT_EQ(trace, (std::vector<std::string>{"before", "after"}));
  ASSERT_TRUE(t.IsCompleted());
  EXPECT_EQ(t.Result(), 42);
}

Task<void> Throws(Task<void> wait) {
  co_await std::move(wait);
  throw std::runtime_error("boom after the wait");
}

Task<std::string> Catches(Task<void> inner) {
  try {
    co_await std::move(inner);
  } catch (const std::exception& e) {
    co_return std::string(e.what());
  }
  co_return "no error";
}

TEST(Task, FailuresReachTheAwaiterAndUnawaitedOnesAreLogged) {
  netfw_test::LogCatcher log;
  {
    TaskSource<void> s;
    // The failure passes from Throws into Catches, which awaits it; being observed there, it must
    // not be logged as well.
    Task<std::string> t = Catches(Throws(s.GetTask()));
    s.SetResult();
    EXPECT_EQ(t.Result(), "boom after the wait");
  }
  EXPECT_EQ(log.Count(rt::LogType::Error, "nobody awaited"), 0);

  // Dropped before it fails: the failure is logged when it happens.
  TaskSource<void> s2;
  Throws(s2.GetTask()).Forget();
  EXPECT_EQ(log.Count(rt::LogType::Error, "nobody awaited"), 0);
  s2.SetResult();
  EXPECT_EQ(log.Count(rt::LogType::Error, "boom after the wait"), 1);

  // Held but never awaited: logged when the last holder lets go.
  {
    TaskSource<void> s3;
    Task<void> held = Throws(s3.GetTask());
    s3.SetResult();
    // The failure is stored but not yet logged, since the holder could still await it. The count
    // therefore stays at 1 inside the block and reaches 2 when held is destroyed.
    EXPECT_TRUE(held.IsFaulted());
    EXPECT_EQ(log.Count(rt::LogType::Error, "boom after the wait"), 1);
  }
  EXPECT_EQ(log.Count(rt::LogType::Error, "boom after the wait"), 2);
}

TEST(Task, AnAbandonedSourceFailsItsTask) {
  // The source dies when the lambda returns, with its task still waiting. That has to complete the
  // task with an error, or the coroutine would stay suspended for good.
  Task<std::string> t = [] {
    TaskSource<void> s;
    return Catches(s.GetTask());
  }();
  EXPECT_EQ(t.Result(), "task abandoned before it completed");
}

Task<void> RecordThread(Task<int> inner, std::thread::id* resumedOn, int* value) {
  *value = co_await std::move(inner);
  *resumedOn = std::this_thread::get_id();
}

TEST(Task, CompletionFromAnotherThreadResumesOnTheAwaitersContext) {
  rt::net::SyncContext context;
  // Attached before the coroutine starts, because the wait has to find the context of the thread
  // it began on.
  context.Attach();
  TaskSource<int> source;
  std::thread::id resumedOn;
  int value = 0;
  Task<void> t = RecordThread(source.GetTask(), &resumedOn, &value);
  std::thread worker([&] { source.SetResult(7); });
  worker.join();
  // Completed on the worker, but the awaiter waits for its context.
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(context.WaitForWork(netfw_test::kWait));
  context.Update();
  EXPECT_EQ(value, 7);
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
  EXPECT_TRUE(t.IsCompleted());
}

// An update runs what was posted before it, in order; work posted meanwhile waits for the next one;
// work that updates the context itself (a wait for an answer inside a completion) runs what was
// posted since, and the outer batch goes on after it.
TEST(SyncContext, UpdatesRunTheirBatchInOrderAndANestedUpdateTakesItsOwn) {
  rt::net::SyncContext context;
  context.Attach();
  std::vector<std::string> ran;
  for (int round = 0; round < 3; ++round) {  // the kept batch serves every update alike
    ran.clear();
    context.Post([&] { ran.push_back("a"); });
    context.Post([&] {
      ran.push_back("b");
      context.Post([&] { ran.push_back("late"); });
      EXPECT_EQ(context.Update(), 1u) << "the nested update takes what was posted since";
    });
    context.Post([&] {
      ran.push_back("c");
      context.Post([&] { ran.push_back("next"); });
    });
    // The outer update counts its own three items and leaves out "late", which the nested one ran
    // and counted. "next" was posted after that nested update, so it stays pending for the
    // following one.
    EXPECT_EQ(context.Update(), 3u);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "late", "c"}));
    EXPECT_EQ(context.pending(), 1u);
    EXPECT_EQ(context.Update(), 1u);
    EXPECT_EQ(ran.back(), "next");
    EXPECT_EQ(context.Update(), 0u);
  }
}

Task<void> WaitAndMark(rt::net::TimerService& timer, int64_t ms, std::vector<int>* order, int mark) {
  co_await timer.WaitAsync(ms);
  order->push_back(mark);
}

TEST(Timer, WaitsEndOnTheInjectedClockInDeadlineOrder) {
  rt::ManualClock clock;
  rt::net::TimerService timer(&clock);
  std::vector<int> order;
  // Started out of deadline order, with each mark giving the expected place, so finishing in order
  // of creation would give 3, 1, 2 and fail.
  auto a = WaitAndMark(timer, 300, &order, 3);
  auto b = WaitAndMark(timer, 100, &order, 1);
  auto c = WaitAndMark(timer, 200, &order, 2);
  auto d = WaitAndMark(timer, 0, &order, 0);
  timer.Update();
  EXPECT_EQ(order, std::vector<int>{0});
  // 99 ms have passed, one short of the 100 ms wait. The next millisecond reaches the deadline
  // exactly, which is enough to end it.
  clock.Advance(0.099);
  timer.Update();
  EXPECT_EQ(order, std::vector<int>{0});
  clock.Advance(0.001);
  timer.Update();
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
  // One jump passes both the 200 ms and the 300 ms deadline, so a single update has to finish the
  // two in order of deadline.
  clock.Advance(10);
  timer.Update();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(timer.pending(), 0u);
}

Task<void> WaitThenMark(int64_t ms, bool* done) {
  co_await rt::net::WaitAsync(ms);
  *done = true;
}

TEST(Framework, InstalledOneRunsAtTheStartOfEachFrame) {
  rt::ManualClock clock;
  // The clock is set before the engine and the framework start, so both run on it. It is a local
  // object, so Time is told to let go of it at the end, after the framework is uninstalled.
  rt::Time::SetClock(&clock);
  rt::Engine::Init();
  rt::net::Framework& fw = rt::net::Framework::Install();
  EXPECT_EQ(rt::net::Framework::Current(), &fw);
  bool done = false;
  auto t = WaitThenMark(1000, &done);
  // 60 frames of 1/60 s reach exactly 1 s of clock time.
  for (int i = 0; i < 59; ++i) rt::Engine::Tick(1.0 / 60);
  EXPECT_FALSE(done);
  rt::Engine::Tick(1.0 / 60);
  EXPECT_TRUE(done);

  bool posted = false;
  fw.context().Post([&] { posted = true; });
  rt::Engine::Tick(1.0 / 60);
  EXPECT_TRUE(posted);
  rt::net::Framework::Uninstall();
  rt::Time::SetClock(nullptr);
}

}  // namespace
