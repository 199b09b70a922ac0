/*
 * Embeds a Lua interpreter in the host and binds host classes into it. The LuaState constructor
 * creates the interpreter, trims its standard libraries and sets up the handle cache; AddClass
 * then makes a class's registry tables, which SetBase, AddOverload and AddProperty fill. Method
 * calls and property accesses arrive in C closures whose upvalues point at class or method data,
 * and host values go back through PushObject, PushShared and LuaValue::Push. A LuaRef shares the
 * StateCore with its state, so a dropped reference is queued there until Collect frees its
 * registry slot.
 */
#include "runtime/lua/lua_state.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <typeinfo>

#include "runtime/engine/log.h"
#include "runtime/engine/recycled_blocks.h"
#include "runtime/lua/class_binder.h"
#include "runtime/lua/lua_guard.h"
#include "runtime/lua/lua_modules.h"
#include "runtime/lua/lua_variant.h"

namespace rt::lua {

namespace detail {

// Lua built as C++ raises errors by throwing a lua_longjmp pointer. That struct is private to Lua,
// so the mangled type name is compared instead: P for pointer, then the 11 letters of the name.
// Outside a catch handler there is no current exception and the answer is false.
bool IsLuaUnwind() {
  const std::type_info* t = abi::__cxa_current_exception_type();
  return t && std::strcmp(t->name(), "P11lua_longjmp") == 0;
}

// Call this from a catch handler: it rethrows the current exception to sort it by type, and a bare
// throw with none active ends the process.
std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown host exception";
  }
}

namespace {

// Raises the text as is (no position prefix): scripts compare binding errors by their text.
template <class... A>
int RaiseText(lua_State* L, const char* fmt, A... a) {
  lua_pushfstring(L, fmt, a...);
  return lua_error(L);
}

}  // namespace

// Message handler for lua_pcall. It runs where the error was raised, before the stack unwinds,
// which is why the trace can still show the failing calls.
int Traceback(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  if (!msg) {
    // Reached by error values that are neither strings nor numbers, since lua_tostring converts
    // numbers. A __tostring result counts only if it is a string.
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
      msg = lua_tostring(L, -1);
    else
      msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  // Level 1 leaves this handler itself out of the trace.
  luaL_traceback(L, L, msg, 1);
  return 1;
}

namespace {

// Host handle stored in every bound object's userdata.
struct Handle {
  // Not null in a finished handle: PushObject and PushShared both refuse to build one without a
  // class, so later code reads cls unchecked.
  const ClassInfo* cls = nullptr;
  // An id rather than a pointer, resolved again at each use, because the object can be destroyed
  // while a script still holds the handle.
  ObjectId id;                // engine objects
  // A share in the ownership: the host value lives at least until InstanceGc destroys the handle.
  std::shared_ptr<void> ptr;  // plain objects
};

// Only the addresses of these two variables matter; they serve as unique keys, and their contents
// are not read.
char kHandleTag = 0;
char kObjectCache = 0;

// Our handles carry the tag as their user value, which scripts cannot set (and other modules'
// userdata never hold), so a userdata of the right size made elsewhere is never taken for one.
Handle* ToHandle(lua_State* L, int idx) {
  void* mem = lua_touserdata(L, idx);
  if (!mem || lua_rawlen(L, idx) != sizeof(Handle)) return nullptr;  // also refuses light userdata
  // lua_getiuservalue pushes a value even when the userdata has no such slot, so the pop below is
  // unconditional.
  bool ours = lua_getiuservalue(L, idx, 1) == LUA_TLIGHTUSERDATA && lua_touserdata(L, -1) == &kHandleTag;
  lua_pop(L, 1);
  return ours ? static_cast<Handle*>(mem) : nullptr;
}

// Returns raw memory. The caller must construct a Handle in it before setting the metatable, since
// from then on __gc will run the destructor on it.
void* NewHandle(lua_State* L) {
  void* mem = lua_newuserdatauv(L, sizeof(Handle), 1);
  lua_pushlightuserdata(L, &kHandleTag);
  lua_setiuservalue(L, -2, 1);
  return mem;
}

// The property named by the key at `key` in the class or its bases: a raw lookup in each class's
// property table (interned strings, no host-side string).
const PropertyInfo* FindProp(lua_State* L, const ClassInfo* c, int key, bool statics) {
  if (lua_type(L, key) != LUA_TSTRING) return nullptr;
  // A relative index would point elsewhere once the property table is pushed.
  key = lua_absindex(L, key);
  for (; c; c = c->base) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, statics ? c->staticPropsRef : c->propsRef);
    lua_pushvalue(L, key);
    lua_rawget(L, -2);
    auto* p = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
    // Drops the property table and the result. The pointer outlives the pop because it is a light
    // userdata naming a node of the class's own map.
    lua_pop(L, 2);
    if (p) return p;
  }
  return nullptr;
}

// __index of instances of a class with properties: its own methods first (a table hit), then the
// properties, then the bases' methods. Classes without properties index their methods table
// directly.
int InstanceIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  // A raw lookup sees this class's own methods alone. If it followed the chain here, an inherited
  // method would hide a property of the same name declared in the derived class.
  if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
  lua_pop(L, 1);
  auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
  if (const PropertyInfo* p = FindProp(L, cls, 2, false))
    return Guarded(L, [&] {
      p->get(L, 1);
      return 1;
    });
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(1));  // the methods tables chain to their bases
  return 1;
}

// Called when the class is created and again when it is first marked as having properties. Until
// then __index is the plain methods table and Lua finds methods without a C call.
void SetInstanceIndex(lua_State* L, const ClassInfo* c) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, c->metatableRef);
  if (c->instanceProps) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->methodsRef);
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(c));
    // InstanceIndex counts on this upvalue order: methods table first, class second.
    lua_pushcclosure(L, InstanceIndex, 2);
  } else {
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->methodsRef);
  }
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
}

