#include "combat/effects/screen_shocker.h"

#include <memory>

#include "runtime/engine/statics.h"

namespace {
std::unique_ptr<ScreenShocker>& Instance() {
  static std::unique_ptr<ScreenShocker> p;
  return p;
}
RT_STATIC_RESET(ScreenShocker, { Instance().reset(); });
}  // namespace

ScreenShocker& ScreenShocker::ins() {
  auto& p = Instance();
  if (!p) p = std::make_unique<ScreenShocker>();
  return *p;
}
