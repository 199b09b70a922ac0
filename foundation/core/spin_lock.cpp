#include "foundation/core/spin_lock.h"

#include <thread>

#include "runtime/engine/log.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

int CurrentThreadId() {
  static std::atomic<int> next{1};
  thread_local int id = next.fetch_add(1);
  return id;
}

void SpinLock::Lock() {
  int me = CurrentThreadId();
  if (tid.load(std::memory_order_acquire) == me) {
    rt::Debug::LogError(fmt::format("SpinLock Warning This Thread has own this lock tid={}", me));
    return;
  }
  int expected = 0;
  for (int spins = 0; !flag.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
       ++spins) {
    expected = 0;
    // A pause keeps the spinning core from starving its sibling hyper-thread; past a short spin the
    // holder has most likely been descheduled, so give it the core instead of burning the slice.
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
    if (spins >= 64) std::this_thread::yield();
  }
  tid.store(me, std::memory_order_release);
}

void SpinLock::Release() {
  int me = CurrentThreadId();
  int owner = tid.load(std::memory_order_acquire);
  if (owner != me) {
    rt::Debug::LogError(fmt::format("SpinLock Warning This Thread has not own this lock tid={}", owner));
    return;
  }
  tid.store(-1, std::memory_order_release);
  flag.store(0, std::memory_order_release);
}
