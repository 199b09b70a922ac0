/*
 * Carries values between the host's Variant and the Lua stack. Pushing switches on the variant's
 * kind, while reading goes either by the Lua type alone or by a wanted TypeInfo; the FitsType
 * check mirrors the typed read without converting, so a kind handled in one switch needs its match
 * in the other. Lists and records recurse through the same functions. Callbacks are unwrapped on
 * the way back, so a function that crosses twice gains no second wrapper. Host pointers travel as
 * shared_ptr, cast to the nearest class bound in the state.
 */
#include "runtime/lua/lua_variant.h"

#include <new>

#include "runtime/lua/class_binder.h"
#include "runtime/lua/lua_guard.h"

namespace rt::lua::detail {

namespace {

const char kCallbackMeta[] = "rt.lua.HostCallback";

// A script function held as a host callback.
struct ScriptCallback {
  // Shared, so copies of the callback hold one function reference between them.
  std::shared_ptr<LuaFunction> fn;

  // Calls the script function with one result wanted. A closed state, a dropped reference and a
  // script error give the same null Variant as a function returning nil, so the host caller can't
  // tell them apart; just the error leaves a log line.
  Variant operator()(std::span<const Variant> args) const {
    lua_State* L = fn->state();
    if (!L || !fn->valid()) return Variant();
    // The returns after the call leave its result on the stack, so the stack's level rests on this
    // guard.
    StackGuard g(L);
    fn->Push(L);
    for (const Variant& a : args) PushVariant(L, a);
    std::string err;
    if (!PCall(L, int(args.size()), 1, &err)) {
      LogScriptError(err);
      return Variant();
    }
    return ToVariant(L, -1);
  }
};

// Body of the closure PushCallback makes. No parameter types are known here, so arguments are read
// by their Lua type: 3 arrives as an Int64, 3.0 as a Double. One result goes back even when the
// callback yields nothing, as nil.
int CallHostCallback(lua_State* L) {
  auto* holder = static_cast<Variant*>(lua_touserdata(L, lua_upvalueindex(1)));
  return Guarded(L, [&] {
    int n = lua_gettop(L);
    VariantList args;
    args.reserve(size_t(n));
    for (int i = 1; i <= n; ++i) args.push_back(ToVariant(L, i));
    const Callback* cb = holder->AsCallback();
    Variant r = cb ? (*cb)(std::span<const Variant>(args.data(), args.size())) : Variant();
    PushVariant(L, r);
    return 1;
  });
}

// Runs the destructor only: Lua owns the memory block and releases it itself.
int CallbackGc(lua_State* L) {
  static_cast<Variant*>(lua_touserdata(L, 1))->~Variant();
  return 0;
}

// A script function held by this same state is pushed as itself, which keeps it equal to the
// original in script comparisons. Other callbacks are wrapped in a C closure whose upvalue owns a
// copy of the Variant.
void PushCallback(lua_State* L, const Variant& v) {
  const Callback* cb = v.AsCallback();
  if (const auto* sc = cb->target<ScriptCallback>()) {
    LuaState* s = LuaState::From(L);
    // Compared with the owning state's main L, so the match also works when L is a coroutine. A
    // function of another state falls through and is wrapped as a host callback.
    if (s && sc->fn->state() == s->L() && sc->fn->valid()) {
      sc->fn->Push(L);
      return;
    }
  }
  void* mem = lua_newuserdatauv(L, sizeof(Variant), 0);
  // Built before the metatable is attached, so __gc can't run over raw memory.
  new (mem) Variant(v);
  // True only the first time in a state; later calls just push the registered table, already
  // filled.
  if (luaL_newmetatable(L, kCallbackMeta)) {
    lua_pushcfunction(L, CallbackGc);
    lua_setfield(L, -2, "__gc");
    // With this field set, getmetatable gives scripts false and setmetatable raises, which keeps
    // __gc out of their reach.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
  }
  lua_setmetatable(L, -2);
  lua_pushcclosure(L, CallHostCallback, 1);
}

// Reverse of PushCallback: one of its closures gives back a copy of the Variant inside, which
// stays valid after the closure is collected. Any other function is referenced and wrapped as a
// ScriptCallback.
Variant CallbackFrom(lua_State* L, int idx) {
  if (lua_tocfunction(L, idx) == CallHostCallback && lua_getupvalue(L, idx, 1)) {
    Variant v = *static_cast<Variant*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return v;
  }
  return Variant::FromCallback(ScriptCallback{std::make_shared<LuaFunction>(LuaRef::FromStack(L, idx))});
}

// Classes bound by ClassBinder alone have no registry type.
const TypeInfo* Reflected(const ClassInfo* c) { return c ? c->reflected : nullptr; }

// Looks up this one type without trying its bases; BoundClass does the walk. Types without a C++
// type give null.
const ClassInfo* ExactClass(lua_State* L, const TypeInfo* t) {
  return t && t->cppType() ? FindClass(L, std::type_index(*t->cppType())) : nullptr;
}

Variant SharedVariant(std::shared_ptr<void> p, const TypeInfo* t) {
  return t && t->valueKind() == VariantKind::Record ? Variant::FromRecord(std::move(p), t)
                                                    : Variant::FromHost(std::move(p), t);
}

// Tries in order: a script table, the nearest bound class, a plain table of members for records,
// and finally nil.
void PushHostValue(lua_State* L, const Variant& v) {
  const TypeInfo* t = v.type();
  const std::shared_ptr<void>& p = v.AsShared();
  if (t == ValueTraits<lua::LuaTable>::Type()) {
    const auto* table = static_cast<const lua::LuaTable*>(p.get());
    // L may be a coroutine, while the table's state is compared as the main thread, so that is
    // fetched from the registry. A table belonging to another state becomes nil, since its
    // reference means nothing in this registry.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    if (table && table->state() == main)
      table->Push(L);
    else
      lua_pushnil(L);
    return;
  }
  // The most derived bound class wins: with C deriving from B and B from A, and only A bound, the
  // value is cast to A and pushed with A's class.
  for (const TypeInfo* b = t; b; b = b->base()) {
    if (const ClassInfo* c = ExactClass(L, b)) {
      void* cast = b == t ? p.get() : t->CastTo(p.get(), b);
      if (cast) {
        // The new pointer shares p's ownership, so the whole object stays alive even when the cast
        // points at a base part of it.
        PushShared(L, std::shared_ptr<void>(p, cast), c);
        return;
      }
    }
  }
  if (t && v.kind() == VariantKind::Record) {
    // No class for it here: the record crosses as a table of its serialised members.
    const auto& members = t->serializedMembers();
    lua_createtable(L, 0, int(members.size()));
    for (const MemberInfo* m : members) {
      // A member may be declared on a base, so its getter gets the instance cast to the declaring
      // type.
      PushVariant(L, m->Get(t->CastTo(p.get(), m->declaringType)));
      lua_setfield(L, -2, m->name.c_str());
    }
    return;
  }
  PushShared(L, p, nullptr);  // logs the missing class, pushes nil
}

// Each key must name a settable, non-static member and its value must fit that member. Absent
// members are no obstacle, so an empty table fits any type that can be created. After a misfit the
// loop still runs to its end, where lua_next has removed the last key.
bool RecordTableFits(lua_State* L, int idx, const TypeInfo* t) {
  if (!t->CanCreate()) return false;
  // Keys and values are pushed during the walk, so a relative index such as -1 would soon point at
  // them instead of the table.
  idx = lua_absindex(L, idx);
  bool ok = true;
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    // The type is tested first because lua_tostring turns a number key into a string in place,
    // which would confuse lua_next.
    const MemberInfo* m = lua_type(L, -2) == LUA_TSTRING ? t->FindMember(lua_tostring(L, -2)) : nullptr;
    if (ok && (!m || m->isStatic || !m->set || !FitsType(L, -1, m->type))) ok = false;
    lua_pop(L, 1);
  }
  return ok;
}

// Starts from a new instance and overwrites the members the table names; the others keep what
// NewInstance gave them. Unlike RecordTableFits it skips unknown and static names instead of
// refusing the table.
Variant RecordFromTable(lua_State* L, int idx, const TypeInfo* t) {
  std::shared_ptr<void> p = t->NewInstance();
  if (!p) return Variant();
  idx = lua_absindex(L, idx);
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    const MemberInfo* m = lua_type(L, -2) == LUA_TSTRING ? t->FindMember(lua_tostring(L, -2)) : nullptr;
    if (m && !m->isStatic) m->Set(t->CastTo(p.get(), m->declaringType), ToVariantAs(L, -1, m->type));
    lua_pop(L, 1);
  }
  return SharedVariant(std::move(p), t);
}

