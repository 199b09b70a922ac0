#pragma once
// A first-in first-out queue over one growing ring of slots. Unlike std::deque, which takes a new
// block every few dozen pushes as its contents move along, a ring that has reached its largest size
// never allocates again.
#include <cstddef>
#include <utility>
#include <vector>

template <class T>
class RingQueue {
 public:
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  T& front() { return slots_[head_]; }
  void push_back(T v) {
    if (count_ == slots_.size()) Grow();
    slots_[(head_ + count_) % slots_.size()] = std::move(v);
    ++count_;
  }
  void pop_front() {
    slots_[head_] = T();
    head_ = (head_ + 1) % slots_.size();
    --count_;
  }
  // Empties the queue; the ring keeps its size.
  void clear() {
    for (T& slot : slots_) slot = T();
    head_ = count_ = 0;
  }
  // Grows the ring to at least `n` slots now, so that up to `n` waiting entries take no room later.
  void reserve(size_t n) {
    while (slots_.size() < n) Grow();
  }
  size_t capacity() const { return slots_.size(); }

 private:
  void Grow() {
    std::vector<T> bigger(slots_.empty() ? 8 : slots_.size() * 2);
    for (size_t i = 0; i < count_; ++i) bigger[i] = std::move(slots_[(head_ + i) % slots_.size()]);
    slots_ = std::move(bigger);
    head_ = 0;
  }
  std::vector<T> slots_;
  size_t head_ = 0, count_ = 0;
};
