#pragma once
// A thread that runs one session framework for the local peers: their listeners, handlers and
// timers all live on it. Work from other threads goes through Run (waits) or Post.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/netfw/framework.h"

namespace peers {

class PeerHost {
 public:
  // `clock` null: the system clock (the peers' own time; a test may give a manual one).
  explicit PeerHost(rt::Clock* clock = nullptr);
  PeerHost(const PeerHost&) = delete;
  PeerHost& operator=(const PeerHost&) = delete;
  ~PeerHost();

  // Runs `fn` on the peer thread and returns its result (waits at most `timeout`; throws
  // std::runtime_error when it does not finish in time).
  template <class F>
  auto Run(F fn, std::chrono::milliseconds timeout = std::chrono::seconds(10))
      -> decltype(fn(std::declval<rt::net::Framework&>()));
  void Post(std::function<void(rt::net::Framework&)> fn);
  // Makes a T(framework, args...) on the peer thread; it lives there until the host stops.
  template <class T, class... A>
  T* Make(A... args) {
    return Run([this, args...](rt::net::Framework& fw) {
      auto p = std::make_shared<T>(fw, args...);
      owned_.push_back(p);
      return p.get();
    });
  }
  bool OnPeerThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  // Nudges the loop to look at timers now (after moving a manual clock).
  void Wake();

 private:
  std::thread thread_;
  std::mutex mutex_;
  rt::net::Framework* fw_ = nullptr;
  std::atomic<bool> stop_{false};
  // Peer thread only; released there before the framework.
  std::vector<std::shared_ptr<void>> owned_;
};

template <class F>
auto PeerHost::Run(F fn, std::chrono::milliseconds timeout) -> decltype(fn(std::declval<rt::net::Framework&>())) {
  using R = decltype(fn(std::declval<rt::net::Framework&>()));
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  Post([promise, fn = std::move(fn)](rt::net::Framework& fw) mutable {
    try {
      if constexpr (std::is_void_v<R>) {
        fn(fw);
        promise->set_value();
      } else {
        promise->set_value(fn(fw));
      }
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  if (future.wait_for(timeout) != std::future_status::ready) throw std::runtime_error("peer thread did not answer");
  return future.get();
}

}  // namespace peers
