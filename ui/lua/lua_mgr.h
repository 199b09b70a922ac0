#pragma once
// The script host component: owns the main script state and is the entry point between the client
// and the scripts. (This holds what the foundation calls; the host's start-up completes it.)
#include <memory>
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/variant.h"
#include "runtime/lua/lua_ref.h"

namespace rt::lua {
class LuaState;
}

class LuaMgr : public rt::MonoBehaviour {
 public:
  LuaMgr();
  ~LuaMgr() override;

  // Absent before the host exists and after it is destroyed.
  static LuaMgr* ins() { return ins_.get(); }
  rt::lua::LuaState* state() const { return state_.get(); }

  // Looks up the scripts' `Events.fire` (done once at start; again here for hosts started early).
  void BindEvents();
  // `Events.fire(ns, event_name)`; nothing when a name is empty or the function is unavailable.
  // A script error is not caught: it reaches the caller as rt::lua::LuaError.
  void EventsFire0(const std::string& ns, const std::string& event_name);
  // The same with the values spread as further arguments.
  void EventsFireN(const std::string& ns, const std::string& event_name, const std::vector<rt::Variant>& values);
  // `FireLua` of the bus inside a catch-all that logs, when the host exists.
  static void TryFireLua(const std::string& ns, const std::string& name, const std::vector<rt::Variant>& values);

  // The scripts' entry points into the bus.
  void EventsFireCS0(const std::string& ns, const std::string& event_name, bool require_receiver);
  void EventsFireCSInt(const std::string& ns, const std::string& event_name, bool require_receiver, int param);
  void EventsFireCSFloat(const std::string& ns, const std::string& event_name, bool require_receiver, float param);
  void EventsFireCSString(const std::string& ns, const std::string& event_name, bool require_receiver,
                          const std::string& param);
  void EventsFireCSObject(const std::string& ns, const std::string& event_name, bool require_receiver,
                          const rt::Variant& param);
  void EventsFireCSObjectArray(const std::string& ns, const std::string& event_name, bool require_receiver,
                               const rt::Variant& param);
  void EventsFireCS1(const std::string& ns, const std::string& event_name, bool require_receiver,
                     const rt::Variant& _param);
  void EventsFireCS(const std::string& ns, const std::string& event_name, bool require_receiver,
                    const std::vector<rt::Variant>& _params);

  // The scripts' "CALL_GLOBAL_EVENT"(group, name, values...) with up to seven values (more are
  // dropped); nothing when the scripts define none. Protected: an error is logged.
  void CallGlobalEvent(const std::string& group, const std::string& name, const std::vector<rt::Variant>& values = {});

  // Calls the scripts' "NONE_BATTLE_HEART_BEAT"(interval), looked up on first use (and again once
  // the cached one is gone); nothing when the scripts define none.
  void CallNONE_BATTLE_HEART_BEAT(float interval);

  // The script global table of that dotted name. When absent: with `_new` a new empty table is
  // put there, otherwise the error "LuaMgr table you want to get is null " + name and an invalid
  // reference.
  rt::lua::LuaTable GetTable(const std::string& name, bool _new = false);
  // Asks the script state to check (and clear) its stack.
  void CheckStack();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<LuaMgr> ins_;
  std::unique_ptr<rt::lua::LuaState> state_;
  rt::lua::LuaFunction eventsFire_;
  rt::lua::LuaFunction heartbeat_;
};
