#pragma once
// Listener lists of widgets. Persistent listeners come from templates and stay; run-time ones are
// added and removed by code. Invoke calls a snapshot, so listeners may add or remove listeners,
// or destroy the widget; the snapshot lives in per-thread buffers (one per nesting depth) that
// keep their room, so a steady stream of events allocates nothing.
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace rt {

template <class... Args>
class UIEvent {
 public:
  using Fn = std::function<void(Args...)>;
  UIEvent() = default;
  // A copy has listeners of its own (copies of the functions, not shared ones).
  UIEvent(const UIEvent& o) : next_(o.next_) { CopyFrom(o); }
  UIEvent& operator=(const UIEvent& o) {
    if (this != &o) {
      next_ = o.next_;
      CopyFrom(o);
    }
    return *this;
  }
  UIEvent(UIEvent&&) noexcept = default;
  UIEvent& operator=(UIEvent&&) noexcept = default;
  // Returns a token for RemoveListener.
  int AddListener(Fn fn) {
    listeners_.push_back({++next_, std::make_shared<Fn>(std::move(fn))});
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
  void AddPersistentListener(Fn fn) { persistent_.push_back(std::make_shared<Fn>(std::move(fn))); }
  int GetPersistentEventCount() const { return int(persistent_.size()); }
  int listenerCount() const { return int(listeners_.size()); }

  void Invoke(Args... args) const {
    Snapshot snap;
    std::vector<std::shared_ptr<Fn>>& calls = snap.calls;
    for (const auto& f : persistent_) calls.push_back(f);
    for (const auto& [token, f] : listeners_) calls.push_back(f);
    // By index: the buffer stays put while a listener raises events of its own.
    for (size_t i = 0; i < calls.size(); ++i) (*calls[i])(args...);
  }

 private:
  void CopyFrom(const UIEvent& o) {
    persistent_.clear();
    listeners_.clear();
    for (const auto& f : o.persistent_) persistent_.push_back(std::make_shared<Fn>(*f));
    for (const auto& [token, f] : o.listeners_) listeners_.push_back({token, std::make_shared<Fn>(*f)});
  }
  // The buffer of this nesting depth, emptied again on the way out (also when a listener throws).
  struct Snapshot {
    static std::deque<std::vector<std::shared_ptr<Fn>>>& Buffers() {
      thread_local std::deque<std::vector<std::shared_ptr<Fn>>> buffers;
      return buffers;
    }
    static size_t& Depth() {
      thread_local size_t depth = 0;
      return depth;
    }
    Snapshot() : calls(Take()) {}
    ~Snapshot() {
      calls.clear();
      --Depth();
    }
    static std::vector<std::shared_ptr<Fn>>& Take() {
      auto& buffers = Buffers();
      if (Depth() == buffers.size()) buffers.emplace_back();  // a deque keeps the outer ones in place
      return buffers[Depth()++];
    }
    std::vector<std::shared_ptr<Fn>>& calls;
  };
  std::vector<std::shared_ptr<Fn>> persistent_;
  std::vector<std::pair<int, std::shared_ptr<Fn>>> listeners_;
  int next_ = 0;
};

}  // namespace rt