int InstanceNewIndex(lua_State* L) {
  auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  // A number key is turned into a string in place, so FindProp then searches for it as text: h[7]
  // = x reports field 7. Keys that are neither string nor number show as "?".
  const char* key = lua_tostring(L, 2);
  const PropertyInfo* p = key ? FindProp(L, cls, 2, false) : nullptr;
  if (!p) return RaiseText(L, "field or property %s does not exist in %s", key ? key : "?", cls->name.c_str());
  if (!p->set) return RaiseText(L, "property %s.%s is read-only", cls->name.c_str(), key);
  // The setter reads the receiver at index 1 and the value at 3, and returns false when the value
  // does not fit. The error is raised after Guarded has returned, not from inside the setter's
  // call.
  bool ok = Guarded(L, [&] { return p->set(L, 1, 3) ? 1 : 0; });
  if (!ok) return RaiseText(L, "invalid value for property: %s.%s", cls->name.c_str(), key);
  return 0;
}

// Runs when the class table itself lacks the key. The order is static properties including
// inherited ones, then the bases' class tables, then the instance methods, so a script can also
// write Class.Method(obj).
int ClassIndex(lua_State* L) {
  auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (const PropertyInfo* p = FindProp(L, cls, 2, true))
    return Guarded(L, [&] {
      p->get(L, 0);
      return 1;
    });
  // Starts at the base because the miss in this class's own table led here. The raw lookup keeps a
  // base's own ClassIndex from running and repeating the walk.
  for (const ClassInfo* b = cls->base; b; b = b->base) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, b->classTableRef);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 2);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->methodsRef);
  lua_pushvalue(L, 2);
  lua_gettable(L, -2);
  return 1;
}

// Runs for names the class table does not hold; a write to an existing entry is a plain table
// write and does not come here.
int ClassNewIndex(lua_State* L) {
  auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
  const PropertyInfo* p = key ? FindProp(L, cls, 2, true) : nullptr;
  if (!p) return RaiseText(L, "static field %s does not exist in %s", key ? key : "?", cls->name.c_str());
  if (!p->set) return RaiseText(L, "static field %s.%s is read-only", cls->name.c_str(), key);
  // Index 0 stands for "no receiver", as in the getter call of ClassIndex.
  bool ok = Guarded(L, [&] { return p->set(L, 0, 3) ? 1 : 0; });
  if (!ok) return RaiseText(L, "invalid value for property: %s.%s", cls->name.c_str(), key);
  return 0;
}

int InstanceToString(lua_State* L) {
  Handle* h = ToHandle(L, 1);
  if (!h) {
    lua_pushstring(L, luaL_tolstring(L, 1, nullptr));
    return 1;
  }
  // The nearest class in the chain with its own toString wins; the default texts below serve
  // chains that have none.
  for (const ClassInfo* c = h->cls; c; c = c->base) {
    if (c->toString) {
      return Guarded(L, [&] {
        std::string s = c->toString(L, 1);
        lua_pushlstring(L, s.data(), s.size());
        return 1;
      });
    }
  }
  if (h->cls->engineObject) {
    Object* o = ObjectDB::Resolve(h->id);
    if (!o)
      lua_pushliteral(L, "null");
    else
      lua_pushfstring(L, "%s (%s)", o->name().c_str(), h->cls->name.c_str());
  } else {
    lua_pushfstring(L, "%s: %p", h->cls->name.c_str(), h->ptr.get());
  }
  return 1;
}

// Lua asks here when two different userdata are compared. Engine handles compare by the object
// they resolve to now, so two whose objects are gone are equal, as two nulls would be. An engine
// handle never equals a plain one.
int InstanceEq(lua_State* L) {
  Handle* a = ToHandle(L, 1);
  Handle* b = ToHandle(L, 2);
  bool eq = false;
  if (a && b) {
    if (a->cls->engineObject && b->cls->engineObject)
      eq = ObjectDB::Resolve(a->id) == ObjectDB::Resolve(b->id);
    else if (!a->cls->engineObject && !b->cls->engineObject)
      eq = a->ptr.get() == b->ptr.get();
  }
  lua_pushboolean(L, eq);
  return 1;
}

// Lua frees the raw memory itself but knows nothing of the C++ members, so the destructor is run
// by hand; this gives up the share held in ptr.
int InstanceGc(lua_State* L) {
  if (Handle* h = ToHandle(L, 1)) h->~Handle();
  return 0;
}

// The one entry of every bound method: the receiver resolved once, then the first form whose
// argument count and types fit.
int Dispatch(lua_State* L) {
  auto* m = static_cast<const MethodInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int top = lua_gettop(L);
  Receiver self;
  int first = 1;
  if (!m->isStatic) {
    // A receiver that is no handle of the class (nil included) fits no form.
    if (top < 1 || !ResolveReceiver(L, 1, self) || !Derives(self.cls, m->cls)) RaiseInvalidArguments(L, m->fullName);
    first = 2;
  }
  // obj:Move(1, 2) arrives with top 3 and first 2, a static F(1, 2) with top 2 and first 1; both
  // give argc 2.
  const int argc = top - first + 1;
  // Stays negative until a form accepts the call; otherwise it is the number of results that form
  // left on the stack.
  int r = -1;
  Guarded(L, [&] {
    // Forms are tried in the order they were bound and the first to accept wins, so a loose form
    // bound early hides a stricter one after it. A negative result from call means the form
    // refused, and the search goes on.
    for (const Overload& o : m->overloads) {
      if (argc < o.minArgs || argc > o.maxArgs || (o.fits && !o.fits(L, first, argc))) continue;
      r = o.call(L, self, first, argc, o.data.get());
      if (r >= 0) break;
    }
    return 0;
  });
  if (r >= 0) return r;
  RaiseInvalidArguments(L, m->fullName);
}

int IsNullFn(lua_State* L) {
  lua_pushboolean(L, IsNullValue(L, 1));
  return 1;
}

// `load` for text chunks only, whatever mode the script asks for.
int SafeLoad(lua_State* L) {
  // The original load is the first upvalue. The arguments are copied above the script's own so
  // that the third, the mode, can be replaced.
  int n = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  if (n >= 2)
    lua_pushvalue(L, 2);
  else
    lua_pushnil(L);
  lua_pushliteral(L, "t");
  int args = 3;
  // The environment is passed on only when given: load treats a missing fourth argument as the
  // globals, but an explicit nil as a nil environment.
  if (n >= 4) {
    lua_pushvalue(L, 4);
    ++args;
  }
  lua_call(L, args, LUA_MULTRET);
  // Whatever lies above the n original arguments is the result: one value for a compiled chunk,
  // two for nil and a message.
  return lua_gettop(L) - n;
}

