/*
 * Calls global script functions by name on each fixed step, frame and late frame, passing engine
 * times, and has the state free its dropped references after the late one. The shared core stays
 * alive after the LuaState is gone, so its null L marks a closed state.
 */
#include "runtime/lua/lua_looper.h"

#include "runtime/engine/time.h"
#include "runtime/lua/lua_state.h"

namespace rt::lua {

namespace {

template <class... A>
void RaiseBeat(lua_State* L, const char* name, A... args) {
  if (!L) return;
  // Drops the globals table, and the nil of a missing beat, on every return path.
  detail::StackGuard g(L);
  lua_pushglobaltable(L);
  lua_pushstring(L, name);
  lua_rawget(L, -2);  // raw: a strict-globals metatable must not turn a missing beat into an error
  if (lua_isnil(L, -1)) return;
  (lua_pushnumber(L, lua_Number(args)), ...);
  std::string err;
  if (!detail::PCall(L, int(sizeof...(A)), 0, &err)) detail::LogScriptError(err);
}

}  // namespace

void LuaLooper::SetState(LuaState* state) { core_ = state ? state->core() : nullptr; }

void LuaLooper::FixedUpdate() {
  if (core_) RaiseBeat(core_->L, "FixedUpdateBeat", Time::fixedDeltaTime());
}

void LuaLooper::Update() {
  if (core_) RaiseBeat(core_->L, "UpdateBeat", Time::deltaTime(), Time::unscaledDeltaTime());
}

void LuaLooper::LateUpdate() {
  if (!core_ || !core_->L) return;
  RaiseBeat(core_->L, "LateUpdateBeat");
  if (LuaState* s = LuaState::From(core_->L)) s->Collect();
}

}  // namespace rt::lua
