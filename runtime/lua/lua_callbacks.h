#pragma once
// Script functions as host callbacks: any std::function type, and the vector values they carry.
//
// A script function passed where one of these is expected becomes a callback that calls it
// (protected; an error is logged) and holds it until the last copy of the callback is dropped.
// Vectors cross as tables {x=, y=[, z=]}.
#include <functional>
#include <string>

#include "runtime/lua/lua_stack.h"
#include "runtime/math/vector.h"

namespace rt::lua {

namespace detail {
inline bool NumberField(lua_State* L, int idx, const char* name, float* out) {
  lua_getfield(L, idx, name);
  bool ok = lua_type(L, -1) == LUA_TNUMBER;
  if (ok) *out = float(lua_tonumber(L, -1));
  lua_pop(L, 1);
  return ok;
}
}  // namespace detail

template <>
struct Stack<Vector2> {
  static bool Is(lua_State* L, int i) {
    float v;
    return lua_istable(L, i) && detail::NumberField(L, i, "x", &v) && detail::NumberField(L, i, "y", &v);
  }
  static Vector2 Get(lua_State* L, int i) {
    Vector2 v;
    detail::NumberField(L, i, "x", &v.x);
    detail::NumberField(L, i, "y", &v.y);
    return v;
  }
  static void Push(lua_State* L, const Vector2& v) {
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, v.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, v.y);
    lua_setfield(L, -2, "y");
  }
};

template <>
struct Stack<Vector3> {
  static bool Is(lua_State* L, int i) {
    float v;
    return lua_istable(L, i) && detail::NumberField(L, i, "x", &v) && detail::NumberField(L, i, "y", &v) &&
           detail::NumberField(L, i, "z", &v);
  }
  static Vector3 Get(lua_State* L, int i) {
    Vector3 v;
    detail::NumberField(L, i, "x", &v.x);
    detail::NumberField(L, i, "y", &v.y);
    detail::NumberField(L, i, "z", &v.z);
    return v;
  }
  static void Push(lua_State* L, const Vector3& v) {
    lua_createtable(L, 0, 3);
    lua_pushnumber(L, v.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, v.y);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, v.z);
    lua_setfield(L, -2, "z");
  }
};

}  // namespace rt::lua
