#pragma once
// Script functions as host callbacks: any std::function type, and the vector values they carry.
//
// A script function passed where one of these is expected becomes a callback that calls it
// (protected; an error is logged) and holds it until the last copy of the callback is dropped.
// Vectors cross as tables {x=, y=[, z=[, w=]]}, quaternions as {x=, y=, z=, w=}, colours as
// {r=, g=, b=, a=}.
#include <functional>
#include <string>

#include "runtime/lua/lua_stack.h"
#include "runtime/math/color.h"
#include "runtime/math/quaternion.h"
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

// Four named float fields, for the four-component values.
struct FourFields {
  static bool Is(lua_State* L, int i, const char* const (&n)[4]) {
    float v;
    if (!lua_istable(L, i)) return false;
    for (const char* name : n)
      if (!NumberField(L, i, name, &v)) return false;
    return true;
  }
  static void Get(lua_State* L, int i, const char* const (&n)[4], float* out[4]) {
    for (int k = 0; k < 4; ++k) NumberField(L, i, n[k], out[k]);
  }
  static void Push(lua_State* L, const char* const (&n)[4], const float (&v)[4]) {
    lua_createtable(L, 0, 4);
    for (int k = 0; k < 4; ++k) {
      lua_pushnumber(L, v[k]);
      lua_setfield(L, -2, n[k]);
    }
  }
};
inline constexpr const char* kXyzw[4] = {"x", "y", "z", "w"};
inline constexpr const char* kRgba[4] = {"r", "g", "b", "a"};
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

template <>
struct Stack<Vector4> {
  using F = detail::FourFields;
  static bool Is(lua_State* L, int i) { return F::Is(L, i, detail::kXyzw); }
  static Vector4 Get(lua_State* L, int i) {
    Vector4 v;
    float* out[4] = {&v.x, &v.y, &v.z, &v.w};
    F::Get(L, i, detail::kXyzw, out);
    return v;
  }
  static void Push(lua_State* L, const Vector4& v) { F::Push(L, detail::kXyzw, {v.x, v.y, v.z, v.w}); }
};

template <>
struct Stack<Quaternion> {
  using F = detail::FourFields;
  static bool Is(lua_State* L, int i) { return F::Is(L, i, detail::kXyzw); }
  static Quaternion Get(lua_State* L, int i) {
    Quaternion q;
    float* out[4] = {&q.x, &q.y, &q.z, &q.w};
    F::Get(L, i, detail::kXyzw, out);
    return q;
  }
  static void Push(lua_State* L, const Quaternion& q) { F::Push(L, detail::kXyzw, {q.x, q.y, q.z, q.w}); }
};

template <>
struct Stack<Color> {
  using F = detail::FourFields;
  static bool Is(lua_State* L, int i) { return F::Is(L, i, detail::kRgba); }
  static Color Get(lua_State* L, int i) {
    Color c;
    float* out[4] = {&c.r, &c.g, &c.b, &c.a};
    F::Get(L, i, detail::kRgba, out);
    return c;
  }
  static void Push(lua_State* L, const Color& c) { F::Push(L, detail::kRgba, {c.r, c.g, c.b, c.a}); }
};

}  // namespace rt::lua