bool IsBuiltin(const TypeInfo* t) { return !t->cppType(); }

}  // namespace

const ClassInfo* BoundClass(lua_State* L, const TypeInfo* type) {
  for (const TypeInfo* t = type; t; t = t->base())
    if (const ClassInfo* c = ExactClass(L, t)) return c;
  return nullptr;
}

// Without a declared type the object's own type picks the class. If neither it nor a base is
// bound, the object goes out as plain Object.
void PushObjectAs(lua_State* L, Object* o, const TypeInfo* type) {
  if (!o) {
    lua_pushnil(L);
    return;
  }
  const ClassInfo* c = BoundClass(L, type ? type : TypeRegistry::TypeOfObject(o));
  PushObject(L, o, c ? c->type : std::type_index(typeid(Object)));
}

// Pushes exactly one value whatever the kind, which callers rely on when they store it with
// lua_setfield or count arguments.
void PushVariant(lua_State* L, const Variant& v) {
  switch (v.kind()) {
    case VariantKind::Null:
      lua_pushnil(L);
      return;
    case VariantKind::Bool:
      lua_pushboolean(L, v.AsBool());
      return;
    case VariantKind::Byte:
    case VariantKind::Int16:
    case VariantKind::Int32:
    case VariantKind::Int64:
    // Enums cross as bare numbers, so an untyped read brings them back as Int64.
    case VariantKind::Enum:
      lua_pushinteger(L, lua_Integer(v.AsInt64()));
      return;
    // Kept apart from the signed kinds: values above 9223372036854775807 have no equal
    // lua_Integer.
    case VariantKind::UInt64:
      Stack<uint64_t>::Push(L, v.AsUInt64());
      return;
    case VariantKind::Float:
    case VariantKind::Double:
      lua_pushnumber(L, v.AsDouble());
      return;
    case VariantKind::String:
      Stack<std::string>::Push(L, v.AsString());
      return;
    case VariantKind::Bytes:
      Stack<Bytes>::Push(L, v.AsBytes());
      return;
    case VariantKind::Vector2:
      Stack<Vector2>::Push(L, v.AsVector2());
      return;
    case VariantKind::Vector3:
      Stack<Vector3>::Push(L, v.AsVector3());
      return;
    case VariantKind::Vector4:
      Stack<Vector4>::Push(L, v.AsVector4());
      return;
    case VariantKind::Quaternion:
      Stack<Quaternion>::Push(L, v.AsQuaternion());
      return;
    case VariantKind::Color:
      Stack<Color>::Push(L, v.AsColor());
      return;
    case VariantKind::Object:
      PushObjectAs(L, v.AsObject(), v.type());
      return;
    case VariantKind::Host:
    case VariantKind::Record:
      PushHostValue(L, v);
      return;
    case VariantKind::Callback:
      PushCallback(L, v);
      return;
    case VariantKind::List:
    case VariantKind::Array: {
      const VariantList& items = *v.AsSequence();
      lua_createtable(L, int(items.size()), 0);
      // Item 0 lands at index 1. A null item is stored as nil, so a list of three whose only null
      // is the last reads back with two items.
      for (size_t i = 0; i < items.size(); ++i) {
        PushVariant(L, items[i]);
        lua_rawseti(L, -2, lua_Integer(i + 1));
      }
      return;
    }
  }
  lua_pushnil(L);
}

