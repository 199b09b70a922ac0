// Listeners by token: a call walks the list as it was when the call began, skipping any listener
// removed on the way, with few listeners (copied in place) and many (copied to the heap).
#include "foundation/core/token_listeners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        if (k == count - 1) listeners.Add([&](int m, const std::string&) { heard.push_back("new:" + std::to_string(m)); });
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

}  // namespace
