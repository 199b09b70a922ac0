#pragma once
// A single-thread synchronisation context: any thread posts work, one thread (the game thread in
// the client, a peer's loop thread in the peers) runs it.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace rt::net {

class SyncContext {
 public:
  SyncContext();
  SyncContext(const SyncContext&) = delete;
  SyncContext& operator=(const SyncContext&) = delete;
  ~SyncContext();

  // Any thread.
  void Post(std::function<void()> work);

  // Makes the calling thread the one that runs this context's work, and this context the current
  // one of that thread (what awaiting tasks resume on).
  void Attach();
  bool IsOwnerThread() const { return owner_ == std::this_thread::get_id(); }

  // Runs what was posted before the call (work posted meanwhile waits for the next Update).
  // Returns the number of items run. On the owner thread.
  size_t Update();

  // Blocks (real time) until work is posted, `Wake` is called or `timeout` passes. Returns
  // whether work is waiting.
  bool WaitForWork(std::chrono::milliseconds timeout);
  void Wake();
  size_t pending() const;

  // The context attached to the calling thread, or null.
  static SyncContext* Current();

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  // The batch an Update runs, kept between updates so that taking a batch allocates nothing.
  std::deque<std::function<void()>> running_;
  bool updating_ = false;
  std::thread::id owner_;
  bool woken_ = false;
};

}  // namespace rt::net
