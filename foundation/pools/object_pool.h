#pragma once
// Pools of plain objects, one per element type, for objects made and dropped often.
// Pooled objects are shared: the pool and its users hold std::shared_ptr, so "dropping" an object
// over the bound simply lets its last user release it.
#include <memory>

#include "foundation/containers/ring_queue.h"
#include "foundation/core/spin_lock.h"
#include "runtime/engine/statics.h"

namespace Base {

class IObjectRecycleable {
 public:
  virtual ~IObjectRecycleable() = default;
  // Each time the pool hands the object out.
  virtual void ctor() = 0;
  // Each time it is given back.
  virtual void dtor() = 0;
  virtual void SetHasAlloced(bool v) = 0;
  virtual bool HasAlloced() const = 0;
  virtual int MaxPoolNum() const = 0;
  virtual void Dispose() = 0;
};

template <class T>
class ObjectPool {
 public:
  static std::shared_ptr<T> Alloc() {
    std::shared_ptr<T> t;
    auto& q = Queue();
    if (!q.empty()) {
      t = std::move(q.front());
      q.pop_front();
    }
    if (!t) t = std::make_shared<T>();
    t->ctor();
    t->SetHasAlloced(true);
    return t;
  }

  // Gives an object back. The caller's reference is cleared unless the object went into the queue.
  static void Recycle(std::shared_ptr<T>& t) {
    if (!t || !t->HasAlloced()) {
      t.reset();
      return;
    }
    auto& q = Queue();
    size_t c = q.size();
    int m = t->MaxPoolNum();
    t->dtor();
    if (c <= size_t(m < 0 ? 0 : m)) {
      t->SetHasAlloced(false);
      q.push_back(t);
      return;
    }
    t.reset();  // over the bound: dropped
  }

  static int Reserve() { return int(Queue().size()); }

 private:
  static RingQueue<std::shared_ptr<T>>& Queue() {
    static RingQueue<std::shared_ptr<T>> q = [] {
      rt::Statics::Register("ObjectPool", [] { Queue().clear(); });
      return RingQueue<std::shared_ptr<T>>{};
    }();
    return q;
  }
};

// The lock of T's pool, shared by the thread-safe wrapper and the give-backs of the base below.
template <class T>
SpinLock& PoolLock() {
  static SpinLock lock;
  return lock;
}

// Runs `f` holding T's pool lock, or as it is when this thread holds it already (an object given
// back from inside a locked pool call, e.g. by another object's dtor).
template <class T, class F>
decltype(auto) WithPoolLock(F&& f) {
  if (PoolLock<T>().owner() == CurrentThreadId()) return f();
  SpinLockGuard g(PoolLock<T>());
  return f();
}

// Base of pooled types: a default bound of 127 and a give-back-once Dispose. The give-backs take
// T's pool lock, so objects of a pool used through ObjectPoolThreadSafe may be disposed from any
// thread.
template <class T>
class ObjectRecycleableBase : public IObjectRecycleable, public std::enable_shared_from_this<T> {
 public:
  // Pool hooks: a type with state to reset on hand-out or give-back overrides them; the base has none.
  void ctor() override {}
  void dtor() override {}
  void SetHasAlloced(bool v) override { hasAlloced_ = v; }
  bool HasAlloced() const override { return hasAlloced_; }
  int MaxPoolNum() const override { return 127; }
  void Dispose() override {
    WithPoolLock<T>([this] {
      if (has_dispose) return;
      has_dispose = true;
      std::shared_ptr<T> self = this->weak_from_this().lock();
      if (self) ObjectPool<T>::Recycle(self);
    });
  }

  static std::shared_ptr<T> Alloc() {
    return WithPoolLock<T>([] {
      auto t = ObjectPool<T>::Alloc();
      t->has_dispose = false;
      return t;
    });
  }
  // Gives t back once; the caller's variable is not changed.
  static void Recycle(const std::shared_ptr<T>& t) {
    if (!t) return;
    WithPoolLock<T>([&t] {
      if (t->has_dispose) return;
      t->has_dispose = true;
      std::shared_ptr<T> copy = t;
      ObjectPool<T>::Recycle(copy);
    });
  }

  bool has_dispose = false;

 private:
  bool hasAlloced_ = false;
};

// The same pool serialised by one spin lock per type. Every user of T must go through it or through
// the base's Alloc, Recycle and Dispose, which take the same lock.
template <class T>
class ObjectPoolThreadSafe {
 public:
  static std::shared_ptr<T> Alloc() {
    SpinLockGuard g(PoolLock<T>());
    return ObjectPool<T>::Alloc();
  }
  static void Recycle(std::shared_ptr<T>& t) {
    if (!t) return;
    SpinLockGuard g(PoolLock<T>());
    ObjectPool<T>::Recycle(t);
  }
  static int Reserve() {
    SpinLockGuard g(PoolLock<T>());
    return ObjectPool<T>::Reserve();
  }
};

}  // namespace Base