// Called through PushPath under PCall, because lua_gettable may run an __index metamethod that
// raises. The string stays in slot 1, which keeps the view into it valid.
int LookupPath(lua_State* L) {
  size_t n = 0;
  const char* p = lua_tolstring(L, 1, &n);
  std::string_view path(p, n);
  lua_pushglobaltable(L);
  size_t start = 0;
  // For "a.b": start 0 finds the dot at 1 and looks up "a"; start 2 finds none, so dot becomes 3
  // and "b" is looked up; start 4 is past the size and ends the loop.
  while (start <= path.size()) {
    size_t dot = path.find('.', start);
    if (dot == std::string_view::npos) dot = path.size();
    int t = lua_type(L, -1);
    // A step through nil, a number or a string gives nil instead of an error, so a missing part of
    // the path reads as a missing value.
    if (t != LUA_TTABLE && t != LUA_TUSERDATA) {
      lua_pushnil(L);
      return 1;
    }
    lua_pushlstring(L, path.data() + start, dot - start);
    lua_gettable(L, -2);
    lua_remove(L, -2);
    start = dot + 1;
  }
  return 1;
}

}  // namespace

bool PCall(lua_State* L, int nargs, int nresults, std::string* err) {
  // With top 5 and two arguments the function sits at 3. The handler is inserted there and moves
  // the function to 4; a failure cuts the stack back to 2, and success removes the handler so the
  // results slide down.
  int fn = lua_gettop(L) - nargs;
  lua_pushcfunction(L, Traceback);
  lua_insert(L, fn);
  if (!PCallWith(L, fn, nargs, nresults, err)) {
    lua_settop(L, fn - 1);
    return false;
  }
  lua_remove(L, fn);
  return true;
}

// Takes the stack index of a handler already in place, so one handler can serve several calls. The
// handler stays on the stack either way; on failure the function, its arguments and the error are
// gone.
bool PCallWith(lua_State* L, int handler, int nargs, int nresults, std::string* err) {
  if (lua_pcall(L, nargs, nresults, handler) == LUA_OK) return true;
  size_t n = 0;
  const char* s = lua_tolstring(L, -1, &n);
  if (err) *err = s ? std::string(s, n) : std::string("script error");
  lua_pop(L, 1);
  return false;
}

namespace {
// Counted per thread, not per state. Comparing ScriptErrorCount before and after a call tells
// whether it logged an error.
thread_local uint64_t scriptErrors = 0;
}

void LogScriptError(const std::string& err) {
  ++scriptErrors;
  Debug::LogError(err);
}

uint64_t ScriptErrorCount() { return scriptErrors; }

void RaiseInvalidArguments(lua_State* L, const std::string& fullName) {
  lua_pushfstring(L, "invalid arguments to method: %s", fullName.c_str());
  lua_error(L);
  std::abort();  // lua_error does not return
}

void RaiseDestroyed(lua_State* L, const std::string& fullName) {
  lua_pushfstring(L, "%s called on a destroyed or null object", fullName.c_str());
  lua_error(L);
  std::abort();
}

const ClassInfo* FindClass(lua_State* L, std::type_index type) {
  LuaState* s = LuaState::From(L);
  return s ? s->FindClass(type) : nullptr;
}

// Pushes exactly one value on every path. The class bound for the object's runtime type is
// preferred; the fallback, the type the caller knows, serves objects whose exact type was not
// bound.
void PushObject(lua_State* L, Object* obj, std::type_index fallback) {
  if (!obj || !obj->IsAlive()) {
    lua_pushnil(L);
    return;
  }
  LuaState* s = LuaState::From(L);
  const ClassInfo* cls = s ? s->FindClass(typeid(*obj)) : nullptr;
  if (!cls && s) cls = s->FindClass(fallback);
  if (!cls) {
    Debug::LogErrorFormat("no script class bound for host object {}", obj->name());
    lua_pushnil(L);
    return;
  }
  ObjectId id = obj->id();
  // Generation in the high half, index in the low: generation 2 and index 5 give 8589934597. An
  // object reusing an index under a new generation therefore gets another key.
  lua_Integer key = lua_Integer((uint64_t(id.generation) << 32) | id.index);
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kObjectCache);
  lua_rawgeti(L, -1, key);
  // Reusing the cached userdata gives a script the same value for the same object, so it works as
  // a table key. The class is compared too, since a class bound later or another fallback can
  // change the choice.
  if (Handle* h = ToHandle(L, -1); h && h->cls == cls && h->id == id) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  void* mem = NewHandle(L);
  new (mem) Handle{cls, id, nullptr};
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_rawseti(L, -3, key);
  lua_remove(L, -2);
}

// Unlike PushObject this keeps no cache: pushing one value twice makes two userdata, equal through
// InstanceEq but distinct as table keys. cls must match the type p points to, because base
// conversions start from it.
void PushShared(lua_State* L, std::shared_ptr<void> p, const ClassInfo* cls) {
  if (!p || !cls) {
    if (p) Debug::LogError("no script class bound for a host value");
    lua_pushnil(L);
    return;
  }
  void* mem = NewHandle(L);
  new (mem) Handle{cls, ObjectId{}, std::move(p)};
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
  lua_setmetatable(L, -2);
}

// A class counts as derived from itself, and a null c gives false.
bool Derives(const ClassInfo* c, const ClassInfo* target) {
  for (; c; c = c->base)
    if (c == target) return true;
  return false;
}

// True means the value is one of our handles, not that its object still exists: for a destroyed
// engine object out.object is null and the caller must test it.
bool ResolveReceiver(lua_State* L, int idx, Receiver& out) {
  Handle* h = ToHandle(L, idx);
  if (!h) return false;
  out.cls = h->cls;
  if (h->cls->engineObject)
    out.object = ObjectDB::Resolve(h->id);
  else
    out.ptr = h->ptr.get();
  return true;
}

// Walks one base at a time because a base part may lie at another address than the whole object,
// which a cast of a void pointer cannot know. target must be in the chain: a class without a base
// has no toBase to call. Dispatch checks this with Derives.
void* PlainAs(const Receiver& r, const ClassInfo* target) {
  void* p = r.ptr;
  for (const ClassInfo* c = r.cls; p && c && c != target; c = c->base) p = c->toBase(p);
  return p;
}

