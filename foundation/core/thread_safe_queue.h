#pragma once
// First-in-first-out queues whose every operation takes the queue's lock.
#include <deque>
#include <memory>
#include <mutex>

template <class T = std::shared_ptr<void>>
class ThreadSafeQueue {
 public:
  void Enqueue(T item) {
    std::lock_guard<std::mutex> lock(locker);
    _queue.push_back(std::move(item));
  }
  // The oldest item, or T{} (null) when empty.
  T Dequeue() {
    std::lock_guard<std::mutex> lock(locker);
    if (_queue.empty()) return T{};
    T item = std::move(_queue.front());
    _queue.pop_front();
    return item;
  }
  int Count() const {
    std::lock_guard<std::mutex> lock(locker);
    return int(_queue.size());
  }
  bool Empty() const {
    std::lock_guard<std::mutex> lock(locker);
    return _queue.empty();
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(locker);
    _queue.clear();
  }

 private:
  std::deque<T> _queue;
  mutable std::mutex locker;
};