// Reads by Lua type alone. A table becomes a list of its items 1 to n and other keys are dropped:
// {5, 6, x=1} gives 5 and 6, {x=1} an empty list.
Variant ToVariant(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TBOOLEAN:
      return Variant(lua_toboolean(L, idx) != 0);
    case LUA_TNUMBER:
      if (lua_isinteger(L, idx)) return Variant(int64_t(lua_tointeger(L, idx)));
      return Variant(double(lua_tonumber(L, idx)));
    case LUA_TSTRING:
      return Variant(Stack<std::string>::Get(L, idx));
    case LUA_TFUNCTION:
      return CallbackFrom(L, idx);
    case LUA_TTABLE: {
      idx = lua_absindex(L, idx);
      VariantList items;
      lua_Integer n = lua_Integer(lua_rawlen(L, idx));
      items.reserve(size_t(n));
      for (lua_Integer k = 1; k <= n; ++k) {
        lua_rawgeti(L, idx, k);
        items.push_back(ToVariant(L, -1));
        lua_pop(L, 1);
      }
      return Variant::FromList(std::move(items));
    }
    case LUA_TUSERDATA: {
      const ClassInfo* c = HandleClass(L, idx);
      if (!c) return Variant();
      if (c->engineObject) {
        Object* o = ToObject(L, idx);
        // A handle whose object is destroyed reads as null, not as an Object variant.
        return o ? Variant::FromObject(o) : Variant();
      }
      return SharedVariant(ToShared(L, idx, c), Reflected(c));
    }
    default:
      return Variant();
  }
}

