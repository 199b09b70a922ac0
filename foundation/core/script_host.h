#pragma once
// The calls the foundation makes into the script host. The host lives above this folder: it
// implements this interface and installs the finder at start-up, so the foundation reaches it
// without including it.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/engine/variant.h"
#include "runtime/lua/lua_ref.h"

namespace rt::lua {
class LuaState;
}

class ScriptHost {
 public:
  // The live host, or null (before it exists, after it is destroyed, or with no host linked in).
  static ScriptHost* Current() { return finder_ ? finder_() : nullptr; }
  // Installed once by the host's own code; not reset between tests (like the engine's hooks).
  static void InstallFinder(ScriptHost* (*finder)()) { finder_ = finder; }

  virtual void EventsFire0(const std::string& ns, const std::string& event_name) = 0;
  virtual void EventsFireN(const std::string& ns, const std::string& event_name,
                           const std::vector<rt::Variant>& params) = 0;
  virtual void CallNONE_BATTLE_HEART_BEAT(float interval) = 0;
  virtual void CallGlobalEvent(std::string_view ns, std::string_view name, std::span<const rt::Variant> values) = 0;
  void CallGlobalEvent(std::string_view ns, std::string_view name, const std::vector<rt::Variant>& values = {}) {
    CallGlobalEvent(ns, name, std::span<const rt::Variant>(values));
  }
  virtual rt::lua::LuaTable GetTable(const std::string& name, bool _new = false) = 0;
  virtual void CheckStack() = 0;
  // The host's script state, or null once it is gone.
  virtual rt::lua::LuaState* ScriptState() const = 0;

 protected:
  ~ScriptHost() = default;

 private:
  static inline ScriptHost* (*finder_)() = nullptr;
};
