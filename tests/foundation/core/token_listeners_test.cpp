// Listeners by token: a call walks the list as it was when the call began, skipping any listener
// removed on the way, with few listeners (copied in place) and many (copied to the heap).
#include "foundation/core/token_listeners.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/heap_calls.h"

namespace {

TEST(TokenListenersTest, ACallWalksTheListAsItWasAndSkipsWhatListenersRemove) {
  for (const int count : {3, 4, 6}) {
    SCOPED_TRACE(count);
    TokenListeners<int, const std::string&> listeners;
    std::vector<std::string> heard;
    std::vector<int> tokens;
    for (int k = 0; k < count; ++k)
      tokens.push_back(listeners.Add([&, k](int n, const std::string& text) {
        heard.push_back(std::to_string(k) + ":" + std::to_string(n) + text);
        // The first removes itself and the second; the last adds one, heard from the next call on.
        if (k == 0) {
          listeners.Remove(tokens[0]);
          listeners.Remove(tokens[1]);
        }
        if (k == count - 1)
          listeners.Add([&](int m, const std::string&) { heard.push_back("new:" + std::to_string(m)); });
      }));
    listeners.Call(1, "a");
    std::vector<std::string> first = {"0:1a"};
    for (int k = 2; k < count; ++k) first.push_back(std::to_string(k) + ":1a");
    EXPECT_EQ(heard, first);

    heard.clear();
    listeners.Call(2, "b");
    std::vector<std::string> second;
    for (int k = 2; k < count; ++k) second.push_back(std::to_string(k) + ":2b");
    second.push_back("new:2");
    EXPECT_EQ(heard, second);

    listeners.Clear();
    EXPECT_TRUE(listeners.empty());
    heard.clear();
    listeners.Call(3, "c");
    EXPECT_TRUE(heard.empty());
  }
}

// A component holding listeners is copied mid-fight (a weapon's beam): its first listeners take
// room a dropped list gave back, not the heap's.
TEST(TokenListenersTest, ANewListsFirstListenersTakeADroppedListsRoom) {
  if (!testsupport::kHeapCallsCounted) GTEST_SKIP() << "sanitizer builds keep their own allocator";
  int heard = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto listeners = std::make_unique<TokenListeners<int>>();
    const long before = testsupport::HeapCalls();
    for (int k = 0; k < 3; ++k) listeners->Add([&heard](int n) { heard += n; });
    const long calls = testsupport::HeapCalls() - before;
    listeners->Call(1);
    // The first round's list may be the first of its size on this thread.
    if (round > 0) {
      EXPECT_EQ(calls, 0);
    }
  }
  EXPECT_EQ(heard, 9);
}

}  // namespace
