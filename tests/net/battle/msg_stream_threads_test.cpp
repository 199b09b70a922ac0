// Messages are parsed on socket threads and released on the game thread: the pooled message blocks
// and byte arrays they draw from are shared by all threads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/battle/msg_stream.h"
#include "runtime/engine/statics.h"

namespace {

TEST(MsgStreamThreads, MessagesParsedOnFourThreadsAndReleasedOnAnotherReadBackIntact) {
  rt::Statics::ResetAll();
  constexpr int kThreads = 4, kEach = 2000;
  std::mutex lock;
  std::vector<std::shared_ptr<MsgStream>> handed;  // what the receive threads queue for the game thread
  std::atomic<int> bad{0};
  std::vector<std::thread> receivers;
  for (int t = 0; t < kThreads; ++t) {
    receivers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto out = MsgStream::Create(MsgType::PLAYER_TAKE_DAMAGE, CustomMsgType::none);
        out->Write(t).Write(i).Write(std::string(size_t(i % 300), 'x'));
        auto in = MsgStream::Parse(out->data(), out->length());
        std::lock_guard<std::mutex> g(lock);
        handed.push_back(std::move(in));
      }
    });
  }
  // The game thread drains and drops while the others still make messages.
  int seen = 0;
  while (seen < kThreads * kEach) {
    std::vector<std::shared_ptr<MsgStream>> batch;
    {
      std::lock_guard<std::mutex> g(lock);
      batch.swap(handed);
    }
    for (auto& m : batch) {
      const int t = m->Int(), i = m->Int();
      if (t < 0 || t >= kThreads || i < 0 || i >= kEach || m->String().size() != size_t(i % 300 + 1)) ++bad;
      ++seen;
    }
  }
  for (auto& r : receivers) r.join();
  EXPECT_EQ(bad.load(), 0);
  rt::Statics::ResetAll();
}

}  // namespace
