#include "ui/lua/lua_mgr.h"

#include "foundation/core/events.h"
#include "runtime/engine/log.h"
#include "runtime/lua/lua_stack.h"
#include "runtime/lua/lua_state.h"
#include "runtime/lua/lua_variant.h"

LuaMgr::LuaMgr() : state_(std::make_unique<rt::lua::LuaState>()) {}
LuaMgr::~LuaMgr() = default;

void LuaMgr::Awake() { ins_ = this; }

void LuaMgr::Start() { BindEvents(); }

void LuaMgr::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
  eventsFire_ = {};
  heartbeat_ = {};
}

void LuaMgr::BindEvents() { eventsFire_ = state_->GetFunction("Events.fire", false); }

void LuaMgr::EventsFire0(const std::string& ns, const std::string& event_name) {
  if (ns.empty() || event_name.empty() || !eventsFire_.valid()) return;
  eventsFire_.CallRaising(ns, event_name);
}

void LuaMgr::EventsFireN(const std::string& ns, const std::string& event_name, const std::vector<rt::Variant>& values) {
  if (ns.empty() || event_name.empty() || !eventsFire_.valid()) return;
  lua_State* L = eventsFire_.state();
  int top = lua_gettop(L);
  eventsFire_.Push(L);
  lua_pushlstring(L, ns.data(), ns.size());
  lua_pushlstring(L, event_name.data(), event_name.size());
  for (const rt::Variant& v : values) rt::lua::detail::PushVariant(L, v);
  std::string err;
  bool ok = rt::lua::detail::PCall(L, int(values.size()) + 2, 0, &err);
  lua_settop(L, top);
  if (!ok) throw rt::lua::LuaError(err);
}

void LuaMgr::TryFireLua(const std::string& ns, const std::string& name, const std::vector<rt::Variant>& values) {
  if (!ins()) return;
  try {
    Base::Events::ins()->FireLua(ns, name, values);
  } catch (const std::exception& e) {
    rt::Debug::LogException(e);
  }
}

void LuaMgr::EventsFireCS0(const std::string& ns, const std::string& n, bool req) { Base::Events::ins()->Fire(ns, n, req); }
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
  Base::Events::ins()->Fire(ns, n, req, {p});  // the array itself is the one value
}
void LuaMgr::EventsFireCS1(const std::string& ns, const std::string& n, bool req, const rt::Variant& p) {
  Base::Events::ins()->LuaFire(ns, n, req, {p});
}
void LuaMgr::EventsFireCS(const std::string& ns, const std::string& n, bool req, const std::vector<rt::Variant>& ps) {
  Base::Events::ins()->LuaFire(ns, n, req, ps);
}

void LuaMgr::CallGlobalEvent(const std::string& group, const std::string& name, const std::vector<rt::Variant>& values) {
  auto fn = state_->GetFunction("CALL_GLOBAL_EVENT", false);
  if (!fn.valid()) return;
  lua_State* L = fn.state();
  int top = lua_gettop(L);
  fn.Push(L);
  lua_pushlstring(L, group.data(), group.size());
  lua_pushlstring(L, name.data(), name.size());
  size_t n = values.size() < 7 ? values.size() : 7;
  for (size_t i = 0; i < n; ++i) rt::lua::detail::PushVariant(L, values[i]);
  std::string err;
  if (!rt::lua::detail::PCall(L, int(n) + 2, 0, &err)) rt::Debug::LogError(err);
  lua_settop(L, top);
}

rt::lua::LuaTable LuaMgr::GetTable(const std::string& name, bool _new) {
  rt::lua::LuaTable table = state_->GetTable(name, false);
  if (table.valid()) return table;
  if (_new) {
    rt::lua::LuaTable made = state_->NewTable();
    made.Push(state_->L());
    state_->SetGlobalFromTop(name);
    return made;
  }
  rt::Debug::LogError("LuaMgr table you want to get is null " + name);
  return {};
}

void LuaMgr::CheckStack() { state_->CheckStack(); }

void LuaMgr::CallNONE_BATTLE_HEART_BEAT(float interval) {
  if (!heartbeat_.valid()) heartbeat_ = state_->GetFunction("NONE_BATTLE_HEART_BEAT", false);
  if (heartbeat_.valid()) heartbeat_.Call(interval);
}
