#include "runtime/netfw/framework.h"

#include <algorithm>

#include "runtime/engine/clock.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/statics.h"

namespace rt::net {

namespace {
std::unique_ptr<Framework> g_installed;
int g_hook = 0;
}  // namespace

// Before the system's statics: the destroy hooks of open sessions still see a consistent state,
// and whatever they change is reset after them.
RT_STATIC_RESET_ORDERED(netfw_framework, 100, { Framework::Uninstall(); });

Framework::Framework(Clock* clock, NetworkOptions options)
    : timer_(clock), network_(std::make_unique<Network>(context_, opcodes_, options)) {
  context_.Attach();
}

Framework::~Framework() {
  // Sessions end first (their hooks may use the timer and the context).
  bundleDownloader_.reset();
  network_.reset();
  context_.Update();
}

void Framework::Update() {
  context_.Update();
  timer_.Update();
}

BundleDownloader& Framework::AddBundleDownloader(BundleDownloader::Options options) {
  bundleDownloader_.reset();
  bundleDownloader_ = std::make_unique<BundleDownloader>(std::move(options));
  return *bundleDownloader_;
}

bool Framework::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Update();
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // A pending timer on the real clock bounds the sleep; a manual clock only moves when told.
    const int64_t next = timer_.NextDeadline();
    if (next >= 0 && !timer_.clock().IsManual()) {
      const int64_t left = next - timer_.clock().NowTicks();
      wait = std::min(wait, std::chrono::milliseconds(std::max<int64_t>(0, left / (kTicksPerSecond / 1000)) + 1));
    }
    // `done` may watch other threads: look again at least every few milliseconds.
    context_.WaitForWork(std::clamp(wait, std::chrono::milliseconds(1), std::chrono::milliseconds(5)));
  }
}

Framework& Framework::Install(NetworkOptions options) {
  if (!g_installed) {
    g_installed = std::make_unique<Framework>(nullptr, options);
    if (g_hook == 0)
      g_hook = Engine::AddHook(Engine::Phase::FrameStart, [] {
        if (g_installed) g_installed->Update();
      });
  }
  return *g_installed;
}

Framework* Framework::Current() { return g_installed.get(); }

void Framework::Uninstall() { g_installed.reset(); }

Task<void> WaitAsync(int64_t ms) {
  Framework* f = Framework::Current();
  if (!f) throw std::logic_error("WaitAsync without an installed framework");
  return f->timer().WaitAsync(ms);
}

}  // namespace rt::net
