#pragma once
// Listeners removed by the token their adding returned (callables cannot be compared). A call
// works on a copy of the list, so a listener may remove itself or others; one removed during the
// call is not called afterwards. The list takes its room from the thread's object blocks: the
// components holding one are copied mid-fight (a weapon's beam), and their first listener then costs
// no heap call.
#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "runtime/engine/recycled_blocks.h"

template <class... Args>
class TokenListeners {
 public:
  using Listener = std::function<void(Args...)>;

  int Add(Listener call) {
    list_.push_back({++next_, std::move(call)});
    return next_;
  }
  void Remove(int token) {
    std::erase_if(list_, [token](const Entry& e) { return e.token == token; });
  }
  void Clear() { list_.clear(); }
  bool empty() const { return list_.empty(); }
  void Call(Args... args) const {
    const auto walk = [&](const Entry* now, size_t n) {
      for (size_t i = 0; i < n; ++i) {
        const Entry& e = now[i];
        const bool still = std::any_of(list_.begin(), list_.end(), [&](const Entry& x) { return x.token == e.token; });
        if (still && e.call) e.call(args...);
      }
    };
    // The copy sits in place for the usual few listeners: a call allocates no list.
    if (const size_t n = list_.size(); n <= kInPlace) {
      std::array<Entry, kInPlace> now;
      std::copy(list_.begin(), list_.end(), now.begin());
      walk(now.data(), n);
      return;
    }
    const List now = list_;
    walk(now.data(), now.size());
  }

 private:
  static constexpr size_t kInPlace = 4;
  struct Entry {
    int token = 0;
    Listener call;
  };
  using List = std::vector<Entry, rt::detail::ObjectBlockAllocator<Entry>>;
  List list_;
  int next_ = 0;
};
