/*
 * Carries work from any thread to one. Producers append closures to a queue under a mutex, and the
 * owning thread swaps the whole queue out and runs it with the lock released, so running work may
 * post more or call Update again. A thread-local pointer records which context the calling thread
 * is attached to.
 */
#include "runtime/netfw/sync_context.h"

#include <exception>
#include <optional>

#include "runtime/engine/log.h"

namespace rt::net {

namespace {
thread_local SyncContext* t_current = nullptr;
}

SyncContext::SyncContext() : owner_(std::this_thread::get_id()) {}

SyncContext::~SyncContext() {
  if (t_current == this) t_current = nullptr;
}

void SyncContext::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  cv_.notify_one();
}

void SyncContext::Attach() {
  owner_ = std::this_thread::get_id();
  t_current = this;
}

SyncContext* SyncContext::Current() { return t_current; }

size_t SyncContext::Update() {
  // Work that updates the context again (a wait for an answer inside a completion) takes a batch
  // of its own.
  std::optional<std::deque<std::function<void()>>> nested;
  if (updating_) nested.emplace();
  std::deque<std::function<void()>>& batch = updating_ ? *nested : running_;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return 0;
    // The batch is empty here, as the loop below drains it each time, so the swap leaves the queue
    // empty.
    batch.swap(queue_);
  }
  const bool outer = !updating_;
  updating_ = true;
  size_t ran = 0;
  while (!batch.empty()) {
    auto work = std::move(batch.front());
    batch.pop_front();
    ++ran;
    // One failing item must not take the others with it.
    try {
      work();
    } catch (const std::exception& e) {
      Debug::LogError(std::string("netfw: posted work failed: ") + e.what());
    } catch (...) {
      Debug::LogError("netfw: posted work failed with a non-standard exception");
    }
  }
  // Only the outermost call clears the flag. If a nested one did, a second nested call would take
  // running_ while the outer loop still uses it.
  if (outer) updating_ = false;
  return ran;
}

bool SyncContext::WaitForWork(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, timeout, [&] { return !queue_.empty() || woken_; });
  // A Wake that came before the wait is remembered and ends it at once; clearing it here spends it
  // on one wait.
  woken_ = false;
  return !queue_.empty();
}

void SyncContext::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  cv_.notify_all();
}

size_t SyncContext::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace rt::net
