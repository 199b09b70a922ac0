#pragma once
// Keeps C++ exceptions from crossing into Lua unconverted.
#include <string>

#include <lua.hpp>

namespace rt::lua::detail {

// True while handling an error that Lua raised (Lua built as C++ throws its own jump record).
bool IsLuaUnwind();
// The message of the exception being handled.
std::string CurrentExceptionText();

// Runs f inside a C function called by Lua: Lua's own errors pass through, host exceptions become
// Lua errors carrying exactly their message.
template <class F>
int Guarded(lua_State* L, F&& f) {
  try {
    return f();
  } catch (...) {
    if (IsLuaUnwind()) throw;
    std::string err = CurrentExceptionText();
    lua_pushlstring(L, err.data(), err.size());
  }
  return lua_error(L);
}

// A lua_CFunction wrapper running `F` under Guarded.
template <lua_CFunction F>
int GuardedC(lua_State* L) {
  return Guarded(L, [L] { return F(L); });
}

}  // namespace rt::lua::detail
