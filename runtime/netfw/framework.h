#pragma once
// The session framework as one object: the synchronisation context, the timer, the opcode
// registry and the network component. The client installs one on the game thread, and its
// Update runs at the start of every frame; the local peers run their own on their loop thread.
#include <chrono>
#include <functional>
#include <memory>

#include "runtime/netfw/bundle_downloader.h"
#include "runtime/netfw/network.h"
#include "runtime/netfw/opcode_registry.h"
#include "runtime/netfw/sync_context.h"
#include "runtime/netfw/timer.h"

namespace rt {
class Clock;
}

namespace rt::net {

class Framework {
 public:
  // `clock` null: the engine's injected clock. The calling thread becomes the context's thread.
  explicit Framework(Clock* clock = nullptr, NetworkOptions options = {});
  Framework(const Framework&) = delete;
  Framework& operator=(const Framework&) = delete;
  ~Framework();

  SyncContext& context() { return context_; }
  TimerService& timer() { return timer_; }
  OpcodeRegistry& opcodes() { return opcodes_; }
  Network& network() { return *network_; }
  MessageDispatcher& dispatcher() { return network_->dispatcher(); }
  // The bundle downloader of the root: adding again replaces the earlier one (stopping it).
  BundleDownloader& AddBundleDownloader(BundleDownloader::Options options);
  BundleDownloader* bundleDownloader() { return bundleDownloader_.get(); }

  // Runs posted completions, then due timers (and the completions those post, next time).
  void Update();
  // Updates until `done` holds or `timeout` of real time passes, sleeping on the context when
  // there is nothing to do (and checking `done` every few milliseconds). Returns done().
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  // The game's framework: made by Install on the game thread and updated at the start of each
  // frame. Installing again keeps the existing one. Tests reset it with the statics.
  static Framework& Install(NetworkOptions options = {});
  static Framework* Current();
  static void Uninstall();

 private:
  SyncContext context_;
  TimerService timer_;
  OpcodeRegistry opcodes_;
  std::unique_ptr<Network> network_;
  std::unique_ptr<BundleDownloader> bundleDownloader_;
};

// A wait on the installed framework's timer. Throws std::logic_error without one.
Task<void> WaitAsync(int64_t ms);

}  // namespace rt::net
