#pragma once
// The script host: the single door between the host and the scripts. It calls script functions
// by global name (the frequent ones looked up once and kept), makes script objects for panels and
// widgets from the scripts' prototype tables, forwards host events into the scripts' "Events"
// table or their "CALL_GLOBAL_EVENT", and forwards script events onto the host's event bus.
//
// It lives on a start-up object that survives scene loads; a second host destroys its own object
// at creation. The state opens at creation; at start the bound classes are registered and the
// scripts run ("Main.lua", then "Main").
//
// Calls into the scripts are protected (a script error is logged) unless said otherwise.
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/core/script_host.h"
#include "runtime/engine/variant.h"
#include "runtime/lua/lua_ref.h"
#include "ui/lua/lua_client.h"

class LuaMgr : public LuaClient, public ScriptHost {
 public:
  // Absent before the host exists and after it is destroyed.
  static LuaMgr* ins() { return ins_.get(); }

  // `Base::Events::FireLua` inside a catch-all that logs, when the host exists.
  static void TryFireLua(const std::string& ns, const std::string& name, const std::vector<rt::Variant>& params);
  // Eval, when the host exists.
  static void TryEvalLuaScript(const std::string& lua);

  // Runs the text as the chunk "LuaState"; an error is logged and goes no further.
  void Eval(const std::string& lua);

  // ---- calls into the scripts ----
  // "ON_RPC_RESPONSE_JSON_JSON"(id, json).
  void CallRpcResponse(int id, const std::string& json);
  // "ON_RPC_RESPONSE_JSON_PB"(id [, bytes as a byte string]); null bytes: the id alone.
  void CallRpcResponsePB(int id);
  void CallRpcResponsePB(int id, const std::vector<uint8_t>* pb);
  // "__CALL_LUA_RPC__JSON" / "__CALL_LUA_RPC__PB"(id, service, method, body).
  void CallRpcRequestJSON(int id, const std::string& service, const std::string& method, const std::string& json);
  void CallRpcRequestPB(int id, const std::string& service, const std::string& method, const std::vector<uint8_t>& pb);
  // "GET_PLAYER_WEARING_SKIN"(uuid, isTempSkin).
  void CallGetPlayerWearingSkin(const std::string& uuid, bool isTempSkin);
  // "NONE_BATTLE_HEART_BEAT"(interval).
  void CallNONE_BATTLE_HEART_BEAT(float interval) override;
  // "CALL_GLOBAL_EVENT"(ns, name, values...) with at most seven values (more are dropped);
  // nothing when the state is gone or the scripts define none.
  void CallGlobalEvent(std::string_view ns, std::string_view name, std::span<const rt::Variant> values) override;
  void CallGlobalEvent(std::string_view ns, std::string_view name, const std::vector<rt::Variant>& values = {}) {
    CallGlobalEvent(ns, name, std::span<const rt::Variant>(values));
  }

  // The global function `name`, looked up for this call only, with the values as its arguments;
  // nothing when the state is gone or there is none (the miss is logged).
  void CallGlobalFunction(const std::string& name, const std::vector<rt::Variant>& values = {});
  // The same without arguments; a missing function throws std::runtime_error to the caller.
  void CallGlobalFunctionMust(const std::string& name);
  // Fixed forms with 0 to 3 text arguments, for callers that find the operation by name.
  void CallGlobalFunctionForReflectionP1(const std::string& name);
  void CallGlobalFunctionForReflectionP2(const std::string& name, const std::string& p1);
  void CallGlobalFunctionForReflectionP3(const std::string& name, const std::string& p1, const std::string& p2);
  void CallGlobalFunctionForReflectionP4(const std::string& name, const std::string& p1, const std::string& p2,
                                         const std::string& p3);

  // "Events".fire(ns, event_name[, values...]), called as a plain function of the table's field.
  // Nothing (and no log) when a name is empty or "Events".fire was not there at start. A script
  // error is not caught: it reaches the caller as rt::lua::LuaError.
  void EventsFire0(const std::string& ns, const std::string& event_name) override;
  void EventsFireN(const std::string& ns, const std::string& event_name,
                   const std::vector<rt::Variant>& params) override;
  // The same with one text as the only value, handed to the scripts without a Variant.
  void EventsFireText(std::string_view ns, std::string_view event_name, std::string_view text);