// Tests without converting. Nil passes for objects, host values, records and lists, which then
// arrive as null.
bool FitsType(lua_State* L, int idx, const TypeInfo* type) {
  if (!type || type == TypeRegistry::Any()) return true;
  switch (type->valueKind()) {
    case VariantKind::Null:
      return true;
    case VariantKind::Bool:
      return Stack<bool>::Is(L, idx);
    case VariantKind::Byte:
    case VariantKind::Int16:
    case VariantKind::Int32:
    case VariantKind::Int64:
    case VariantKind::UInt64:
    case VariantKind::Float:
    case VariantKind::Double:
    case VariantKind::Enum:
      // One test for all number kinds, with no look at the range: 300 passes for a Byte.
      return Stack<double>::Is(L, idx);
    case VariantKind::String:
      return Stack<std::string>::Is(L, idx);
    case VariantKind::Bytes:
      return Stack<Bytes>::Is(L, idx);
    case VariantKind::Vector2:
      return Stack<Vector2>::Is(L, idx);
    case VariantKind::Vector3:
      return Stack<Vector3>::Is(L, idx);
    case VariantKind::Vector4:
      return Stack<Vector4>::Is(L, idx);
    case VariantKind::Quaternion:
      return Stack<Quaternion>::Is(L, idx);
    case VariantKind::Color:
      return Stack<Color>::Is(L, idx);
    case VariantKind::Callback:
      return Stack<LuaFunction>::Is(L, idx);
    case VariantKind::Object: {
      if (lua_isnil(L, idx)) return true;
      if (const ClassInfo* c = ExactClass(L, type)) return IsHandleOf(L, idx, c);
      const ClassInfo* h = HandleClass(L, idx);
      if (!h || !h->engineObject) return false;
      Object* o = ToObject(L, idx);
      return !o || IsBuiltin(type) || type->FromObject(o);  // a destroyed object arrives as null
    }
    case VariantKind::Host:
    case VariantKind::Record: {
      if (lua_isnil(L, idx)) return true;
      // Has to come before the record test, which would otherwise match the table against members.
      if (type == ValueTraits<lua::LuaTable>::Type()) return lua_istable(L, idx);
      if (lua_istable(L, idx)) return type->valueKind() == VariantKind::Record && RecordTableFits(L, idx, type);
      const ClassInfo* h = HandleClass(L, idx);
      if (!h || h->engineObject) return false;
      if (IsBuiltin(type)) return true;
      if (const ClassInfo* c = ExactClass(L, type)) return IsHandleOf(L, idx, c);
      return type->IsAssignableFrom(Reflected(h));
    }
    case VariantKind::List:
    case VariantKind::Array: {
      if (lua_isnil(L, idx)) return true;
      if (!lua_istable(L, idx)) return false;
      idx = lua_absindex(L, idx);
      lua_Integer n = lua_Integer(lua_rawlen(L, idx));
      for (lua_Integer k = 1; k <= n; ++k) {
        lua_rawgeti(L, idx, k);
        bool ok = FitsType(L, -1, type->elementType());
        // Popped before the early return, so the stack is level on both ways out.
        lua_pop(L, 1);
        if (!ok) return false;
      }
      return true;
    }
  }
  return false;
}

namespace {

// Texts scripts set (a label's text each pop-up) are read into a string kept per thread, reused
// once no value holds it any more, so a text set costs no heap call. A state made on a thread
// makes the thread's string, with room for a line of text.
thread_local std::shared_ptr<std::string> t_keptText;
constexpr size_t kKeptTextRoom = 256;

void MakeKeptText() {
  t_keptText = std::make_shared<std::string>();
  t_keptText->reserve(kKeptTextRoom);
}

// Anything but a string, numbers included, gives empty text. The length is passed along, so zero
// bytes inside the text survive.
Variant KeptText(lua_State* L, int idx) {
  size_t n = 0;
  const char* s = lua_type(L, idx) == LUA_TSTRING ? lua_tolstring(L, idx, &n) : nullptr;
  // A count of 1 means only the thread holds the string. If a value still shares it, writing here
  // would change that value's text, so a new string is made and the old one stays with its holder.
  if (!t_keptText || t_keptText.use_count() != 1) MakeKeptText();
  t_keptText->assign(s ? s : "", s ? n : 0);
  return Variant::FromSharedString(t_keptText);
}

}  // namespace

