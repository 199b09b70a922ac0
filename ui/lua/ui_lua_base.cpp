#include "ui/lua/ui_lua_base.h"

#include "foundation/core/qx_object.h"
#include "foundation/core/timers.h"
#include "runtime/engine/game_object.h"

Timers& UILuaBase::EnsureTimers() {
  if (timers_) return *timers_;
  timers_ = Singleton<Timers>::Create();
  timers_->Name = gameObject()->name();
  auto* updater = gameObject()->GetComponent<MonoUpdaterOne>();
  if (!updater) updater = gameObject()->AddComponent<MonoUpdaterOne>();
  // Weak: a cleared table stops ticking instead of living on in the updater.
  std::weak_ptr<Timers> weak = timers_;
  rt::Ref<UILuaBase> self = this;
  if (updater)
    updater->SetCallback([weak, self] {
      auto t = weak.lock();
      if (t && self && self->luaObject.valid()) t->TickAll();
    });
  return *timers_;
}

int64_t UILuaBase::SetTimeout(float delay, VoidFuncVoid cb, int repeatCount) {
  return EnsureTimers().SetTimeout(delay, std::move(cb), repeatCount);
}

int64_t UILuaBase::SetTimeoutSteady(float delay, VoidFuncVoid cb, int repeatCount) {
  return EnsureTimers().SetTimeoutSteady(delay, std::move(cb), repeatCount);
}

void UILuaBase::CancleTimer(int64_t id) {
  if (timers_) timers_->CancleTimer(id);
}

void UILuaBase::ClearTimer() { timers_.reset(); }
