// Listener lists: each call sees the listeners of its start, also when listeners add, remove or
// raise the event again; copies own their functions.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "runtime/ui/ui_event.h"

namespace {

TEST(UIEventTest, ACallSeesTheListenersOfItsStartAtEveryDepth) {
  rt::UIEvent<int> e;
  std::vector<std::string> heard;
  int second = 0;
  e.AddPersistentListener([&](int v) { heard.push_back("p" + std::to_string(v)); });
  const int first = e.AddListener([&](int v) {
    heard.push_back("a" + std::to_string(v));
    if (v == 1) {
      second = e.AddListener([&](int w) { heard.push_back("b" + std::to_string(w)); });
      e.Invoke(2);  // nested: sees the new listener
    }
  });
  e.Invoke(1);
  EXPECT_THAT(heard, ::testing::ElementsAre("p1", "a1", "p2", "a2", "b2"));
  heard.clear();
  e.RemoveListener(first);
  e.Invoke(3);
  EXPECT_THAT(heard, ::testing::ElementsAre("p3", "b3"));
  EXPECT_EQ(e.listenerCount(), 1);
  e.RemoveListener(second);
  e.RemoveAllListeners();
  heard.clear();
  e.Invoke(4);
  EXPECT_THAT(heard, ::testing::ElementsAre("p4"));
}

TEST(UIEventTest, AListenerMayDropTheEventItRuns) {
  auto* e = new rt::UIEvent<>();
  int calls = 0;
  e->AddListener([&] {
    ++calls;
    delete e;
    e = nullptr;
  });
  e->AddListener([&] { ++calls; });
  e->Invoke();
  EXPECT_EQ(calls, 2);  // the snapshot outlives the list
}

TEST(UIEventTest, ACopyHasItsOwnFunctions) {
  rt::UIEvent<> a;
  int count = 0;
  a.AddListener([n = 0, &count]() mutable { count = ++n; });
  rt::UIEvent<> b = a;
  a.Invoke();
  a.Invoke();
  b.Invoke();
  EXPECT_EQ(count, 1);  // b's copy counts from its own start
  EXPECT_EQ(b.listenerCount(), 1);
}

}  // namespace
