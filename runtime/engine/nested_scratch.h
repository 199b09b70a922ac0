#pragma once
// Lists kept between calls, one per nesting level, for code that walks a copy of a list and may be
// entered again from inside the walk (a destroy callback destroying more, an update updating again):
// the copies keep their room, so steady frames do not allocate.
#include <cstddef>
#include <deque>
#include <vector>

namespace rt {

template <class T>
class NestedScratch {
 public:
  // The list of this nesting level, empty; handed back (emptied, room kept) when the lease ends.
  class Lease {
   public:
    explicit Lease(NestedScratch& s) : owner_(s), list_(s.Enter()) {}
    ~Lease() {
      list_.clear();
      --owner_.depth_;
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    std::vector<T>& operator*() { return list_; }
    std::vector<T>* operator->() { return &list_; }

   private:
    NestedScratch& owner_;
    std::vector<T>& list_;
  };

  // The first levels start with room, taken where the list is first made: their first nested use
  // (a destroy inside a destroy, mid-fight) then costs no heap call.
  static constexpr size_t kPrimedLevels = 4;
  static constexpr size_t kPrimedRoom = 64;
  explicit NestedScratch(size_t room = kPrimedRoom) {
    for (size_t i = 0; i < kPrimedLevels; ++i) lists_.emplace_back().reserve(room);
  }

  Lease Take() { return Lease(*this); }

 private:
  std::vector<T>& Enter() {
    // A deque keeps the outer levels' lists where they are when a deeper level is added.
    if (lists_.size() <= depth_) lists_.emplace_back();
    std::vector<T>& l = lists_[depth_++];
    l.clear();
    return l;
  }
  std::deque<std::vector<T>> lists_;
  size_t depth_ = 0;
};

}  // namespace rt
