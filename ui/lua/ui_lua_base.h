#pragma once
// Base of the script-bound panels and widgets. (This holds the timer forwarding the foundation
// serves; the script binding of panels completes it.)
#include <memory>

#include "foundation/core/callbacks.h"
#include "runtime/engine/component.h"
#include "runtime/lua/lua_ref.h"

class Timers;

class UILuaBase : public rt::MonoBehaviour {
 public:
  // The panel's script object; the timers tick only while it is held.
  rt::lua::LuaTable luaObject;

  // Forward to a private timer table made on first use, named after this object.
  int64_t SetTimeout(float delay, VoidFuncVoid cb, int repeatCount = 1);
  int64_t SetTimeoutSteady(float delay, VoidFuncVoid cb, int repeatCount = 1);
  // Nothing without a table.
  void CancleTimer(int64_t id);
  // Forgets the table.
  void ClearTimer();
  const std::shared_ptr<Timers>& timers() const { return timers_; }

 private:
  Timers& EnsureTimers();
  std::shared_ptr<Timers> timers_;
};
