/*
 * Checks two ways the engine passes things on: script messages sent to game objects by method
 * name, and log entries handed to callbacks. The message tests attach Receiver components and read
 * what each one wrote down, so the reach and order of a send show up as plain text. The log tests
 * subscribe through LogEvents, then log from the game thread, from a worker or from inside a
 * callback. Where threads take part, the worker is joined or held by atomics before its results
 * are read, so the outcomes do not depend on timing.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "runtime/engine/type_registry.h"
#include "tests/runtime/engine/engine_fixture.h"

using namespace enginetest;
using ::testing::ElementsAre;

namespace {

// Each entry starts with the name of the object, so a text shows where the message arrived. Two
// receivers on one object write the same text, but each into its own list.
struct Receiver : rt::ScriptBehaviour {
  std::vector<std::string> got;
  void OnPing() { got.push_back(name() + ":ping"); }
  void OnText(const std::string& t) { got.push_back(name() + ":" + t); }
};

}  // namespace

// The tests address these methods by string, so the names given here must match the ones passed to
// SendMessage, SendMessageUpwards, BroadcastMessage and PostObjectMessage.
RT_TYPE(Receiver, rt::ScriptBehaviour) {
  t.Method("OnPing", &Receiver::OnPing);
  t.Method("OnText", &Receiver::OnText);
}

namespace {

using MessagesTest = EngineTest;

TEST_F(MessagesTest, SendMessageReachesEveryReceiverOnTheObjectAndUpwards) {
  auto* parent = rt::GameObject::Create("parent");
  auto* pr = parent->AddComponent<Receiver>();
  auto* child = rt::GameObject::Create("child", parent->transform());
  auto* c1 = child->AddComponent<Receiver>();
  auto* c2 = child->AddComponent<Receiver>();
  c2->SetEnabled(false);  // disabled behaviours still get messages
  child->SendMessage("OnText", "hi");
  EXPECT_THAT(c1->got, ElementsAre("child:hi"));
  EXPECT_THAT(c2->got, ElementsAre("child:hi"));
  // A plain SendMessage stays on the object it is sent to; the parent has nothing until the upward
  // send below.
  EXPECT_TRUE(pr->got.empty());
  // The upward send starts at the child itself, so c1 and c2 receive this ping as well as the
  // parent.
  child->SendMessageUpwards("OnPing");
  EXPECT_THAT(pr->got, ElementsAre("parent:ping"));
  parent->BroadcastMessage("OnPing");
  // For c1 the three entries are the text, the upward ping and the broadcast ping.
  EXPECT_EQ(c1->got.size(), 3u);
}

TEST_F(MessagesTest, MissingReceiverIsAnErrorOnlyWhenRequired) {
  ErrorCounter errors;
  auto* g = rt::GameObject::Create("g");
  // Without the options argument a missing receiver is logged as an error; the next call opts out,
  // which leaves the count at 1.
  g->SendMessage("OnPing");
  g->SendMessage("OnPing", rt::SendMessageOptions::DontRequireReceiver);
  EXPECT_EQ(errors.errors, 1);
}

TEST_F(MessagesTest, PostedObjectMessagesArriveAtTheStartOfTheNextFrame) {
  auto* r = rt::GameObject::Create("Bridge")->AddComponent<Receiver>();
  std::thread worker([] {
    rt::Engine::PostObjectMessage("Bridge", "OnText", "one");
    rt::Engine::PostObjectMessage("Bridge", "OnText", "two");
  });
  // Joining first means both messages are already posted when the list is checked, so an empty
  // list shows that delivery waits for the frame and is not merely late.
  worker.join();
  EXPECT_TRUE(r->got.empty());
  Frames(1);
  EXPECT_THAT(r->got, ElementsAre("Bridge:one", "Bridge:two"));
}

TEST_F(EngineTest, GameThreadLogSubscriptionSeesOnlyGameThreadEntries) {
  std::vector<std::string> game, threaded;
  std::mutex m;
  // This list needs no lock because its callback gets game thread entries alone; the threaded
  // callback below can also run for the worker's entry, so its list is guarded.
  rt::LogEvents::AddGameThread([&](const std::string& msg, const std::string&, rt::LogType) { game.push_back(msg); });
  rt::LogEvents::AddThreaded([&](const std::string& msg, const std::string&, rt::LogType) {
    std::lock_guard<std::mutex> lock(m);
    threaded.push_back(msg);
  });
  rt::Debug::Log("main");
  std::thread([] { rt::Debug::LogWarning("worker"); }).join();
  EXPECT_THAT(game, ElementsAre("main"));
  EXPECT_THAT(threaded, ElementsAre("main", "worker"));
}

TEST_F(EngineTest, LogCallbackThatLogsNeitherDeadlocksNorRecursesForever) {
  // Each call logs one more entry, so without a cut the chain would never end. More than one call
  // shows that nested entries are delivered, and the upper bound shows that the chain stops.
  int calls = 0;
  rt::Debug::SetConsoleOutput(false);
  rt::LogEvents::AddThreaded([&](const std::string& msg, const std::string&, rt::LogType) {
    ++calls;
    rt::Debug::Log("again");  // would recurse without end
  });
  rt::Debug::Log("first");
  EXPECT_GT(calls, 1);
  EXPECT_LE(calls, 70);
  rt::Debug::SetConsoleOutput(true);
}

// An entry logged from inside a callback waits for the current one: every callback still sees the
// current entry's texts while it runs, and the nested entries come after, in order, with their own.
TEST_F(EngineTest, EntriesLoggedByACallbackComeAfterTheCurrentOneWithTheirOwnTexts) {
  rt::Debug::SetConsoleOutput(false);
  rt::Debug::SetStackTraceProvider([] { return std::string("at Test.Frame()"); });
  struct Seen {
    std::string text, stack;
    rt::LogType type;
  };
  std::vector<Seen> first, second;
  bool nested = false;
  rt::LogEvents::AddThreaded([&](const std::string& msg, const std::string& stack, rt::LogType type) {
    // The long texts do not fit the small buffer of common std::string implementations, so msg
    // refers to heap storage. If a nested call replaced that storage, the push_back below would
    // record the wrong text.
    if (!nested && msg == "outer entry, longer than a short string") {
      nested = true;
      rt::Debug::LogError("inner error, also longer than a short string");
      rt::Debug::Log("inner log");
    }
    first.push_back({msg, stack, type});  // after the nested calls: still the current entry's texts
  });
  rt::LogEvents::AddThreaded([&](const std::string& msg, const std::string& stack, rt::LogType type) {
    second.push_back({msg, stack, type});
  });
  rt::Debug::LogWarning("outer entry, longer than a short string");
  rt::Debug::Log("next");
  // Only the first callback logs nested entries, yet both must see the same order: the outer
  // entry, the two inner ones, then "next".
  for (const auto* seen : {&first, &second}) {
    ASSERT_EQ(seen->size(), 4u);
    EXPECT_EQ((*seen)[0].text, "outer entry, longer than a short string");
    EXPECT_EQ((*seen)[0].type, rt::LogType::Warning);
    // The provider is set for the whole test, but the warning and the plain log come with an empty
    // stack; only the error carries the provider's text.
    EXPECT_EQ((*seen)[0].stack, "");
    EXPECT_EQ((*seen)[1].text, "inner error, also longer than a short string");
    EXPECT_EQ((*seen)[1].type, rt::LogType::Error);
    EXPECT_EQ((*seen)[1].stack, "at Test.Frame()");
    EXPECT_EQ((*seen)[2].text, "inner log");
    EXPECT_EQ((*seen)[2].stack, "");
    EXPECT_EQ((*seen)[3].text, "next");
  }
  rt::Debug::SetStackTraceProvider(nullptr);
  rt::Debug::SetConsoleOutput(true);
}

// Once Remove returns, no thread is inside the callback, so what it uses may be freed.
TEST_F(EngineTest, LogRemoveWaitsForACallRunningOnAnotherThread) {
  rt::Debug::SetConsoleOutput(false);
  // The atomics order the two threads. The plain members have no protection of their own, so
  // reading them after Remove relies on Remove having waited for the callback to end.
  struct Used {
    std::atomic<bool> entered{false}, removing{false};
    long writes = 0;  // the callback's own data, read after Remove
    bool finished = false;
  };
  auto* used = new Used;
  const int token = rt::LogEvents::AddThreaded([used](const std::string& msg, const std::string&, rt::LogType) {
    if (msg != "work") return;
    used->entered = true;
    used->entered.notify_all();
    // Holds the callback until the main thread is about to call Remove. Otherwise it could finish
    // early and the test would pass without any waiting.
    used->removing.wait(false);
    for (int i = 0; i < 200000; ++i) used->writes = used->writes + 1;  // still busy when Remove is called
    used->finished = true;
  });
  std::thread worker([] { rt::Debug::Log("work"); });
  // Remove must not run before the worker is inside the callback, or the callback would never
  // start and finished would stay false.
  used->entered.wait(false);
  used->removing = true;
  used->removing.notify_all();
  rt::LogEvents::Remove(token);
  EXPECT_TRUE(used->finished);
  EXPECT_EQ(used->writes, 200000);
  delete used;  // what the callback used goes with Remove
  worker.join();
  rt::Debug::Log("work");  // removed: not called
  rt::Debug::SetConsoleOutput(true);
}

TEST_F(EngineTest, ALogCallbackMayRemoveItselfAndIsNotCalledAgain) {
  rt::Debug::SetConsoleOutput(false);
  int calls = 0;
  // Declared before the subscription so that the callback can capture it by reference; it holds
  // the real token by the time the first entry is logged.
  int token = 0;
  token = rt::LogEvents::AddThreaded([&](const std::string&, const std::string&, rt::LogType) {
    ++calls;
    rt::LogEvents::Remove(token);  // its own call is not waited for
  });
  rt::Debug::Log("one");
  rt::Debug::Log("two");
  EXPECT_EQ(calls, 1);
  rt::Debug::SetConsoleOutput(true);
}

TEST_F(EngineTest, ErrorsCarryTheStackText) {
  rt::Debug::SetStackTraceProvider([] { return std::string("at Test.Frame()"); });
  std::string stack;
  rt::LogType type = rt::LogType::Log;
  rt::LogEvents::AddGameThread([&](const std::string&, const std::string& s, rt::LogType t) {
    stack = s;
    type = t;
  });
  rt::Debug::LogError("bad");
  EXPECT_EQ(stack, "at Test.Frame()");
  EXPECT_EQ(type, rt::LogType::Error);
  // A plain entry after the error overwrites the stored stack with an empty one, so the error's
  // text is not carried over.
  rt::Debug::Log("fine");
  EXPECT_EQ(stack, "");
}

}  // namespace
