/*
 * Hosts the script state and carries calls across the boundary in both directions. Awake claims
 * the single instance, opens the state and compiles three small helper functions; Start runs the
 * scripts and then picks up the globals they defined, so an earlier lookup would miss them. Calls
 * toward the scripts use function references kept after the first lookup, or a fresh lookup for
 * one call, while the EventsFireCS methods put script events on the event bus. The kept references
 * belong to the open state, so OnDestroy releases them before it tears the state down.
 */
#include "ui/lua/lua_mgr.h"

#include <initializer_list>
#include <stdexcept>

#include "foundation/config/dev_config.h"
#include "foundation/core/events.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/lua/lua_state.h"
#include "runtime/lua/lua_variant.h"
#include "runtime/physics/physics.h"

// A friend of LuaMgr, because the reset hook below has to clear the private static instance.
struct LuaMgrReset {
  static void Run() { LuaMgr::ins_.reset(); }
};
RT_STATIC_RESET(LuaMgr, { LuaMgrReset::Run(); });

// The foundation finds the host through its interface; installed before main runs.
[[maybe_unused]] const bool kScriptHostFinder =
    (ScriptHost::InstallFinder([]() -> ScriptHost* { return LuaMgr::ins(); }), true);

namespace {

namespace lua = rt::lua;

// fn(texts..., values...): protected (a script error is logged) unless `raising`.
bool CallWith(const lua::LuaFunction& fn, std::initializer_list<std::string_view> texts,
              std::span<const rt::Variant> values, size_t maxValues, bool raising) {
  // Returns false without touching the stack when there is no state or no function, so callers may
  // pass an empty reference.
  lua_State* L = fn.state();
  if (!L || !fn.valid()) return false;
  // Restores the stack height on every way out, including the throw below.
  lua::detail::StackGuard g(L);
  // Lua's calling order: the function first, then its arguments from left to right, texts ahead of
  // values.
  fn.Push(L);
  for (std::string_view t : texts) lua_pushlstring(L, t.data(), t.size());
  // Values past maxValues are dropped silently. With two texts, nine values and a limit of seven,
  // n is 7 and the protected call is told of 2 + 7 = 9 arguments.
  size_t n = values.size() < maxValues ? values.size() : maxValues;
  for (size_t i = 0; i < n; ++i) lua::detail::PushVariant(L, values[i]);
  std::string err;
  if (lua::detail::PCall(L, int(texts.size() + n), 0, &err)) return true;
  // Even a raising call runs protected first, so the Lua error is turned into a C++ exception here
  // instead of jumping across C++ frames.
  if (raising) throw lua::LuaError(err);
  lua::detail::LogScriptError(err);
  return false;
}

}  // namespace

// ---- lifecycle ----

void LuaMgr::Awake() {
  // A second host removes its own object and leaves before opening a state. Its OnDestroy makes
  // the same identity test, so the first host's instance and references stay untouched.
  if (ins_ && ins_.get() != this) {
    rt::Object::DestroyImmediate(gameObject());
    return;
  }
  rt::Object::KeepAcrossScenes(gameObject());
  ins_ = this;
  OpenState();
  // Needs the open state, since the helpers are compiled into it.
  MakeHelpers();
}

void LuaMgr::Start() {
  // A rejected host, or one whose state did not open, runs no scripts.
  if (ins_.get() != this || !state()) return;
  Init();
  if (!state()) return;  // torn down by the scripts' own start
  // Looked up after Init because the scripts define this global while they run. The reference is
  // kept, so a later reassignment of the global in the scripts is not seen by Update.
  _LUA_MGR_UPDATE_ = state()->GetFunction("_LUA_MGR_UPDATE_");
  BindEvents();
  rt::Physics::SetDefaultSolverIterations(DevConfig::PhysicsDefaultSolverIterations);
  rt::Physics::SetDefaultSolverVelocityIterations(DevConfig::PhysicsDefaultSolverVelocityIterations);
}

