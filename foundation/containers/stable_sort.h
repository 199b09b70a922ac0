#pragma once
// A small in-place sort: greatest first by `cmp`. Equal elements may swap places; n x n comparisons.
#include <utility>
#include <vector>

class StableSort {
 public:
  template <class T, class Cmp>
  static void Sort(std::vector<T>& list, Cmp cmp) {
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j)
        if (cmp(list[i], list[j]) > 0) std::swap(list[i], list[j]);
  }
};
