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

class SpinLockGuard {
 public:
  explicit SpinLockGuard(SpinLock& l) : locker(l) { locker.Lock(); }
  ~SpinLockGuard() { locker.Release(); }
  SpinLockGuard(const SpinLockGuard&) = delete;
  SpinLockGuard& operator=(const SpinLockGuard&) = delete;

 private:
  SpinLock& locker;
};

// A small stable id for the calling thread (never -1).
int CurrentThreadId();
