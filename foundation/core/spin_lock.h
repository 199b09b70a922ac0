#pragma once
// A busy-waiting lock with an owner check, for very short critical sections.
#include <atomic>

class SpinLock {
 public:
  // A thread that already owns the lock gets an error line and no second hold.
  void Lock();
  // Only the owner releases; anyone else gets an error line and nothing changes.
  void Release();
  int owner() const { return tid.load(std::memory_order_acquire); }

 private:
  std::atomic<int> flag{0};
  std::atomic<int> tid{-1};
};

// A small stable id for the calling thread (never -1).
int CurrentThreadId();

// Locks at construction and releases at destruction, but only a hold its own Lock took: a guard
// nested inside another on the same thread gets Lock's error line and leaves the outer hold alone.
class SpinLockGuard {
 public:
  explicit SpinLockGuard(SpinLock& l) : locker(l), held(l.owner() != CurrentThreadId()) { locker.Lock(); }
  ~SpinLockGuard() {
    if (held) locker.Release();
  }
  SpinLockGuard(const SpinLockGuard&) = delete;
  SpinLockGuard& operator=(const SpinLockGuard&) = delete;

 private:
  SpinLock& locker;
  bool held;  // this guard's Lock took the lock
};