  // ---- script objects and tables ----
  // The global table at the dotted path; with `_new` a new object made from it (CallTableNew).
  // Missing: the error "LuaMgr table you want to get is null " + name and an invalid reference.
  rt::lua::LuaTable GetTable(const std::string& name, bool _new = false) override;
  // prototype.new(prototype), first result; invalid when there is no "new" function or it gives
  // no table.
  rt::lua::LuaTable CallTableNew(const rt::lua::LuaTable& prototype);
  // New objects from "_PANEL_LIST"[name] / "_COMPONENT_LIST"[name] (errors logged when missing).
  rt::lua::LuaTable NewUIPanelTable(const std::string& name);
  rt::lua::LuaTable NewUIComponenTable(const std::string& name);
  // A new reference to the global function (held by the caller); the miss is logged.
  rt::lua::LuaFunction GetGlobalFunction(const std::string& name);
  // Logs and clears values left on the state's stack.
  void CheckStack() override;
  rt::lua::LuaState* ScriptState() const override { return state(); }

  // obj[name](obj) with the script's own lookup (its metatables take part); true when `name`
  // named a function of the object (also when the function then failed: the error is logged).
  bool CallObjectFunction(const rt::lua::LuaTable& obj, const std::string& name);
  // obj[name] with the script's own lookup, when it is a function.
  rt::lua::LuaFunction GetObjectFunction(const rt::lua::LuaTable& obj, const std::string& name);

  // ---- script events onto the host's event bus ----
  void EventsFireCS0(const std::string& ns, const std::string& event_name, bool require_receiver);
  void EventsFireCSInt(const std::string& ns, const std::string& event_name, bool require_receiver, int param);
  void EventsFireCSFloat(const std::string& ns, const std::string& event_name, bool require_receiver, float param);
  void EventsFireCSString(const std::string& ns, const std::string& event_name, bool require_receiver,
                          const std::string& param);
  void EventsFireCSObject(const std::string& ns, const std::string& event_name, bool require_receiver,
                          const rt::Variant& param);
  // The array is handed on as one value.
  void EventsFireCSObjectArray(const std::string& ns, const std::string& event_name, bool require_receiver,
                               const rt::Variant& param);
  // Values converted to the receivers' parameter types (the bus's LuaFire).
  void EventsFireCS1(const std::string& ns, const std::string& event_name, bool require_receiver,
                     const rt::Variant& _param);
  void EventsFireCS(const std::string& ns, const std::string& event_name, bool require_receiver,
                    const std::vector<rt::Variant>& _params);

  // Takes "Events" and its "fire" (done at start).
  void BindEvents();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  // The cached function, taken again when it is not valid (a miss is logged).
  rt::lua::LuaFunction& Cached(rt::lua::LuaFunction& slot, const char* name);
  rt::lua::LuaTable NewFromList(rt::lua::LuaTable& list, const char* listName, const std::string& name,
                                const char* error);
  void MakeHelpers();

  static inline rt::Ref<LuaMgr> ins_;
  friend struct LuaMgrReset;

  rt::lua::LuaFunction _LUA_MGR_UPDATE_;
  rt::lua::LuaTable _Events;
  rt::lua::LuaFunction _Events_fire_;
  rt::lua::LuaFunction __CALL_LUA_RPC__JSON;
  rt::lua::LuaFunction __CALL_LUA_RPC__PB;
  rt::lua::LuaFunction ON_RPC_RESPONSE_JSON_JSON;
  rt::lua::LuaFunction ON_RPC_RESPONSE_JSON_PB;
  rt::lua::LuaFunction GET_PLAYER_WEARING_SKIN;
  rt::lua::LuaFunction CALL_GLOBAL_EVENT;
  rt::lua::LuaFunction NONE_BATTLE_HEART_BEAT;
  rt::lua::LuaTable _PANEL_LIST;
  rt::lua::LuaTable _COMPONENT_LIST;

  // Host-side helpers compiled into the state: lookups that let the scripts' metatables take part.
  rt::lua::LuaFunction newFromPrototype_, callObjectFunction_, objectFunction_;
};