// Keeps the event table and its "fire" function so that events need no lookup by name. Calling it
// again rebinds both to what the scripts hold at that moment.
void LuaMgr::BindEvents() {
  if (!state()) return;
  _Events = state()->GetTable("Events");
  // Emptied first, so that a missing table or a "fire" that is not a function leaves no older
  // function behind; the EventsFire methods then do nothing.
  _Events_fire_ = {};
  if (!_Events.valid()) return;
  lua_State* L = state()->L();
  lua::detail::StackGuard g(L);
  _Events.Push(L);
  // The table is on top of the stack here and its "fire" field lands above it. FromStack takes a
  // reference to that value, which therefore outlives the guard's clean-up.
  lua_getfield(L, -1, "fire");
  if (lua_isfunction(L, -1)) _Events_fire_ = lua::LuaFunction(lua::LuaRef::FromStack(L, -1));
}

void LuaMgr::Update() {
  if (!state()) return;
  // Needs both the configuration switch and a script that defined the function; otherwise the
  // frame passes without a script call.
  if (DevConfig::EnableLuaMgr_LUA_MGR_UPDATE_ && _LUA_MGR_UPDATE_.valid()) _LUA_MGR_UPDATE_.Call(rt::Time::deltaTime());
  if (DevConfig::EnableLuaMgrUpdateGCCollect) state()->Collect();
}

void LuaMgr::OnApplicationPause(bool paused) {
  // Event calls into the scripts can throw LuaError, and nothing derived from std::exception may
  // leave this engine callback. It is dropped without a log, whereas TryFireLua logs it.
  try {
    Base::Events::ins()->FireLua("global", "OnApplicationPause", {rt::Variant(paused)});
  } catch (const std::exception&) {
  }
}

void LuaMgr::OnDestroy() {
  if (ins_.get() != this) return;  // a rejected second host
  // Every script reference held as a field is listed here, the three helpers included. A new
  // reference field must join the list, or it would still point into the state when Destroy runs.
  for (lua::LuaRef* r : std::initializer_list<lua::LuaRef*>{
           &_LUA_MGR_UPDATE_, &_PANEL_LIST, &_COMPONENT_LIST, &_Events_fire_, &_Events, &__CALL_LUA_RPC__JSON,
           &__CALL_LUA_RPC__PB, &CALL_GLOBAL_EVENT, &ON_RPC_RESPONSE_JSON_JSON, &ON_RPC_RESPONSE_JSON_PB,
           &GET_PLAYER_WEARING_SKIN, &NONE_BATTLE_HEART_BEAT, &newFromPrototype_, &callObjectFunction_,
           &objectFunction_})
    r->Release();
  // Cleared before Destroy, so ins() is already null during the teardown and the static entry
  // points do nothing.
  ins_.reset();
  Destroy();
}

// Compiles three Lua functions used for object lookups. Plain indexing inside Lua follows __index,
// so a method inherited through a metatable is found as well as one stored in the object itself.
void LuaMgr::MakeHelpers() {
  // Each text is a chunk that returns a function; running the chunk yields that function as the
  // first result, and a reference to it is kept. A chunk that fails or returns nothing gives an
  // empty reference.
  auto make = [this](const char* text) {
    auto r = state()->Eval(text, "LuaMgr");
    lua_State* L = state()->L();
    lua::detail::StackGuard g(L);
    if (!r || r->empty()) return lua::LuaFunction();
    (*r)[0].Push(L);
    return lua::LuaFunction(lua::LuaRef::FromStack(L, -1));
  };
  // Passes the prototype to its own "new", as p:new() would, and turns a result that is not a
  // table into nil, so CallTableNew sees either an object or nothing.
  newFromPrototype_ = make(
      "return function(p) local f = p.new if type(f) ~= 'function' then return nil end "
      "local o = f(p) if type(o) ~= 'table' then return nil end return o end");
  // Returns false when the name holds no function and true after the call came back. A script
  // error produces neither result, which CallObjectFunction has to allow for.
  callObjectFunction_ = make(
      "return function(o, name) local f = o[name] if type(f) ~= 'function' then return false end "
      "f(o) return true end");
  objectFunction_ = make("return function(o, name) local f = o[name] if type(f) == 'function' then return f end end");
}

// ---- statics ----