// nil fits every class, so scripts can pass it for an object argument; an absent argument does
// not.
bool IsHandleOf(lua_State* L, int idx, const ClassInfo* target) {
  if (lua_isnil(L, idx)) return true;
  Handle* h = ToHandle(L, idx);
  return h && Derives(h->cls, target);
}

Object* ToObject(lua_State* L, int idx) {
  Handle* h = ToHandle(L, idx);
  return h && h->cls->engineObject ? ObjectDB::Resolve(h->id) : nullptr;
}

std::shared_ptr<void> ToShared(lua_State* L, int idx, const ClassInfo* target) {
  Handle* h = ToHandle(L, idx);
  if (!h || h->cls->engineObject || !Derives(h->cls, target)) return nullptr;
  void* p = h->ptr.get();
  for (const ClassInfo* c = h->cls; c != target; c = c->base) p = c->toBase(p);
  // Shares ownership with the handle's pointer but points at the base part, so the whole object
  // stays alive while the result does.
  return std::shared_ptr<void>(h->ptr, p);
}

const ClassInfo* HandleClass(lua_State* L, int idx) {
  Handle* h = ToHandle(L, idx);
  return h ? h->cls : nullptr;
}

// A handle whose object is gone counts as null here, although Lua's own == nil is false for it.
// That gap is why scripts get IsNull.
bool IsNullValue(lua_State* L, int idx) {
  if (lua_isnoneornil(L, idx)) return true;
  Handle* h = ToHandle(L, idx);
  if (!h) return false;
  return h->cls->engineObject ? ObjectDB::Resolve(h->id) == nullptr : h->ptr == nullptr;
}

void AddOverload(lua_State* L, ClassInfo* cls, const std::string& name, bool isStatic, Overload o) {
  auto& slot = cls->methods[name];
  const bool first = !slot;
  if (first) {
    slot = std::make_unique<MethodInfo>();
    slot->fullName = cls->name + "." + name;
    slot->isStatic = isStatic;
    slot->cls = cls;
  }
  slot->overloads.push_back(std::move(o));
  // One form runs through its own entry when it has one; a second form switches to the general
  // dispatch.
  if (first || slot->overloads.size() == 2) {
    const Overload& only = slot->overloads.front();
    const bool direct = first && only.direct;
    lua_rawgeti(L, LUA_REGISTRYINDEX, isStatic ? cls->classTableRef : cls->methodsRef);
    lua_pushstring(L, name.c_str());
    // A direct entry gets its form's own data, Dispatch the whole MethodInfo. The latter is held
    // by unique_ptr, so its address does not change as more methods are added.
    lua_pushlightuserdata(L, direct ? const_cast<void*>(only.data.get()) : slot.get());
    lua_pushcclosure(L, direct ? only.direct : Dispatch, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
}

// This class and every class bound on it look properties up after their methods. A marked class
// has every class derived from it marked (a base given later passes its mark down too), so a
// class's second property scans nothing.
static void MarkInstanceProps(lua_State* L, ClassInfo* cls) {
  if (cls->instanceProps) return;
  auto mark = [L](ClassInfo* c) {
    if (c->instanceProps) return;
    c->instanceProps = true;
    SetInstanceIndex(L, c);
  };
  LuaState* s = cls->hasDerived ? LuaState::From(L) : nullptr;
  if (!s) return mark(cls);
  // The list includes cls itself, because Derives accepts equal classes.
  for (ClassInfo* c : s->ClassesDerivedFrom(cls)) mark(c);
}

// base must be non-null and already bound, as its methods table is read here. Chaining the methods
// tables through __index lets Lua find inherited methods at any depth by itself.
void SetBase(lua_State* L, ClassInfo* cls, const ClassInfo* base, std::function<void*(void*)> toBase) {
  cls->base = base;
  base->hasDerived = true;
  cls->toBase = std::move(toBase);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->methodsRef);
  lua_createtable(L, 0, 1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, base->methodsRef);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
  // Covers a base that got its properties before this call; those added later reach cls through
  // hasDerived.
  if (base->instanceProps) MarkInstanceProps(L, cls);
}

void AddProperty(lua_State* L, ClassInfo* cls, const std::string& name, bool isStatic, PropertyInfo p) {
  auto& map = isStatic ? cls->staticProps : cls->props;
  // Binding a name again replaces the contents of the same node.
  PropertyInfo& slot = map[name] = std::move(p);  // nodes stay put: the table keeps their address
  lua_rawgeti(L, LUA_REGISTRYINDEX, isStatic ? cls->staticPropsRef : cls->propsRef);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushlightuserdata(L, &slot);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  if (!isStatic) MarkInstanceProps(L, cls);
}

}  // namespace detail

// ---- references ----

LuaRef& LuaRef::operator=(LuaRef&& o) noexcept {
  if (this != &o) {
    Release();
    core_ = std::move(o.core_);
    ref_ = o.ref_;
    // Without this both references would own the slot, and it would be queued for release twice.
    o.ref_ = 0;
  }
  return *this;
}

// Slots from luaL_ref that hold a value are positive; 0 marks an empty reference. core_->L turns
// null when the state closes, which invalidates references that outlive it.
bool LuaRef::valid() const { return ref_ >= 1 && core_ && core_->L; }

// Queues the slot under the lock and makes no Lua call, so it need not run on the state's thread.
// After the state has closed there is nothing left to free.
void LuaRef::Release() {
  if (core_ && ref_ >= 1) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->L) core_->dropped.push_back(ref_);
  }
  ref_ = 0;
  core_.reset();
}

// Takes a second registry slot for the same value, so that the copy and the original can be
// released independently.
LuaRef LuaRef::Clone() const {
  lua_State* L = state();
  if (!L || !valid()) return {};
  Push(L);
  LuaRef r = FromStack(L, -1);
  lua_pop(L, 1);
  return r;
}

void LuaRef::Push(lua_State* L) const {
  if (valid())
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  else
    lua_pushnil(L);
}

LuaRef LuaRef::FromStack(lua_State* L, int idx) {
  LuaRef r;
  LuaState* s = LuaState::From(L);
  if (!s || lua_isnoneornil(L, idx)) return r;
  lua_pushvalue(L, idx);
  r.ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
  r.core_ = s->core();
  // Counted down in Collect, not in Release, so slots dropped but not yet collected are still
  // included.
  if (r.ref_ >= 1) ++r.core_->liveRefs;
  return r;
}

