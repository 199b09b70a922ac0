#pragma once
// An event with several listeners (class-wide events, and components' events that others
// subscribe to): a list of handlers that is replaced as a whole on every change, under a lock,
// so that concurrent subscriptions never lose one another. Raising it calls the handlers of the
// list as it was when the raise began (the lock is not held while they run), so a handler may
// subscribe or unsubscribe.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

template <class... Args>
class StaticEvent {
 public:
  using Handler = std::function<void(Args...)>;
  // Names one subscription; 0 is never given out.
  using Token = uint64_t;

  Token Add(Handler handler) {
    if (!handler) return 0;
    const Token token = next_token_.fetch_add(1, std::memory_order_relaxed);
    Update([&](List& list) { list.emplace_back(token, handler); });
    return token;
  }

  void Remove(Token token) {
    if (token == 0) return;
    Update([&](List& list) { std::erase_if(list, [&](const Entry& e) { return e.first == token; }); });
  }

  void Invoke(Args... args) const {
    const auto list = Snapshot();
    if (!list) return;
    for (const auto& entry : *list) entry.second(args...);
  }

  bool HasSubscribers() const {
    const auto list = Snapshot();
    return list && !list->empty();
  }

  // The old handlers are destroyed outside the lock: their captures may touch this event.
  void Clear() {
    std::shared_ptr<const List> old;
    std::lock_guard lock(mutex_);
    old.swap(list_);
  }

 private:
  using Entry = std::pair<Token, Handler>;
  using List = std::vector<Entry>;

  std::shared_ptr<const List> Snapshot() const {
    std::lock_guard lock(mutex_);
    return list_;
  }

  template <class Edit>
  void Update(Edit edit) {
    std::shared_ptr<const List> old;
    std::lock_guard lock(mutex_);
    auto next = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
    edit(*next);
    old = std::exchange(list_, std::move(next));
  }  // `old` dies after the lock is released (declared before it)

  mutable std::mutex mutex_;
  std::shared_ptr<const List> list_;
  std::atomic<Token> next_token_{1};
};