void LuaMgr::TryFireLua(const std::string& ns, const std::string& name, const std::vector<rt::Variant>& params) {
  // Without a host the event is dropped and nothing is logged.
  if (!ins()) return;
  try {
    Base::Events::ins()->FireLua(ns, name, params);
  } catch (const std::exception& e) {
    rt::Debug::LogError(e.what());
  }
}

void LuaMgr::TryEvalLuaScript(const std::string& lua) {
  if (LuaMgr* host = ins()) host->Eval(lua);
}

void LuaMgr::Eval(const std::string& lua) {
  if (state()) state()->DoString(lua, "LuaState");
}

// ---- cached calls ----

lua::LuaFunction& LuaMgr::Cached(lua::LuaFunction& slot, const char* name) {
  // Looks the global up on the first use and again after a miss, so a function the scripts define
  // late is still found. Once valid the slot is kept, and a redefinition in the scripts goes
  // unnoticed.
  if (!slot.valid() && state()) slot = state()->GetFunction(name);
  return slot;
}

void LuaMgr::CallRpcResponse(int id, const std::string& json) {
  Cached(ON_RPC_RESPONSE_JSON_JSON, "ON_RPC_RESPONSE_JSON_JSON").Call(id, json);
}

void LuaMgr::CallRpcResponsePB(int id) { Cached(ON_RPC_RESPONSE_JSON_PB, "ON_RPC_RESPONSE_JSON_PB").Call(id); }

void LuaMgr::CallRpcResponsePB(int id, const std::vector<uint8_t>* pb) {
  // Null sends the id as the only argument, while an empty vector still sends a second one, so the
  // script can tell the two apart.
  if (!pb) return CallRpcResponsePB(id);
  Cached(ON_RPC_RESPONSE_JSON_PB, "ON_RPC_RESPONSE_JSON_PB").Call(id, lua::Bytes(*pb));
}

void LuaMgr::CallRpcRequestJSON(int id, const std::string& service, const std::string& method,
                                const std::string& json) {
  Cached(__CALL_LUA_RPC__JSON, "__CALL_LUA_RPC__JSON").Call(id, service, method, json);
}

void LuaMgr::CallRpcRequestPB(int id, const std::string& service, const std::string& method,
                              const std::vector<uint8_t>& pb) {
  Cached(__CALL_LUA_RPC__PB, "__CALL_LUA_RPC__PB").Call(id, service, method, lua::Bytes(pb));
}

void LuaMgr::CallGetPlayerWearingSkin(const std::string& uuid, bool isTempSkin) {
  Cached(GET_PLAYER_WEARING_SKIN, "GET_PLAYER_WEARING_SKIN").Call(uuid, isTempSkin);
}

void LuaMgr::CallNONE_BATTLE_HEART_BEAT(float interval) {
  Cached(NONE_BATTLE_HEART_BEAT, "NONE_BATTLE_HEART_BEAT").Call(interval);
}

void LuaMgr::CallGlobalEvent(std::string_view ns, std::string_view name, std::span<const rt::Variant> values) {
  if (!state()) return;
  // Namespace and name travel as texts, outside the limit of seven, so the script function gets at
  // most nine arguments.
  CallWith(Cached(CALL_GLOBAL_EVENT, "CALL_GLOBAL_EVENT"), {ns, name}, values, 7, false);
}

// ---- per-call lookups ----

void LuaMgr::CallGlobalFunction(const std::string& name, const std::vector<rt::Variant>& values) {
  if (!state()) return;
  lua::LuaFunction fn = state()->GetFunction(name);
  CallWith(fn, {}, values, values.size(), false);
  // The reference served this one call; the next call looks the name up again and sees a redefined
  // function.
  fn.Release();
}

void LuaMgr::CallGlobalFunctionMust(const std::string& name) {
  // A closed state counts as a missing function, so it also ends in the exception.
  lua::LuaFunction fn = state() ? state()->GetFunction(name) : lua::LuaFunction();
  if (!fn.valid()) throw std::runtime_error("Lua function " + name + " not exists");
  fn.Call();
  fn.Release();
}

