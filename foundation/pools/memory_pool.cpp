#include "foundation/pools/memory_pool.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "runtime/engine/statics.h"

namespace Base {

namespace {

constexpr int kBand1Max = 512;
constexpr int kBand2Max = 2048;

// A first-in-first-out ring of arrays. Unlike a deque it keeps its storage once grown, so the
// steady give-and-take of message buffers allocates nothing.
class Queue {
 public:
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  MemoryPool::Bytes& front() { return slots_[head_]; }
  void pop_front() {
    slots_[head_] = {};
    head_ = (head_ + 1) % slots_.size();
    --count_;
  }
  void push_back(MemoryPool::Bytes b) {
    if (count_ == slots_.size()) Grow();
    slots_[(head_ + count_) % slots_.size()] = std::move(b);
    ++count_;
  }

 private:
  void Grow() {
    std::vector<MemoryPool::Bytes> grown(std::max<size_t>(8, slots_.size() * 2));
    for (size_t i = 0; i < count_; ++i) grown[i] = std::move(slots_[(head_ + i) % slots_.size()]);
    slots_ = std::move(grown);
    head_ = 0;
  }
  std::vector<MemoryPool::Bytes> slots_;
  size_t head_ = 0;
  size_t count_ = 0;
};
using Band = std::vector<Queue>;

std::mutex _lock;
std::unique_ptr<Band> _list1, _list2, _list3;

RT_STATIC_RESET(MemoryPool, {
  std::lock_guard<std::mutex> lock(_lock);
  _list1.reset();
  _list2.reset();
  _list3.reset();
});

// Holding _lock; size is in 1..MAX_SIZE.
Queue& GetQueue(int size) {
  auto band = [](std::unique_ptr<Band>& list, int classes) -> Band& {
    if (!list) list = std::make_unique<Band>(size_t(classes));
    return *list;
  };
  if (size <= kBand1Max) return band(_list1, 32)[size_t((size - 1) / 16)];
  if (size <= kBand2Max) return band(_list2, 24)[size_t((size - 1) / 64 - 8)];
  return band(_list3, 392)[size_t((size - 1) / 256 - 8)];
}

}  // namespace

int MemoryPool::ToAllocSize(int s) {
  const int step = s <= kBand1Max ? 16 : s <= kBand2Max ? 64 : 256;
  return (s + step - 1) / step * step;
}

MemoryPool::Bytes MemoryPool::Alloc(int size) {
  if (size <= 0 || size > FatalErrorSize) return {};
  if (size > MAX_SIZE) return Bytes(size_t(size));
  {
    std::lock_guard<std::mutex> lock(_lock);
    Queue& q = GetQueue(size);
    while (!q.empty()) {
      Bytes b = std::move(q.front());
      q.pop_front();
      if (b.size() >= size_t(size)) return b;  // shorter ones are dropped
    }
  }
  // Made outside the lock: zeroing a large array need not block the other threads.
  return Bytes(size_t(ToAllocSize(size)));
}

void MemoryPool::Recycle(Bytes& bytes) {
  if (bytes.empty()) return;
  if (bytes.size() > size_t(MAX_SIZE)) {
    Bytes().swap(bytes);
    return;
  }
  if (bytes.size() < 16) return;
  Bytes taken = std::move(bytes);
  Bytes().swap(bytes);
  {
    std::lock_guard<std::mutex> lock(_lock);
    Queue& q = GetQueue(int(taken.size()));
    if (q.size() < size_t(MaxQueueSize)) {
      q.push_back(std::move(taken));
      return;
    }
  }
  // Over the bound: freed here, outside the lock.
}

void MemoryPool::Prime(int upTo, int perClass) {
  upTo = std::min(upTo, kBand2Max);
  // Each class by its largest size, up to the class that serves `upTo`.
  for (int size = 16; upTo > 0; size += size < kBand1Max ? 16 : 64) {
    for (int wanted = perClass - QueueLength(size); wanted > 0; --wanted) {
      Bytes b(static_cast<size_t>(size));
      Recycle(b);
    }
    if (size >= upTo) break;
  }
}

void MemoryPool::Clear() {
  std::unique_ptr<Band> old;
  {
    std::lock_guard<std::mutex> lock(_lock);
    if (!_list3) return;
    old = std::move(_list3);
    _list3 = std::make_unique<Band>(size_t(392));
  }
}

int MemoryPool::QueueLength(int size) {
  if (size <= 0 || size > MAX_SIZE) return 0;
  std::lock_guard<std::mutex> lock(_lock);
  const std::unique_ptr<Band>& list = size <= kBand1Max ? _list1 : size <= kBand2Max ? _list2 : _list3;
  if (!list) return 0;
  return int(GetQueue(size).size());
}

}  // namespace Base