void KeepTextRoom() {
  if (!t_keptText) MakeKeptText();
}

// Reads as the wanted type and reports no misfit, so a caller that must refuse a value asks
// FitsType first. Elements and members follow their own declared types: {1, 2} read as a list of
// Float holds floats, where ToVariant would give Int64s.
Variant ToVariantAs(lua_State* L, int idx, const TypeInfo* type) {
  if (!type || type == TypeRegistry::Any()) return ToVariant(L, idx);
  switch (type->valueKind()) {
    case VariantKind::Null:
      return ToVariant(L, idx);
    case VariantKind::Bool:
      return Variant(Stack<bool>::Get(L, idx));
    case VariantKind::Byte:
      return Variant(Stack<uint8_t>::Get(L, idx));
    case VariantKind::Int16:
      return Variant(Stack<int16_t>::Get(L, idx));
    case VariantKind::Int32:
      return Variant(Stack<int32_t>::Get(L, idx));
    case VariantKind::Int64:
      return Variant(Stack<int64_t>::Get(L, idx));
    case VariantKind::UInt64:
      return Variant(Stack<uint64_t>::Get(L, idx));
    case VariantKind::Float:
      return Variant(Stack<float>::Get(L, idx));
    case VariantKind::Double:
      return Variant(Stack<double>::Get(L, idx));
    case VariantKind::Enum:
      return Variant::FromEnum(type, Stack<int64_t>::Get(L, idx));
    case VariantKind::String:
      return KeptText(L, idx);
    case VariantKind::Bytes:
      return Variant::FromBytes(Stack<Bytes>::Get(L, idx));
    case VariantKind::Vector2:
      return Variant(Stack<Vector2>::Get(L, idx));
    case VariantKind::Vector3:
      return Variant(Stack<Vector3>::Get(L, idx));
    case VariantKind::Vector4:
      return Variant(Stack<Vector4>::Get(L, idx));
    case VariantKind::Quaternion:
      return Variant(Stack<Quaternion>::Get(L, idx));
    case VariantKind::Color:
      return Variant(Stack<Color>::Get(L, idx));
    case VariantKind::Callback:
      return lua_isfunction(L, idx) ? CallbackFrom(L, idx) : Variant();
    case VariantKind::Object:
      return Variant::FromObject(ToObject(L, idx), IsBuiltin(type) ? nullptr : type);
    case VariantKind::Host:
    case VariantKind::Record: {
      // A script table handed to a host function stays the table itself.
      if (type == ValueTraits<lua::LuaTable>::Type())
        return lua_istable(L, idx)
                   ? Variant::FromHost(std::make_shared<lua::LuaTable>(lua::LuaRef::FromStack(L, idx)), type)
                   : Variant();
      if (lua_istable(L, idx)) return RecordFromTable(L, idx, type);
      const ClassInfo* h = HandleClass(L, idx);
      if (!h) return Variant();
      // A builtin type names no particular class, so the value keeps the type of its own handle.
      if (IsBuiltin(type)) return SharedVariant(ToShared(L, idx, h), Reflected(h));
      if (const ClassInfo* c = ExactClass(L, type)) return SharedVariant(ToShared(L, idx, c), type);
      // The wanted type isn't bound here, so the pointer is taken as the handle's own class and
      // cast through the registry. A handle without a registry type, or a failed cast, gives null.
      std::shared_ptr<void> own = ToShared(L, idx, h);
      const TypeInfo* ht = Reflected(h);
      void* cast = ht ? ht->CastTo(own.get(), type) : nullptr;
      return cast ? SharedVariant(std::shared_ptr<void>(own, cast), type) : Variant();
    }
    case VariantKind::List:
    case VariantKind::Array: {
      if (!lua_istable(L, idx)) return Variant();
      idx = lua_absindex(L, idx);
      VariantList items;
      lua_Integer n = lua_Integer(lua_rawlen(L, idx));
      items.reserve(size_t(n));
      for (lua_Integer k = 1; k <= n; ++k) {
        lua_rawgeti(L, idx, k);
        items.push_back(ToVariantAs(L, -1, type->elementType()));
        lua_pop(L, 1);
      }
      return type->valueKind() == VariantKind::List ? Variant::FromList(std::move(items), type)
                                                    : Variant::FromArray(std::move(items), type);
    }
  }
  return Variant();
}

}  // namespace rt::lua::detail
