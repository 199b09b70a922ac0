#pragma once
// Listeners removed by the token their adding returned (callables cannot be compared). A call
// works on a copy of the list, so a listener may remove itself or others; one removed during the
// call is not called afterwards.
#include <algorithm>
#include <functional>
#include <vector>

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
    const std::vector<Entry> now = list_;
    for (const Entry& e : now) {
      const bool still = std::any_of(list_.begin(), list_.end(), [&](const Entry& x) { return x.token == e.token; });
      if (still && e.call) e.call(args...);
    }
  }

 private:
  struct Entry {
    int token;
    Listener call;
  };
  std::vector<Entry> list_;
  int next_ = 0;
};
