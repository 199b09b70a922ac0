/*
 * Pins down how StaticEvent treats its subscribers: Add hands back a token, Invoke calls handlers
 * in the order they were added, and Remove takes one out by token, even from inside a running
 * handler or on several threads.
 */
#include <gmock/gmock.h>

#include <thread>
#include <vector>

#include "foundation/core/static_event.h"

namespace {

TEST(StaticEventTest, AddRemoveAndRaiseInOrder) {
  StaticEvent<int> event;
  std::vector<int> calls;
  EXPECT_FALSE(event.HasSubscribers());
  // An empty handler gets token 0 and is not stored.
  EXPECT_EQ(event.Add(nullptr), 0u);
  auto first = event.Add([&](int v) { calls.push_back(v); });
  auto second = event.Add([&](int v) { calls.push_back(v * 10); });
  event.Invoke(2);
  event.Remove(first);
  event.Remove(first);  // twice: nothing more
  event.Invoke(3);
  event.Remove(second);
  event.Invoke(4);
  EXPECT_THAT(calls, ::testing::ElementsAre(2, 20, 30));
  EXPECT_FALSE(event.HasSubscribers());
}

TEST(StaticEventTest, AHandlerMayUnsubscribeWhileRaised) {
  StaticEvent<> event;
  int calls = 0;
  StaticEvent<>::Token self = 0;
  self = event.Add([&] {
    ++calls;
    event.Remove(self);
  });
  event.Add([&] { ++calls; });
  event.Invoke();
  event.Invoke();
  // The first raise reaches both handlers, the second just the one that stayed: 2 + 1.
  EXPECT_EQ(calls, 3);
}

// Subscriptions from several threads at once are all kept.
TEST(StaticEventTest, ConcurrentSubscriptionsAreNotLost) {
  StaticEvent<> event;
  std::atomic<int> calls{0};
  constexpr int kThreads = 8, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      std::vector<StaticEvent<>::Token> mine;
      for (int i = 0; i < kEach; ++i) mine.push_back(event.Add([&] { ++calls; }));
      for (int i = 0; i < kEach; i += 2) event.Remove(mine[size_t(i)]);
    });
  }
  for (auto& th : threads) th.join();
  event.Invoke();
  // 1600 handlers are added and every even-indexed one is removed again, which leaves 800 to be
  // called.
  EXPECT_EQ(calls.load(), kThreads * kEach / 2);
}

}  // namespace
