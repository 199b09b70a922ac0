#pragma once
// Variants on the Lua stack, with the binding's conversion rules (lua_stack.h).
//
// Pushed: null as nil, booleans, numbers (enums and integer kinds as integers), strings and bytes
// as strings, vectors, quaternions and colours as tables (lua_callbacks.h), engine objects as
// handles (a destroyed one as nil), host objects and records as handles of their bound class
// (records of an unbound class as tables of their serialised members), callbacks as functions,
// lists and arrays as sequence tables. A script function read into a variant becomes a callback
// that calls it and holds it until the last copy is dropped; either way a function that crossed
// once crosses back as the original.
//
// Reading "as a type" follows the binder: numbers truncate into integer kinds, booleans come only
// from booleans, strings and bytes from strings or nil, host objects of another class are refused.
#include "runtime/engine/type_registry.h"
#include "runtime/engine/variant.h"
#include "runtime/lua/lua_callbacks.h"
#include "runtime/lua/lua_ref.h"

namespace rt::lua {

namespace detail {

void PushVariant(lua_State* L, const Variant& v);
// An engine object as a handle of the class bound for `type` (null: its own registered type).
void PushObjectAs(lua_State* L, Object* o, const TypeInfo* type);
// The value at idx in its natural kind: integers as int64, other numbers as double, tables as
// lists of their sequence part, host handles under their bound type, a destroyed object as null.
Variant ToVariant(lua_State* L, int idx);
// Whether the value at idx converts to `type` (null or the any-type: always).
bool FitsType(lua_State* L, int idx, const TypeInfo* type);
// Converts the value at idx to `type`; call only after FitsType.
Variant ToVariantAs(lua_State* L, int idx, const TypeInfo* type);
// Makes the calling thread's room for texts scripts set (once per thread).
void KeepTextRoom();

// The class bound in this state for `type`, or for its nearest bound base.
const ClassInfo* BoundClass(lua_State* L, const TypeInfo* type);

}  // namespace detail

template <>
struct Stack<Variant> {
  static bool Is(lua_State*, int) { return true; }
  static Variant Get(lua_State* L, int i) { return detail::ToVariant(L, i); }
  static void Push(lua_State* L, const Variant& v) { detail::PushVariant(L, v); }
};

}  // namespace rt::lua

namespace rt {

// A script table handed back by a host function (a panel's script object): it crosses into the
// script as the table itself; nil when released or when it belongs to another state.
template <>
struct ValueTraits<lua::LuaTable> {
  static const TypeInfo* Type() {
    return TypeRegistry::Slot(typeid(lua::LuaTable), VariantKind::Host, TypeFlags::Class);
  }
  static Variant To(const lua::LuaTable& t) {
    return t.valid() ? Variant::FromHost(std::make_shared<lua::LuaTable>(t.Clone()), Type()) : Variant();
  }
  static bool From(const Variant& v, lua::LuaTable& out, std::string* e) {
    if (v.kind() == VariantKind::Null) {
      out = lua::LuaTable();
      return true;
    }
    if (v.kind() != VariantKind::Host || v.type() != Type()) {
      if (e) *e = "expected a script table";
      return false;
    }
    out = static_cast<const lua::LuaTable*>(v.AsShared().get())->Clone();
    return true;
  }
};

}  // namespace rt