bool LuaFunction::CallList(const std::vector<LuaValue>& args) const {
  lua_State* L = state();
  if (!L || !valid()) return false;
  detail::StackGuard g(L);
  // The spare slots are for the function, PCall's handler and what pushing a value needs for a
  // moment. lua_checkstack reports failure instead of raising, which matters outside a protected
  // call.
  if (!lua_checkstack(L, int(args.size()) + 4)) {
    Debug::LogError("too many arguments for a script call");
    return false;
  }
  Push(L);
  for (const LuaValue& v : args) v.Push(L);
  std::string err;
  if (!detail::PCall(L, int(args.size()), 0, &err)) {
    detail::LogScriptError(err);
    return false;
  }
  return true;
}

int64_t LuaTable::Length() const {
  lua_State* L = state();
  if (!L || !valid()) return 0;
  detail::StackGuard g(L);
  Push(L);
  // The raw length: a __len metamethod is not consulted.
  return lua_istable(L, -1) ? int64_t(lua_rawlen(L, -1)) : 0;
}

std::vector<std::pair<LuaValue, LuaValue>> LuaTable::Entries() const {
  std::vector<std::pair<LuaValue, LuaValue>> out;
  lua_State* L = state();
  if (!L || !valid()) return out;
  detail::StackGuard g(L);
  Push(L);
  if (!lua_istable(L, -1)) return out;
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    // lua_next needs the key unchanged for its next step. FromStack takes text only from real
    // strings, so a number key is not converted in place.
    out.emplace_back(LuaValue::FromStack(L, -2), LuaValue::FromStack(L, -1));
    lua_pop(L, 1);
  }
  return out;
}

// ---- values ----

double LuaValue::number() const {
  if (auto* i = std::get_if<int64_t>(&v_)) return double(*i);
  if (auto* d = std::get_if<double>(&v_)) return *d;
  return 0;
}

void LuaValue::Push(lua_State* L) const {
  // The case numbers follow the order of the alternatives in v_; reordering them there means
  // renumbering here.
  switch (v_.index()) {
    case 0:
      lua_pushnil(L);
      break;
    case 1:
      lua_pushboolean(L, std::get<1>(v_));
      break;
    case 2:
      lua_pushinteger(L, std::get<2>(v_));
      break;
    case 3:
      lua_pushnumber(L, std::get<3>(v_));
      break;
    case 4:
      Stack<std::string>::Push(L, std::get<4>(v_));
      break;
    case 5:
      // Objects are held by id and resolved at push time, so one destroyed in between arrives as
      // nil.
      detail::PushObject(L, ObjectDB::Resolve(std::get<5>(v_)), typeid(Object));
      break;
    case 6: {
      const auto& r = std::get<6>(v_);
      if (r)
        r->Push(L);
      else
        lua_pushnil(L);
      break;
    }
  }
}

LuaValue LuaValue::FromStack(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return {};
    case LUA_TBOOLEAN:
      return LuaValue(lua_toboolean(L, idx) != 0);
    case LUA_TNUMBER:
      // Keeps Lua's two number kinds apart: 3 becomes an int64_t, 3.0 a double.
      if (lua_isinteger(L, idx)) return LuaValue(int64_t(lua_tointeger(L, idx)));
      return LuaValue(double(lua_tonumber(L, idx)));
    case LUA_TSTRING:
      return LuaValue(Stack<std::string>::Get(L, idx));
    default:
      break;
  }
  if (Object* o = detail::ToObject(L, idx)) return LuaValue(static_cast<const Object*>(o));
  // Comes after the live object test: what it catches here is a handle whose object is gone, which
  // becomes nil. Tables, functions, coroutines and plain objects go on to a registry reference.
  if (detail::IsNullValue(L, idx)) return {};
  return LuaValue(LuaRef::FromStack(L, idx));
}

// ---- state ----

struct StateAccess {
  static std::optional<std::string> Read(LuaState& s, const std::string& name) {
    if (!s.reader_) return std::nullopt;
    return s.reader_(name);
  }
};

namespace {

// The state's memory comes from free lists by size class kept per thread (a state runs on one
// thread at a time): the tables, strings and coroutines scripts make and drop over and over, and a
// new state after the last one closed, reuse memory instead of asking the heap. Lua hands back
// each block's size, so no header is needed. Blocks up to 4 KiB go by 16 bytes, up to 1 MiB by
// 4 KiB; larger ones and sanitizer builds use the heap.
struct ScriptBlocks {
  rt::detail::RecycledBlocks<16, 257> small;
  rt::detail::RecycledBlocks<4096, 257> large;
  static constexpr size_t kSmallMost = 4096;