void LuaMgr::CallGlobalFunctionForReflectionP1(const std::string& name) { CallGlobalFunction(name); }
void LuaMgr::CallGlobalFunctionForReflectionP2(const std::string& name, const std::string& p1) {
  CallGlobalFunction(name, {rt::Variant(p1)});
}
void LuaMgr::CallGlobalFunctionForReflectionP3(const std::string& name, const std::string& p1, const std::string& p2) {
  CallGlobalFunction(name, {rt::Variant(p1), rt::Variant(p2)});
}
void LuaMgr::CallGlobalFunctionForReflectionP4(const std::string& name, const std::string& p1, const std::string& p2,
                                               const std::string& p3) {
  CallGlobalFunction(name, {rt::Variant(p1), rt::Variant(p2), rt::Variant(p3)});
}

// ---- the event-table route ----

void LuaMgr::EventsFire0(const std::string& ns, const std::string& event_name) { EventsFireN(ns, event_name, {}); }

void LuaMgr::EventsFireN(const std::string& ns, const std::string& event_name, const std::vector<rt::Variant>& params) {
  // The reference taken by BindEvents decides: before Start, or when the scripts have no "fire",
  // the event is dropped quietly.
  if (ns.empty() || event_name.empty() || !_Events_fire_.valid()) return;
  // Passing true makes a script error reach the caller as LuaError; the other two routes through
  // CallWith log it. The limit equals the number of values, so none is dropped.
  CallWith(_Events_fire_, {ns, event_name}, params, params.size(), true);
}

void LuaMgr::EventsFireText(std::string_view ns, std::string_view event_name, std::string_view text) {
  if (ns.empty() || event_name.empty() || !_Events_fire_.valid()) return;
  CallWith(_Events_fire_, {ns, event_name, text}, {}, 0, true);
}

// ---- script objects ----

lua::LuaTable LuaMgr::GetTable(const std::string& name, bool _new) {
  // Without a state the empty table falls into the same error branch as a missing one.
  lua::LuaTable table = state() ? state()->GetTable(name, false) : lua::LuaTable();
  if (!table.valid()) {
    rt::Debug::LogError("LuaMgr table you want to get is null " + name);
    return {};
  }
  return _new ? CallTableNew(table) : std::move(table);
}

lua::LuaTable LuaMgr::CallTableNew(const lua::LuaTable& prototype) {
  if (!prototype.valid()) return {};
  // The result is empty when the helper failed or gave no table, and both cases become an invalid
  // table for the caller to test.
  auto made = newFromPrototype_.CallR<lua::LuaTable>(prototype);
  return made ? std::move(*made) : lua::LuaTable();
}

lua::LuaTable LuaMgr::NewFromList(lua::LuaTable& list, const char* listName, const std::string& name,
                                  const char* error) {
  if (!state()) return {};
  // The list table is looked up once and kept in the caller's slot, but the entry is read anew on
  // each call, so prototypes added to the same table later are found.
  if (!list.valid()) list = state()->GetTable(listName, false);
  std::optional<lua::LuaTable> entry;
  if (list.valid()) entry = list.Get<lua::LuaTable>(name);
  if (!entry || !entry->valid()) {
    rt::Debug::LogError(error + name);
    return {};
  }
  // The entry is the shared prototype; callers receive what its "new" returns.
  return CallTableNew(*entry);
}

lua::LuaTable LuaMgr::NewUIPanelTable(const std::string& name) {
  return NewFromList(_PANEL_LIST, "_PANEL_LIST", name, "LuaMgr ui panel  table you want to get is null ");
}

lua::LuaTable LuaMgr::NewUIComponenTable(const std::string& name) {
  return NewFromList(_COMPONENT_LIST, "_COMPONENT_LIST", name, "LuaMgr ui component  table you want to get is null ");
}

lua::LuaFunction LuaMgr::GetGlobalFunction(const std::string& name) {
  return state() ? state()->GetFunction(name) : lua::LuaFunction();
}

void LuaMgr::CheckStack() {
  if (state()) state()->CheckStack();
}

bool LuaMgr::CallObjectFunction(const lua::LuaTable& obj, const std::string& name) {
  if (!obj.valid()) return false;
  // An error inside the called function leaves no result, and value_or(true) then reports true:
  // the function existed even though it failed. False thus means that there was no such function,
  // or that the object was invalid.
  return callObjectFunction_.CallR<bool>(obj, name).value_or(true);
}

