#pragma once
// A list of trivially copyable values (pointers, ids) that holds its first N in place and moves
// to the thread's object blocks only beyond them: per-object lists that are nearly always short (a
// game object's components) then cost no allocation of their own.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

#include "runtime/engine/recycled_blocks.h"

namespace rt {

template <class T, std::size_t N>
class InlineList {
  static_assert(std::is_trivially_copyable_v<T> && N > 0 && alignof(T) <= alignof(std::max_align_t));

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  InlineList() = default;
  InlineList(const InlineList&) = delete;
  InlineList& operator=(const InlineList&) = delete;
  ~InlineList() {
    if (data_ != inline_) detail::ThreadObjectBlocks().Give(data_, capacity_ * sizeof(T));
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& front() { return data_[0]; }
  T& back() { return data_[size_ - 1]; }

  void push_back(const T& v) {
    if (size_ == capacity_) Grow();
    data_[size_++] = v;
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }
  // Removes [first, last), keeping the order of the rest.
  T* erase(T* first, T* last) {
    T* tail = std::copy(last, end(), first);
    size_ = std::size_t(tail - data_);
    return first;
  }
  T* insert(T* at, const T& v) {
    const std::size_t i = std::size_t(at - data_);
    if (size_ == capacity_) Grow();
    std::copy_backward(data_ + i, data_ + size_, data_ + size_ + 1);
    data_[i] = v;
    ++size_;
    return data_ + i;
  }

 private:
  void Grow() {
    const std::size_t cap = capacity_ * 2;
    // Spilled lists take their room from the thread's object blocks: an object that needs one
    // more slot than usual (a pick-up's extra component) reuses what a destroyed one gave back.
    T* bigger = static_cast<T*>(detail::ThreadObjectBlocks().Take(cap * sizeof(T)));
    std::memcpy(static_cast<void*>(bigger), data_, size_ * sizeof(T));
    if (data_ != inline_) detail::ThreadObjectBlocks().Give(data_, capacity_ * sizeof(T));
    data_ = bigger;
    capacity_ = cap;
  }

  T inline_[N];
  T* data_ = inline_;
  std::size_t size_ = 0;
  std::size_t capacity_ = N;
};

}  // namespace rt
