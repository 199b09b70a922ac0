#pragma once
// Listener lists of widgets. Persistent listeners come from templates and stay; run-time ones are
// added and removed by code. Invoke calls a snapshot, so listeners may add or remove listeners.
#include <functional>
#include <utility>
#include <vector>

namespace rt {

template <class... Args>
class UIEvent {
 public:
  using Fn = std::function<void(Args...)>;
  // Returns a token for RemoveListener.
  int AddListener(Fn fn) {
    listeners_.push_back({++next_, std::move(fn)});
    return next_;
  }
  void RemoveListener(int token) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
      if (it->first == token) {
        listeners_.erase(it);
        return;
      }
  }
  // Removes the run-time listeners; persistent ones stay.
  void RemoveAllListeners() { listeners_.clear(); }
  void AddPersistentListener(Fn fn) { persistent_.push_back(std::move(fn)); }
  int GetPersistentEventCount() const { return int(persistent_.size()); }
  int listenerCount() const { return int(listeners_.size()); }

  void Invoke(Args... args) const {
    auto persistent = persistent_;
    auto listeners = listeners_;
    for (auto& f : persistent) f(args...);
    for (auto& [token, f] : listeners) f(args...);
  }

 private:
  std::vector<Fn> persistent_;
  std::vector<std::pair<int, Fn>> listeners_;
  int next_ = 0;
};

}  // namespace rt
