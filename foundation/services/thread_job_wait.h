#pragma once
// Wait objects for per-frame routines: a job on a thread of its own, or a callback polled each
// frame. A routine waits with `co_await wait;` (wait held as a shared pointer): it goes on at the
// first poll at which Loop() is false.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "runtime/engine/coroutine.h"

namespace Engine::Base::Async {

using VoidFuncVoid = std::function<void()>;
using BoolFuncVoid = std::function<bool()>;

// Does not wait at all.
class UserTypeWait {
 public:
  virtual ~UserTypeWait() = default;
  // The enumerator's advance: true keeps the routine waiting.
  bool MoveNext() { return Loop(); }
  // Nothing to rewind: the condition is read afresh at every advance.
  void Reset() {}
  virtual bool Loop() { return false; }
};

// Runs a job on its own thread. A job that throws is logged and marked done and failed, so its
// waiter still goes on. Destroying the wait raises stopRequested() for the job and joins it.
class WaitForThreadJob : public UserTypeWait {
 public:
  explicit WaitForThreadJob(VoidFuncVoid job);
  ~WaitForThreadJob() override;
  WaitForThreadJob(const WaitForThreadJob&) = delete;
  WaitForThreadJob& operator=(const WaitForThreadJob&) = delete;

  bool Loop() override { return !isDone.load(std::memory_order_acquire); }
  bool done() const { return isDone.load(std::memory_order_acquire); }
  bool failed() const { return failed_.load(std::memory_order_acquire); }
  // A job that runs long may look at this and end early.
  bool stopRequested() const { return stop_.load(std::memory_order_acquire); }
  // Blocks until the job thread has ended.
  void Join();

 private:
  std::atomic<bool> isDone{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> stop_{false};
  std::mutex locker;
  std::thread thread;
  std::mutex joinMutex_;
};

// Waits while the callback returns true (not at all without one).
class WaitForLambada : public UserTypeWait {
 public:
  explicit WaitForLambada(BoolFuncVoid c) : cb(std::move(c)) {}
  bool Loop() override { return cb ? cb() : false; }
  BoolFuncVoid cb;
};

// `co_await std::shared_ptr<SomeWait>` inside an rt::Routine.
template <class W, class = std::enable_if_t<std::is_base_of_v<UserTypeWait, W>>>
rt::WaitUntil operator co_await(std::shared_ptr<W> wait) {
  return rt::WaitUntil([wait = std::move(wait)] { return !wait || !wait->MoveNext(); });
}

}  // namespace Engine::Base::Async
