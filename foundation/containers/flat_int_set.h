#pragma once
// A small set of ints in one vector: emptying keeps the memory, so a set refilled every swing or
// frame stops allocating once it has seen its largest size. Linear search: for a few dozen ids.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

class FlatIntSet {
 public:
  // Whether it was added (false when already present), as the standard sets answer.
  std::pair<int, bool> insert(int v) {
    if (contains(v)) return {v, false};
    items_.push_back(v);
    return {v, true};
  }
  bool contains(int v) const { return std::find(items_.begin(), items_.end(), v) != items_.end(); }
  void clear() { items_.clear(); }
  void reserve(size_t n) { items_.reserve(n); }
  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }

 private:
  std::vector<int> items_;
};
