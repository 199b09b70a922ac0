/*
 * Checks how events, timers and finished background work reach their receivers, and on which frame
 * and thread. Listeners write to one shared call list, so a test can compare the order of calls
 * across several of them. The fixture gathers errors and warnings, since refused input is logged
 * rather than thrown. Posted functions and the global timers advance only while an EventSystem
 * component is being updated, so tests of those create one before running frames; other tests
 * drive a dispatcher or queue of their own directly.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/core/event_dispatcher.h"
#include "net/rpc/rpc_client.h"
#include "tests/runtime/engine/engine_fixture.h"

using ::testing::ElementsAre;

namespace {

// Shared by the listeners of a test and static, so it outlives each test; SetUp empties it.
std::vector<std::string>& Calls() {
  static std::vector<std::string> c;
  return c;
}

// Writes its tag followed by the event, so tag "a" and event 5 give "a5". Text events take the
// other overload and are joined in the same way.
struct Listener : QXObject {
  std::string tag;
  explicit Listener(std::string t) : tag(std::move(t)) {}
  void OnEvent(int type, std::shared_ptr<void>) override { Calls().push_back(tag + std::to_string(type)); }
  void OnEvent(const std::string& type, std::shared_ptr<void>) override { Calls().push_back(tag + type); }
};

struct Ticked : QXObject {
  int frames = 0;
  void OnFrame() override { ++frames; }
};

class EventDispatcherTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Calls().clear();
  }
  // Hands over the errors gathered so far and empties the list, so a later check sees only new
  // ones.
  std::vector<std::string> Errors() {
    auto e = errors;
    errors.clear();
    return e;
  }
  int token = rt::LogEvents::AddThreaded([this](const std::string& m, const std::string&, rt::LogType t) {
    if (t == rt::LogType::Error) errors.push_back(m);
    if (t == rt::LogType::Warning) warnings.push_back(m);
  });
  // Removed here rather than in TearDown, so lines logged while the engine is torn down are still
  // caught. It must go before the fixture does, because the callback holds this.
  ~EventDispatcherTest() override { rt::LogEvents::Remove(token); }
  std::vector<std::string> errors, warnings;
};

TEST_F(EventDispatcherTest, NumberedListenersInOrderRemoveAndOnce) {
  auto d = EventDispatcher::Create("Test");
  EXPECT_EQ(d->name(), "Test");
  EXPECT_EQ(EventDispatcher::ins()->name(), "Global");
  auto a = std::make_shared<Listener>("a");
  auto b = std::make_shared<Listener>("b");
  auto c = std::make_shared<Listener>("c");
  d->AddEventListener(a, 5);
  d->AddEventListener(b, 5);
  d->AddEventListenerOnce(c, 5);
  d->PostEvent(5);
  EXPECT_THAT(Calls(), ElementsAre("a5", "b5"));  // one-time listeners are not called by PostEvent
  Calls().clear();
  d->RemoveEventListener(a.get(), 5);
  d->RemoveEventListener(c.get(), 5);  // not in the list: nothing changes
  d->PostEvent(5);
  // The first call reaches c and drops it, so the second finds nobody. The ordinary listener b is
  // not called by either: its single "b5" comes from the PostEvent above.
  d->PostEventOnce(5);
  d->PostEventOnce(5);
  EXPECT_THAT(Calls(), ElementsAre("b5", "c5"));
}

TEST_F(EventDispatcherTest, StringListenersAddedDuringPostAreCalled) {
  auto d = EventDispatcher::Create("s");
  struct Adder : QXObject {
    EventDispatcher* d;
    std::shared_ptr<QXObject> extra;
    void OnEvent(const std::string& type, std::shared_ptr<void>) override {
      Calls().push_back("adder");
      // This adds to the very list that is being posted to, and the new listener is reached before
      // that post ends.
      if (extra) d->AddEventListener(std::move(extra), type);
    }
  };
  auto adder = std::make_shared<Adder>();
  adder->d = d.get();
  adder->extra = std::make_shared<Listener>("late-");
  d->AddEventListener(adder, "go");
  d->PostEvent("go");
  EXPECT_THAT(Calls(), ElementsAre("adder", "late-go"));
  Calls().clear();
  auto once = std::make_shared<Listener>("once-");
  d->AddEventListenerOnce(once, "x");
  d->PostEventOnce("x");
  d->PostEventOnce("x");
  EXPECT_THAT(Calls(), ElementsAre("once-x"));
}

TEST_F(EventDispatcherTest, EventNumbersOutsideTheTableAreRefused) {
  auto d = EventDispatcher::Create("r");
  auto a = std::make_shared<Listener>("a");
  d->AddEventListener(a, 1000);
  d->PostEvent(-1);
  d->PostEvent(1000);
  d->PostEventOnce(5000);
  // Valid numbers run from 0 to 999. One add and three posts fell outside, and each logged an
  // error of its own.
  EXPECT_EQ(Errors().size(), 4u);
  EXPECT_TRUE(Calls().empty());
  d->AddEventListener(a, 999);
  d->PostEvent(999);
  EXPECT_THAT(Calls(), ElementsAre("a999"));
}

TEST_F(EventDispatcherTest, PostedFunctionsRunOnePerFrameAndExceptionsAreSwallowed) {
  rt::GameObject::Create("es")->AddComponent<EventSystem>();
  std::vector<int> ran;
  std::thread worker([&] {
    auto d = EventDispatcher::ins();
    d->AddFuncToMainThread([&] {
      // The record comes before the throw, so the list shows that this function ran. Its exception
      // uses up one frame, leaves the later functions queued and adds no error line.
      ran.push_back(1);
      throw std::runtime_error("swallowed");
    });
    d->AddFuncToMainThread([&] { ran.push_back(2); });
    d->AddFuncToMainThread([&] { ran.push_back(3); });
  });
  worker.join();
  Frames(1);
  EXPECT_THAT(ran, ElementsAre(1));
  Frames(1);
  EXPECT_THAT(ran, ElementsAre(1, 2));
  Frames(1);
  EXPECT_THAT(ran, ElementsAre(1, 2, 3));
  EXPECT_TRUE(errors.empty());
}

TEST_F(EventDispatcherTest, TimerGathersFrameTimeAndIsRemovedAfterLastCall) {
  // Ticked through the event system: 0.04 s frames.
  rt::GameObject::Create("es")->AddComponent<EventSystem>();
  std::vector<int> callFrames;
  int frame = 0;
  TimerQueue::ins()->AddTimer(
      0.1f, [&] { callFrames.push_back(frame); }, 3);
  // A timer with no calls to make is not queued at all, so the list holds just the first one.
  TimerQueue::ins()->AddTimer(
      0.1f, [] {}, 0);
  EXPECT_EQ(TimerQueue::ins()->list.size(), 1u);
  auto timer = std::static_pointer_cast<Timer>(TimerQueue::ins()->list[0]);
  for (frame = 1; frame <= 12; ++frame) {
    Frames(1, 0.04);
    // Three frames of 0.04 s gather 0.12 s, already past the 0.1 s interval, yet no call has been
    // made. The elapsed time is tested before the frame's own time is added, so the call comes in
    // frame 4, and the pattern repeats at 8 and 12.
    if (frame == 3) {
      EXPECT_NEAR(timer->current, 0.12f, 1e-5);
    }
  }
  EXPECT_THAT(callFrames, ElementsAre(4, 8, 12));
  EXPECT_TRUE(TimerQueue::ins()->list.empty());

  // An interval of 0 calls in each frame, and a count of -1 has no end, so the timer is still
  // listed after five calls.
  TimerQueue::ins()->AddTimer(
      0, [&] { callFrames.push_back(-1); }, -1);
  Frames(5, 0.04);
  EXPECT_EQ(std::count(callFrames.begin(), callFrames.end(), -1), 5);
  EXPECT_EQ(TimerQueue::ins()->list.size(), 1u);
}

TEST_F(EventDispatcherTest, FrameCountedTimers) {
  // A queue of its own, apart from the global one, advances only through the TickMS calls below.
  auto q = TimerQueue::Create();
  int fourth = 0, every = 0;
  q->AddTimerMS(
      0.1f, [&] { ++fourth; }, 1);
  q->AddTimerMS(
      0.01f, [&] { ++every; }, 2);
  ASSERT_EQ(q->list_ms.size(), 2u);
  // The delay is stored as whole frames: 0.1 becomes 4 and 0.01 becomes 0. The first timer
  // therefore fires at the fourth tick.
  EXPECT_EQ(std::static_pointer_cast<TimerMS>(q->list_ms[0])->delay, 4);
  EXPECT_EQ(std::static_pointer_cast<TimerMS>(q->list_ms[1])->delay, 0);
  q->TickMS();
  EXPECT_EQ(every, 1);  // 0 frames: at the first tick
  q->TickMS();
  q->TickMS();
  EXPECT_EQ(fourth, 0);
  q->TickMS();
  EXPECT_EQ(fourth, 1);
  EXPECT_EQ(every, 2);
  EXPECT_TRUE(q->list_ms.empty());
}

TEST_F(EventDispatcherTest, EventSystemListAndExitEvent) {
  auto* es = rt::GameObject::Create("es")->AddComponent<EventSystem>();
  EXPECT_EQ(EventSystem::ins(), es);
  auto t = std::make_shared<Ticked>();
  es->AddEvent_Update(t);
  es->AddEvent_Update(t);
  EXPECT_THAT(warnings, ElementsAre("EventSystem has been in list"));
  // The second add is refused with a warning. Were it listed twice, OnFrame would run twice a
  // frame and the count after three frames would be 6.
  EXPECT_EQ(es->list_update.size(), 1u);
  Frames(3);
  EXPECT_EQ(t->frames, 3);
  EXPECT_TRUE(RpcClient::HasInstance());
  auto exit = std::make_shared<Listener>("exit");
  EventDispatcher::ins()->AddEventListener(exit, Events::ID_EXIT);
  // Destroying the event system posts ID_EXIT from within this call, so the listener has been
  // reached before the next line. The number is 17, hence "exit17".
  rt::Object::DestroyImmediate(es->gameObject());
  EXPECT_THAT(Calls(), ElementsAre("exit17"));
  EXPECT_EQ(EventSystem::ins(), nullptr);
  es = rt::GameObject::Create("es2")->AddComponent<EventSystem>();
  // The object was listed with the first event system, and the new one starts without it.
  es->RemoveEvent_Update(t.get());
  EXPECT_EQ(warnings.back(), "EventSystem remove not found");
}

TEST_F(EventDispatcherTest, DestroyInstanceDropsTheTimerQueue) {
  auto q = TimerQueue::ins();
  auto d = EventDispatcher::ins();
  EventDispatcher::DestroyInstance();
  // HasInstance looks without creating, whereas ins() would make a new queue and hide the result.
  EXPECT_FALSE(TimerQueue::HasInstance());
  EXPECT_NE(EventDispatcher::ins(), d);
}

TEST_F(EventDispatcherTest, AsyncQueueDeliversOnGameThreadAndSurvivesFailingJob) {
  rt::GameObject::Create("es")->AddComponent<EventSystem>();
  auto q = AsyncQueue::Create();
  const auto game = std::this_thread::get_id();
  std::vector<int> results;
  std::promise<void> offThread;
  // The failing job logs an error and its callback is skipped, so -1 never appears in results. The
  // queue goes on with the next job.
  q->Enqueue([]() -> std::shared_ptr<void> { throw std::runtime_error("bad job"); },
             [&](std::shared_ptr<void>) { results.push_back(-1); });
  q->Enqueue([] { return std::static_pointer_cast<void>(std::make_shared<int>(7)); },
             [&](std::shared_ptr<void> r) {
               EXPECT_EQ(std::this_thread::get_id(), game);
               results.push_back(*std::static_pointer_cast<int>(r));
             });
  // The final false has the callback run without waiting for a frame. It could not be posted to
  // the game thread, which is blocked in wait() below.
  q->Enqueue([] { return std::static_pointer_cast<void>(std::make_shared<int>(8)); },
             [&](std::shared_ptr<void>) { offThread.set_value(); }, false);
  // Jobs run in order, so once the last callback ran the earlier result is posted.
  offThread.get_future().wait();
  // Only the job that returned 7 left a callback for the game thread.
  EXPECT_EQ(EventDispatcher::ins()->pendingFuncs(), 1);
  EXPECT_TRUE(results.empty());
  Frames(2);
  EXPECT_THAT(results, ElementsAre(7));
  q->Dispose();
  EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