lua::LuaFunction LuaMgr::GetObjectFunction(const lua::LuaTable& obj, const std::string& name) {
  if (!obj.valid()) return {};
  auto f = objectFunction_.CallR<lua::LuaFunction>(obj, name);
  return f ? std::move(*f) : lua::LuaFunction();
}

// ---- script events onto the bus ----

void LuaMgr::EventsFireCS0(const std::string& ns, const std::string& n, bool req) {
  // The forms from here to EventsFireCSObjectArray send the value through Fire with the type given
  // by the method chosen. EventsFireCS1 and EventsFireCS use LuaFire instead, which fits the
  // values to the receivers.
  Base::Events::ins()->Fire(ns, n, req);
}
void LuaMgr::EventsFireCSInt(const std::string& ns, const std::string& n, bool req, int p) {
  Base::Events::ins()->Fire(ns, n, req, {rt::Variant(int32_t(p))});
}
void LuaMgr::EventsFireCSFloat(const std::string& ns, const std::string& n, bool req, float p) {
  Base::Events::ins()->Fire(ns, n, req, {rt::Variant(p)});
}
void LuaMgr::EventsFireCSString(const std::string& ns, const std::string& n, bool req, const std::string& p) {
  Base::Events::ins()->Fire(ns, n, req, {rt::Variant(p)});
}
void LuaMgr::EventsFireCSObject(const std::string& ns, const std::string& n, bool req, const rt::Variant& p) {
  Base::Events::ins()->Fire(ns, n, req, {p});
}
void LuaMgr::EventsFireCSObjectArray(const std::string& ns, const std::string& n, bool req, const rt::Variant& p) {
  Base::Events::ins()->Fire(ns, n, req, {p});
}
void LuaMgr::EventsFireCS1(const std::string& ns, const std::string& n, bool req, const rt::Variant& p) {
  Base::Events::ins()->LuaFire(ns, n, req, {p});
}
void LuaMgr::EventsFireCS(const std::string& ns, const std::string& n, bool req, const std::vector<rt::Variant>& ps) {
  Base::Events::ins()->LuaFire(ns, n, req, ps);
}

RT_TYPE(LuaClient, rt::ScriptBehaviour) { t.NoFactory(); }

// These names are the strings by which callers find the methods at run time, so renaming one here
// breaks them without a compile error.
RT_TYPE(LuaMgr, LuaClient) {
  t.StaticProperty("ins", [] { return LuaMgr::ins(); });
  t.Method("TryEvalLuaScript", &LuaMgr::TryEvalLuaScript);
  t.Method("Eval", &LuaMgr::Eval);
  t.Method("CheckStack", &LuaMgr::CheckStack);
  t.Method("CallGlobalFunctionMust", &LuaMgr::CallGlobalFunctionMust);
  t.Method("CallGlobalFunctionForReflectionP1", &LuaMgr::CallGlobalFunctionForReflectionP1);
  t.Method("CallGlobalFunctionForReflectionP2", &LuaMgr::CallGlobalFunctionForReflectionP2);
  t.Method("CallGlobalFunctionForReflectionP3", &LuaMgr::CallGlobalFunctionForReflectionP3);
  t.Method("CallGlobalFunctionForReflectionP4", &LuaMgr::CallGlobalFunctionForReflectionP4);
  t.Method("EventsFireCS0", &LuaMgr::EventsFireCS0);
  t.Method("EventsFireCSInt", &LuaMgr::EventsFireCSInt);
  t.Method("EventsFireCSFloat", &LuaMgr::EventsFireCSFloat);
  t.Method("EventsFireCSString", &LuaMgr::EventsFireCSString);
  t.Method("EventsFireCSObject", &LuaMgr::EventsFireCSObject);
  t.Method("EventsFireCSObjectArray", &LuaMgr::EventsFireCSObjectArray);
  t.Method("EventsFireCS1", &LuaMgr::EventsFireCS1);
  t.Method("EventsFireCS", &LuaMgr::EventsFireCS);
}