  // Lua expects a null pointer when memory runs out, and a C++ exception must not leave its
  // allocator, hence the conversion.
  void* Take(size_t n) noexcept {
    try {
      return n <= kSmallMost ? small.Take(n) : large.Take(n);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  void Give(void* p, size_t n) noexcept {
    if (n <= kSmallMost)
      small.Give(p, n);
    else
      large.Give(p, n);
  }
  // A block taken for `a` bytes serves `b` bytes as it is.
  static bool Serves(size_t a, size_t b) {
    if (a == b) return true;
    // 4096 and 4097 bytes come from different lists, so a resize across that line has to move the
    // block.
    if ((a <= kSmallMost) != (b <= kSmallMost)) return false;
    if (a <= kSmallMost) return decltype(small)::ClassOf(a) == decltype(small)::ClassOf(b);
    const size_t ca = decltype(large)::ClassOf(a), cb = decltype(large)::ClassOf(b);
    // Blocks past the last class come from the heap at their own size, so equal class numbers
    // would not prove there is room.
    return ca == cb && ca < 257;
  }
};
thread_local ScriptBlocks t_scriptBlocks;

void* ScriptAlloc(void*, void* ptr, size_t osize, size_t nsize) {
  if (!rt::detail::kRecycleBlocks) {
    if (nsize == 0) {
      std::free(ptr);
      return nullptr;
    }
    return std::realloc(ptr, nsize);
  }
  ScriptBlocks& blocks = t_scriptBlocks;
  if (!ptr) return nsize == 0 ? nullptr : blocks.Take(nsize);  // osize then names the object kind
  if (nsize == 0) {
    blocks.Give(ptr, osize);
    return nullptr;
  }
  // Keeping the block works because both sizes share a class: when Lua later frees it under the
  // new size, Give files it in the same list.
  if (ScriptBlocks::Serves(osize, nsize)) return ptr;
  void* p = blocks.Take(nsize);
  if (!p) {
    // Lua counts on a shrink never failing: the old block serves the smaller size (a larger block
    // in a smaller class's list, or the heap's, is sound).
    return nsize < osize ? ptr : nullptr;
  }
  std::memcpy(p, ptr, std::min(osize, nsize));
  blocks.Give(ptr, osize);
  return p;
}

// Warnings as the standard auxiliary library's state gives them: off until "@on", off again
// after "@off"; each warning (possibly in pieces) goes to stderr after "Lua warning: " and ends
// with a new line.
void WarnOff(void* ud, const char* message, int tocont);
void WarnOn(void* ud, const char* message, int tocont);
void WarnContinued(void* ud, const char* message, int tocont);

bool WarnControl(lua_State* L, const char* message, int tocont) {
  // A control message comes in one piece starting with '@'; text that continues is an ordinary
  // warning even if it starts that way.
  if (tocont || *message != '@') return false;
  if (std::strcmp(message + 1, "off") == 0)
    lua_setwarnf(L, WarnOff, L);
  else if (std::strcmp(message + 1, "on") == 0)
    lua_setwarnf(L, WarnOn, L);
  return true;  // unknown controls are ignored
}

void WarnOff(void* ud, const char* message, int tocont) { WarnControl(static_cast<lua_State*>(ud), message, tocont); }

void WarnContinued(void* ud, const char* message, int tocont) {
  auto* L = static_cast<lua_State*>(ud);
  std::fputs(message, stderr);
  if (tocont) {
    // The current handler records where in a message we are. warn("a", "b") enters WarnOn with
    // "a", which prints the prefix; "b" then comes straight here, ends the line and restores
    // WarnOn, giving "Lua warning: ab".
    lua_setwarnf(L, WarnContinued, L);
  } else {
    std::fputc('\n', stderr);
    lua_setwarnf(L, WarnOn, L);
  }
  std::fflush(stderr);
}

void WarnOn(void* ud, const char* message, int tocont) {
  if (WarnControl(static_cast<lua_State*>(ud), message, tocont)) return;
  std::fputs("Lua warning: ", stderr);
  WarnContinued(ud, message, tocont);
}

// Lua calls this for an error outside any protected call and aborts the process if it returns, so
// it throws instead.
int Panic(lua_State* L) {
  const char* msg = lua_tostring(L, -1);
  throw LuaError(std::string("unprotected script error: ") + (msg ? msg : "?"));
}

void RemoveFields(lua_State* L, const char* table, std::initializer_list<const char*> names) {
  lua_getglobal(L, table);
  if (lua_istable(L, -1)) {
    for (const char* n : names) {
      lua_pushnil(L);
      lua_setfield(L, -2, n);
    }
  }
  lua_pop(L, 1);
}

// Chunks for `require` come only from the host's reader.
int HostSearcher(lua_State* L) {
  std::string name = luaL_checkstring(L, 1);
  std::string path = name;
  // Module "ui.menu" is asked of the reader as "ui/menu".
  for (char& c : path)
    if (c == '.') c = '/';
  LuaState* s = LuaState::From(L);
  std::optional<std::string> text;
  detail::Guarded(L, [&] {
    text = s ? StateAccess::Read(*s, path) : std::nullopt;
    return 0;
  });
  if (!text) {
    // A string result tells require why this searcher found nothing; it becomes part of the final
    // message.
    lua_pushfstring(L, "no chunk '%s' from the host", path.c_str());
    return 1;
  }
  std::string chunk = "@" + path;
  if (luaL_loadbufferx(L, text->data(), text->size(), chunk.c_str(), "t") != LUA_OK)
    return luaL_error(L, "error loading module '%s':\n\t%s", name.c_str(), lua_tostring(L, -1));
  lua_pushstring(L, path.c_str());
  // The loader and its extra value: require passes the path to the chunk as the second argument.
  return 2;
}

// Must run after the standard libraries are open, since it edits their tables.
void Sandbox(lua_State* L) {
  RemoveFields(L, "os", {"execute", "exit", "remove", "rename", "tmpname", "getenv", "setlocale"});
  lua_pushnil(L);
  lua_setglobal(L, "io");
  lua_pushnil(L);
  lua_setglobal(L, "loadfile");
  lua_pushnil(L);
  lua_setglobal(L, "dofile");

  lua_getglobal(L, "load");
  lua_pushcclosure(L, detail::SafeLoad, 1);
  lua_setglobal(L, "load");

  // debug: only what error reporting needs.
  lua_getglobal(L, "debug");
  lua_createtable(L, 0, 2);
  lua_getfield(L, -2, "traceback");
  lua_setfield(L, -2, "traceback");
  lua_getfield(L, -2, "getinfo");
  lua_setfield(L, -2, "getinfo");
  lua_pushvalue(L, -1);
  lua_setglobal(L, "debug");
  lua_getglobal(L, "package");
  // require answers from package.loaded, so changing the globals alone would still let
  // require("debug") and require("io") return the original libraries.
  lua_getfield(L, -1, "loaded");
  lua_pushvalue(L, -3);
  lua_setfield(L, -2, "debug");
  lua_pushnil(L);
  lua_setfield(L, -2, "io");
  lua_pop(L, 4);

  lua_getglobal(L, "package");
  lua_pushnil(L);
  lua_setfield(L, -2, "loadlib");
  lua_pushnil(L);
  lua_setfield(L, -2, "searchpath");
  lua_pushliteral(L, "");
  lua_setfield(L, -2, "path");
  lua_pushliteral(L, "");
  lua_setfield(L, -2, "cpath");
  lua_getfield(L, -1, "searchers");
  // The new list holds the preload searcher and HostSearcher, leaving out the library's own
  // searchers for Lua files and C modules.
  lua_createtable(L, 2, 0);
  lua_rawgeti(L, -2, 1);  // the preload searcher
  lua_rawseti(L, -2, 1);
  lua_pushcfunction(L, HostSearcher);
  lua_rawseti(L, -2, 2);
  lua_setfield(L, -3, "searchers");
  lua_pop(L, 2);

  lua_pushcfunction(L, detail::IsNullFn);
  lua_setglobal(L, "IsNull");
}

}  // namespace

LuaState::LuaState() : core_(std::make_shared<detail::StateCore>()) {
  L_ = lua_newstate(ScriptAlloc, nullptr);
  if (!L_) throw std::bad_alloc();
  lua_setwarnf(L_, WarnOff, L_);
  *static_cast<LuaState**>(lua_getextraspace(L_)) = this;
  core_->L = L_;
  // Set before the libraries open: that work runs unprotected, and an error in it then surfaces as
  // a LuaError.
  lua_atpanic(L_, Panic);
  luaL_openlibs(L_);
  Sandbox(L_);
  lua_newtable(L_);  // engine object handles, weak so that unreferenced handles are collected
  lua_createtable(L_, 0, 1);
  lua_pushliteral(L_, "v");
  lua_setfield(L_, -2, "__mode");
  lua_setmetatable(L_, -2);
  lua_rawsetp(L_, LUA_REGISTRYINDEX, &detail::kObjectCache);
  detail::OpenModules(L_);
  lua_settop(L_, 0);
  detail::KeepTextRoom();
}

LuaState::~LuaState() {
  {
    // Detaching comes before lua_close because finalizers may drop the last LuaRef to something.
    // The lock must be released by then: Release takes the same mutex, and holding it through the
    // close would deadlock.
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->L = nullptr;
    core_->dropped.clear();
  }
  lua_close(L_);
}

// Lua copies the main thread's extra space into each new coroutine, so this finds the state from a
// coroutine's lua_State as well.
LuaState* LuaState::From(lua_State* L) { return L ? *static_cast<LuaState**>(lua_getextraspace(L)) : nullptr; }

// Pushes the compiled chunk, or sets `err` and pushes nothing.
static bool LoadChunk(lua_State* L, std::string_view text, const std::string& chunkName, std::string* err) {
  if (luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t") != LUA_OK) {
    *err = lua_tostring(L, -1);
    // The message is copied out first; once popped, Lua may collect the string.
    lua_pop(L, 1);
    return false;
  }
  return true;
}

static bool LoadAndRun(lua_State* L, std::string_view text, const std::string& chunkName, std::string* err) {
  return LoadChunk(L, text, chunkName, err) && detail::PCall(L, 0, 0, err);
}

// Checks syntax only: the compiled chunk is dropped without being run.
bool LuaState::Compile(std::string_view text, const std::string& chunkName, std::string& error) {
  detail::StackGuard g(L_);
  if (!LoadChunk(L_, text, chunkName, &error)) return false;
  lua_pop(L_, 1);
  return true;
}

bool LuaState::DoString(std::string_view text, std::string_view chunkName) {
  detail::StackGuard g(L_);
  std::string err;
  if (!LoadAndRun(L_, text, std::string(chunkName), &err)) {
    detail::LogScriptError(err);
    return false;
  }
  return true;
}

void LuaState::DoStringRaising(std::string_view text, std::string_view chunkName) {
  detail::StackGuard g(L_);
  std::string err;
  if (!LoadAndRun(L_, text, std::string(chunkName), &err)) throw LuaError(err);
}

bool LuaState::DoFile(const std::string& name) {
  try {
    DoFileRaising(name);
    return true;
  } catch (const LuaError& e) {
    // Only LuaError is turned into a log entry; another exception thrown by the reader passes
    // through to the caller.
    detail::LogScriptError(e.what());
    return false;
  }
}

void LuaState::DoFileRaising(const std::string& name) {
  // Having no reader counts as the file not being found.
  std::optional<std::string> text = reader_ ? reader_(name) : std::nullopt;
  if (!text) throw LuaError("cannot open " + name + ": No such file or directory");
  detail::StackGuard g(L_);
  std::string err;
  if (!LoadAndRun(L_, *text, "@" + name, &err)) throw LuaError(err);
}

std::optional<std::vector<LuaValue>> LuaState::Eval(std::string_view text, std::string_view chunkName) {
  detail::StackGuard g(L_);
  std::string name(chunkName);
  if (luaL_loadbufferx(L_, text.data(), text.size(), name.c_str(), "t") != LUA_OK) {
    detail::LogScriptError(lua_tostring(L_, -1));
    return std::nullopt;
  }
  // The height below the function. With the chunk at 1, base is 0, and two results land at 1 and
  // 2. The result count is not known beforehand, so it is read from the new top.
  int base = lua_gettop(L_) - 1;
  std::string err;
  if (!detail::PCall(L_, 0, LUA_MULTRET, &err)) {
    detail::LogScriptError(err);
    return std::nullopt;
  }
  // An empty list means the chunk ran and returned nothing; failure is nullopt.
  std::vector<LuaValue> out;
  for (int i = base + 1; i <= lua_gettop(L_); ++i) out.push_back(LuaValue::FromStack(L_, i));
  return out;
}

// Leaves exactly one value on the stack even on failure, so callers can ignore the result and
// examine the top. An error raised during the lookup is dropped and reads as nil.
static bool PushPath(lua_State* L, std::string_view path) {
  lua_pushcfunction(L, detail::LookupPath);
  lua_pushlstring(L, path.data(), path.size());
  std::string err;
  if (!detail::PCall(L, 1, 1, &err)) {
    lua_pushnil(L);
    return false;
  }
  return true;
}

LuaFunction LuaState::GetFunction(std::string_view path, bool logMiss) {
  detail::StackGuard g(L_);
  PushPath(L_, path);
  int top = lua_gettop(L_);
  bool callable = lua_isfunction(L_, -1);
  // Objects with a __call metamethod count as functions. luaL_getmetafield pushes the field it
  // finds, so the stack is cut back to leave the object itself on top.
  if (!callable && !lua_isnil(L_, -1) && luaL_getmetafield(L_, -1, "__call") != LUA_TNIL) {
    callable = true;
    lua_settop(L_, top);
  }
  if (!callable) {
    if (logMiss) Debug::LogWarning(fmt::format("Lua function {} not exists", path));
    return {};
  }
  return LuaFunction(LuaRef::FromStack(L_, -1));
}

LuaTable LuaState::GetTable(std::string_view path, bool logMiss) {
  detail::StackGuard g(L_);
  PushPath(L_, path);
  if (!lua_istable(L_, -1)) {
    if (logMiss) Debug::LogWarning(fmt::format("Lua table {} not exists", path));
    return {};
  }
  return LuaTable(LuaRef::FromStack(L_, -1));
}

LuaValue LuaState::GetGlobal(std::string_view path) {
  detail::StackGuard g(L_);
  PushPath(L_, path);
  return LuaValue::FromStack(L_, -1);
}

// Takes the value off the stack. Lookups and writes are raw, so placing a name inside a bound
// class's table does not go through ClassIndex or ClassNewIndex.
void LuaState::SetGlobalFromTop(std::string_view path) {
  int value = lua_gettop(L_);
  lua_pushglobaltable(L_);
  size_t start = 0;
  for (;;) {
    size_t dot = path.find('.', start);
    if (dot == std::string_view::npos) break;
    lua_pushlstring(L_, path.data() + start, dot - start);
    lua_rawget(L_, -2);
    // For "A.B.C", missing tables A and B are created on the way; a value there that is not a
    // table is replaced by one.
    if (!lua_istable(L_, -1)) {
      lua_pop(L_, 1);
      lua_newtable(L_);
      lua_pushlstring(L_, path.data() + start, dot - start);
      lua_pushvalue(L_, -2);
      lua_rawset(L_, -4);
    }
    lua_remove(L_, -2);
    start = dot + 1;
  }
  lua_pushlstring(L_, path.data() + start, path.size() - start);
  lua_pushvalue(L_, value);
  lua_rawset(L_, -3);
  lua_settop(L_, value - 1);
}

LuaTable LuaState::NewTable() {
  detail::StackGuard g(L_);
  lua_newtable(L_);
  return LuaTable(LuaRef::FromStack(L_, -1));
}

// Run this on the state's thread: here queued slots really leave the registry, and until then
// their values cannot be garbage collected. The swap keeps the lock short, so no Lua work happens
// under it.
int LuaState::Collect() {
  std::vector<int> refs;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    refs.swap(core_->dropped);
  }
  for (int r : refs) luaL_unref(L_, LUA_REGISTRYINDEX, r);
  core_->liveRefs -= int(refs.size());
  return int(refs.size());
}

void LuaState::FullGC() { lua_gc(L_, LUA_GCCOLLECT); }

// True when the step completed a collection cycle.
bool LuaState::StepGC(int kb) { return lua_gc(L_, LUA_GCSTEP, kb) != 0; }

size_t LuaState::memoryInUse() const {
  // Lua reports whole KiB and the remaining bytes separately: 3 and 100 make 3172.
  return size_t(lua_gc(L_, LUA_GCCOUNT)) * 1024 + size_t(lua_gc(L_, LUA_GCCOUNTB));
}

int LuaState::CheckStack() {
  int top = lua_gettop(L_);
  if (top > 0) {
    Debug::LogWarning(fmt::format("Lua stack holds {} leftover values", top));
    lua_settop(L_, 0);
  }
  return top;
}

detail::ClassInfo* LuaState::AddClass(std::string name, std::type_index type, bool engineObject) {
  // Checked before anything is stored, so a refused class leaves the state unchanged.
  if (byName_.count(name) || byType_.count(type)) throw std::logic_error("class bound twice: " + name);
  auto info = std::make_unique<detail::ClassInfo>();
  // This address goes into closures, maps and handles. It stays fixed because classes_ holds the
  // record by unique_ptr, so growing the vector moves the pointers and not the records.
  detail::ClassInfo* c = info.get();
  c->name = name;
  c->type = type;
  c->engineObject = engineObject;
  classes_.push_back(std::move(info));
  byName_[name] = c;
  byType_[type] = c;

  detail::StackGuard g(L_);
  // Metatable of the instances.
  lua_createtable(L_, 0, 8);
  lua_pushstring(L_, name.c_str());
  lua_setfield(L_, -2, "__name");
  lua_pushlightuserdata(L_, c);
  lua_rawsetp(L_, -2, &detail::kHandleTag);
  lua_pushlightuserdata(L_, c);
  lua_pushcclosure(L_, detail::InstanceNewIndex, 1);
  lua_setfield(L_, -2, "__newindex");
  lua_pushcfunction(L_, detail::InstanceToString);
  lua_setfield(L_, -2, "__tostring");
  lua_pushcfunction(L_, detail::InstanceEq);
  lua_setfield(L_, -2, "__eq");
  lua_pushcfunction(L_, detail::InstanceGc);
  lua_setfield(L_, -2, "__gc");
  c->metatableRef = luaL_ref(L_, LUA_REGISTRYINDEX);

  lua_newtable(L_);
  c->methodsRef = luaL_ref(L_, LUA_REGISTRYINDEX);
  lua_newtable(L_);
  c->propsRef = luaL_ref(L_, LUA_REGISTRYINDEX);
  lua_newtable(L_);
  c->staticPropsRef = luaL_ref(L_, LUA_REGISTRYINDEX);
  // Reads metatableRef and methodsRef, so both must be set by now.
  detail::SetInstanceIndex(L_, c);

  // The class table: static functions, "New", "__tostring"; static fields through its metatable.
  lua_newtable(L_);
  lua_pushcfunction(L_, detail::InstanceToString);
  lua_setfield(L_, -2, "__tostring");
  lua_createtable(L_, 0, 2);
  lua_pushlightuserdata(L_, c);
  lua_pushcclosure(L_, detail::ClassIndex, 1);
  lua_setfield(L_, -2, "__index");
  lua_pushlightuserdata(L_, c);
  lua_pushcclosure(L_, detail::ClassNewIndex, 1);
  lua_setfield(L_, -2, "__newindex");
  lua_setmetatable(L_, -2);
  // One copy for the registry, one for SetGlobalFromTop to consume. The registry copy keeps the
  // class table alive for the binder even if a script overwrites the global.
  lua_pushvalue(L_, -1);
  c->classTableRef = luaL_ref(L_, LUA_REGISTRYINDEX);
  SetGlobalFromTop(name);
  return c;
}

std::vector<detail::ClassInfo*> LuaState::ClassesDerivedFrom(const detail::ClassInfo* base) const {
  std::vector<detail::ClassInfo*> out;
  for (const auto& c : classes_)
    if (detail::Derives(c.get(), base)) out.push_back(c.get());
  return out;
}

const detail::ClassInfo* LuaState::FindClass(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

const detail::ClassInfo* LuaState::FindClass(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

}  // namespace rt::lua
