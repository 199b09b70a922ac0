#pragma once
// An event with several listeners (class-wide events, and components' events that others
// subscribe to): a list of handlers that is replaced as a whole on every change, by a
// compare-and-swap loop, so that concurrent subscriptions never lose one another. Raising it
// calls the handlers of the list as it was when the raise began, so a handler may unsubscribe.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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
    const auto list = list_.load();
    if (!list) return;
    for (const auto& entry : *list) entry.second(args...);
  }

  bool HasSubscribers() const {
    const auto list = list_.load();
    return list && !list->empty();
  }

  void Clear() { list_.store(nullptr); }

 private:
  using Entry = std::pair<Token, Handler>;
  using List = std::vector<Entry>;

  template <class Edit>
  void Update(Edit edit) {
    auto current = list_.load();
    for (;;) {
      auto next = current ? std::make_shared<List>(*current) : std::make_shared<List>();
      edit(*next);
      std::shared_ptr<const List> replacement = std::move(next);
      if (list_.compare_exchange_weak(current, replacement)) return;
    }
  }

  std::atomic<std::shared_ptr<const List>> list_;
  std::atomic<Token> next_token_{1};
};
