#pragma once
// Conversions between host values and the Lua stack.
//
// Stack<T>::Is(L, i) tells whether the value at i converts to T (overload selection uses it),
// Stack<T>::Get(L, i) converts it (call only after Is), Stack<T>::Push(L, v) pushes a host value.
//
// Numbers to integer types: a Lua integer is clamped to the target range; a float is truncated
// toward zero, NaN gives 0 and values beyond the range clamp to its lowest or highest value (so
// 1.9 -> 1, -1.9 -> -1, 1e10 -> INT32_MAX, -inf -> INT32_MIN for int32). Booleans convert only
// from Lua booleans. Strings from strings or nil (nil gives "" or nullopt). Engine objects are
// held as ObjectId in userdata: a destroyed object arrives as null and is pushed as nil.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include <lua.hpp>

#include "runtime/engine/object.h"
#include "runtime/lua/lua_ref.h"

namespace rt::lua {

// Byte strings cross as Lua strings.
using Bytes = std::vector<uint8_t>;

// A converted script value of any type, for calls whose arity is only known at run time.
class LuaValue {
 public:
  using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, ObjectId, std::shared_ptr<LuaRef>>;
  LuaValue() = default;
  LuaValue(std::nullptr_t) {}                    // NOLINT
  LuaValue(bool b) : v_(b) {}                    // NOLINT
  LuaValue(int32_t i) : v_(int64_t(i)) {}        // NOLINT
  LuaValue(int64_t i) : v_(i) {}                 // NOLINT
  LuaValue(float d) : v_(double(d)) {}           // NOLINT
  LuaValue(double d) : v_(d) {}                  // NOLINT
  LuaValue(std::string s) : v_(std::move(s)) {}  // NOLINT
  LuaValue(const char* s) {
    if (s) v_ = std::string(s);
  }  // NOLINT
  LuaValue(const Object* o) {
    if (o && o->IsAlive()) v_ = o->id();
  }                                                                   // NOLINT
  LuaValue(LuaRef r) : v_(std::make_shared<LuaRef>(std::move(r))) {}  // NOLINT

  bool isNil() const { return v_.index() == 0; }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(v_);
  }
  template <class T>
  const T& as() const {
    return std::get<T>(v_);
  }
  // Number of either subtype as double (0 otherwise).
  double number() const;
  const Storage& storage() const { return v_; }
  void Push(lua_State* L) const;
  static LuaValue FromStack(lua_State* L, int idx);

 private:
  Storage v_;
};

namespace detail {

// The host class a userdata belongs to (registered per state by ClassBinder).
struct ClassInfo;

// Finds the class bound for a C++ type in this state, or null.
const ClassInfo* FindClass(lua_State* L, std::type_index type);
// Pushes an engine object under its most derived bound class (`fallback` when the dynamic type is
// unbound); nil when dead or when no class is bound.
void PushObject(lua_State* L, Object* obj, std::type_index fallback);
// Pushes a plain host object held by shared ownership; nil when null or unbound.
void PushShared(lua_State* L, std::shared_ptr<void> p, const ClassInfo* cls);
// Whether the value at idx is one of our host handles whose class is `target` or derives from it.
// Nil counts as a match (a null object). Destroyed engine objects match too (they arrive as null).
bool IsHandleOf(lua_State* L, int idx, const ClassInfo* target);
// The engine object behind the handle at idx (null for nil, dead objects and other values).
Object* ToObject(lua_State* L, int idx);
// The plain object behind the handle at idx as a pointer to `target`, sharing ownership.
std::shared_ptr<void> ToShared(lua_State* L, int idx, const ClassInfo* target);
// Whether the value at idx is nil or a handle of a destroyed engine object.
bool IsNullValue(lua_State* L, int idx);
// The class of the host handle at idx, or null for any other value.
const ClassInfo* HandleClass(lua_State* L, int idx);

// A float at idx truncated into I (the rare case of NumberTo, kept out of the callers' way).
template <class I>
[[gnu::noinline]] I FloatTo(lua_State* L, int idx) {
  constexpr I lo = std::numeric_limits<I>::min();
  constexpr I hi = std::numeric_limits<I>::max();
  double d = lua_tonumber(L, idx);
  if (std::isnan(d)) return 0;
  d = std::trunc(d);
  // double(hi) may round up to 2^bits; anything at or above it is out of range.
  if (d <= double(lo)) return lo;
  if (d >= double(hi)) return hi;
  return I(d);
}

template <class I>
I NumberTo(lua_State* L, int idx) {
  constexpr I lo = std::numeric_limits<I>::min();
  constexpr I hi = std::numeric_limits<I>::max();
  // One call for integers and for floats with an integral value in range (the same number either
  // way); other floats are truncated apart.
  int isInteger = 0;
  const lua_Integer v = lua_tointegerx(L, idx, &isInteger);
  if (!isInteger) [[unlikely]]
    return FloatTo<I>(L, idx);
  if constexpr (std::is_signed_v<I>) {
    if (v < lua_Integer(lo)) return lo;
  } else {
    if (v < 0) return 0;
  }
  if constexpr (sizeof(I) < sizeof(lua_Integer))
    if (v > lua_Integer(hi)) return hi;
  return I(v);
}

template <class T>
struct IsStdFunction : std::false_type {};
template <class R, class... A>
struct IsStdFunction<std::function<R(A...)>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

}  // namespace detail

template <class T, class Enable = void>
struct Stack;

template <>
struct Stack<bool> {
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
  static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
  static T Get(lua_State* L, int i) { return detail::NumberTo<T>(L, i); }
  // uint64 values above INT64_MAX wrap into negative Lua integers (same bits).
  static void Push(lua_State* L, T v) { lua_pushinteger(L, lua_Integer(v)); }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
  static T Get(lua_State* L, int i) { return T(detail::NumberTo<std::underlying_type_t<T>>(L, i)); }
  static void Push(lua_State* L, T v) { lua_pushinteger(L, lua_Integer(v)); }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
  static T Get(lua_State* L, int i) { return T(lua_tonumber(L, i)); }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, lua_Number(v)); }
};

template <>
struct Stack<std::string> {
  static bool Is(lua_State* L, int i) {
    int t = lua_type(L, i);
    return t == LUA_TSTRING || t == LUA_TNIL;
  }
  static std::string Get(lua_State* L, int i) {
    size_t n = 0;
    const char* s = lua_type(L, i) == LUA_TSTRING ? lua_tolstring(L, i, &n) : nullptr;
    return s ? std::string(s, n) : std::string();
  }
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

// Views read the string on the stack: valid while it stays there.
template <>
struct Stack<std::string_view> {
  static bool Is(lua_State* L, int i) { return Stack<std::string>::Is(L, i); }
  static std::string_view Get(lua_State* L, int i) {
    size_t n = 0;
    const char* s = lua_type(L, i) == LUA_TSTRING ? lua_tolstring(L, i, &n) : nullptr;
    return s ? std::string_view(s, n) : std::string_view();
  }
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};

// A null C string is nil.
template <>
struct Stack<const char*> {
  static void Push(lua_State* L, const char* v) { v ? (void)lua_pushstring(L, v) : lua_pushnil(L); }
};
template <size_t N>
struct Stack<char[N]> {
  static void Push(lua_State* L, const char* v) { lua_pushstring(L, v); }
};

template <>
struct Stack<Bytes> {
  static bool Is(lua_State* L, int i) {
    int t = lua_type(L, i);
    return t == LUA_TSTRING || t == LUA_TNIL;
  }
  static Bytes Get(lua_State* L, int i) {
    size_t n = 0;
    const char* s = lua_type(L, i) == LUA_TSTRING ? lua_tolstring(L, i, &n) : nullptr;
    return s ? Bytes(reinterpret_cast<const uint8_t*>(s), reinterpret_cast<const uint8_t*>(s) + n) : Bytes();
  }
  static void Push(lua_State* L, const Bytes& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
};

// nil <-> nullopt (a null string is nil).
template <class T>
struct Stack<std::optional<T>> {
  static bool Is(lua_State* L, int i) { return lua_isnil(L, i) || Stack<T>::Is(L, i); }
  static std::optional<T> Get(lua_State* L, int i) {
    if (lua_isnil(L, i)) return std::nullopt;
    return Stack<T>::Get(L, i);
  }
  static void Push(lua_State* L, const std::optional<T>& v) { v ? Stack<T>::Push(L, *v) : lua_pushnil(L); }
};

template <>
struct Stack<std::nullptr_t> {
  static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

template <>
struct Stack<LuaValue> {
  static bool Is(lua_State*, int) { return true; }
  static LuaValue Get(lua_State* L, int i) { return LuaValue::FromStack(L, i); }
  static void Push(lua_State* L, const LuaValue& v) { v.Push(L); }
};

template <>
struct Stack<LuaRef> {
  static bool Is(lua_State*, int) { return true; }
  static LuaRef Get(lua_State* L, int i) { return LuaRef::FromStack(L, i); }
  static void Push(lua_State* L, const LuaRef& v) { v.Push(L); }
};
template <>
struct Stack<LuaFunction> {
  static bool Is(lua_State* L, int i) {
    int t = lua_type(L, i);
    return t == LUA_TFUNCTION || t == LUA_TNIL;
  }
  static LuaFunction Get(lua_State* L, int i) { return LuaFunction(LuaRef::FromStack(L, i)); }
  static void Push(lua_State* L, const LuaFunction& v) { v.Push(L); }
};
template <>
struct Stack<LuaTable> {
  static bool Is(lua_State* L, int i) {
    int t = lua_type(L, i);
    return t == LUA_TTABLE || t == LUA_TNIL;
  }
  static LuaTable Get(lua_State* L, int i) { return LuaTable(LuaRef::FromStack(L, i)); }
  static void Push(lua_State* L, const LuaTable& v) { v.Push(L); }
};

// Engine objects by pointer: nil is null, a destroyed object is null, another class is refused.
template <class T>
struct Stack<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
  static bool Is(lua_State* L, int i) {
    const detail::ClassInfo* c = detail::FindClass(L, typeid(T));
    return c ? detail::IsHandleOf(L, i, c) : lua_isnil(L, i);
  }
  static T* Get(lua_State* L, int i) { return dynamic_cast<T*>(detail::ToObject(L, i)); }
  static void Push(lua_State* L, T* v) { detail::PushObject(L, v, typeid(T)); }
};

template <class T>
struct Stack<Ref<T>> {
  static bool Is(lua_State* L, int i) { return Stack<T*>::Is(L, i); }
  static Ref<T> Get(lua_State* L, int i) { return Ref<T>(Stack<T*>::Get(L, i)); }
  static void Push(lua_State* L, const Ref<T>& v) { Stack<T*>::Push(L, v.get()); }
};

// Plain host objects bound by ClassBinder, shared with the scripts.
template <class T>
struct Stack<std::shared_ptr<T>, std::enable_if_t<!std::is_base_of_v<Object, T>>> {
  static bool Is(lua_State* L, int i) {
    const detail::ClassInfo* c = detail::FindClass(L, typeid(T));
    return c ? detail::IsHandleOf(L, i, c) : lua_isnil(L, i);
  }
  static std::shared_ptr<T> Get(lua_State* L, int i) {
    const detail::ClassInfo* c = detail::FindClass(L, typeid(T));
    return c ? std::static_pointer_cast<T>(detail::ToShared(L, i, c)) : nullptr;
  }
  static void Push(lua_State* L, const std::shared_ptr<T>& v) {
    detail::PushShared(L, std::const_pointer_cast<std::remove_const_t<T>>(v),
                       detail::FindClass(L, typeid(std::remove_const_t<T>)));
  }
};

// Arrays and lists cross as sequence tables.
template <class T>
struct Stack<std::vector<T>, std::enable_if_t<!std::is_same_v<T, uint8_t>>> {
  static bool Is(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TTABLE) return lua_isnil(L, i);
    lua_Integer n = lua_Integer(lua_rawlen(L, i));
    for (lua_Integer k = 1; k <= n; ++k) {
      lua_rawgeti(L, i, k);
      bool ok = Stack<T>::Is(L, -1);
      lua_pop(L, 1);
      if (!ok) return false;
    }
    return true;
  }
  static std::vector<T> Get(lua_State* L, int i) {
    std::vector<T> out;
    if (lua_type(L, i) != LUA_TTABLE) return out;
    lua_Integer n = lua_Integer(lua_rawlen(L, i));
    out.reserve(size_t(n));
    for (lua_Integer k = 1; k <= n; ++k) {
      lua_rawgeti(L, i, k);
      out.push_back(Stack<T>::Get(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  static void Push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, int(v.size()), 0);
    for (size_t k = 0; k < v.size(); ++k) {
      Stack<T>::Push(L, v[k]);
      lua_rawseti(L, -2, lua_Integer(k + 1));
    }
  }
};

// Script functions become host callbacks; nil gives an empty callback. The function is released
// (through the state's queue) when the last copy of the callback is dropped, on any thread.
template <class R, class... A>
struct Stack<std::function<R(A...)>> {
  static bool Is(lua_State* L, int i) {
    int t = lua_type(L, i);
    return t == LUA_TFUNCTION || t == LUA_TNIL;
  }
  static std::function<R(A...)> Get(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TFUNCTION) return {};
    auto fn = std::make_shared<LuaFunction>(LuaRef::FromStack(L, i));
    return [fn](A... a) -> R {
      if constexpr (std::is_void_v<R>) {
        fn->Call(a...);
      } else {
        return fn->template CallR<R>(a...).value_or(R{});
      }
    };
  }
};

namespace detail {

template <class T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T>
void PushValue(lua_State* L, const T& v) {
  using B = Bare<T>;
  if constexpr (std::is_array_v<B>) {
    Stack<const char*>::Push(L, v);
  } else if constexpr (std::is_pointer_v<B> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<B>>>) {
    Stack<std::remove_cv_t<std::remove_pointer_t<B>>*>::Push(
        L, const_cast<std::remove_cv_t<std::remove_pointer_t<B>>*>(v));
  } else {
    Stack<B>::Push(L, v);
  }
}

// Runs the function below its `nargs` arguments under the traceback handler. On error the error
// text (with traceback) goes to `err` and the stack is as before the function was pushed.
bool PCall(lua_State* L, int nargs, int nresults, std::string* err);
// The same with the traceback handler already on the stack at `handler`, below the function (so
// nothing is moved); on error the error value is popped.
bool PCallWith(lua_State* L, int handler, int nargs, int nresults, std::string* err);
// The message handler of protected calls: the error with its traceback.
int Traceback(lua_State* L);
void LogScriptError(const std::string& err);
// How many script errors this thread has logged so far: a host callback made from a script
// function logs its error instead of raising it, and a caller that must know compares counts.
uint64_t ScriptErrorCount();

// Restores the stack height on scope exit.
class StackGuard {
 public:
  explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  StackGuard(lua_State* L, int top) : L_(L), top_(top) {}
  ~StackGuard() { lua_settop(L_, top_); }
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;

 private:
  lua_State* L_;
  int top_;
};

}  // namespace detail

// Thrown by raising calls.
class LuaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline lua_State* LuaFunction::PushForCall(int* handler) const {
  lua_State* L = core_ ? core_->L : nullptr;
  if (!L || ref_ < 1) return nullptr;
  lua_pushcfunction(L, detail::Traceback);
  *handler = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  return L;
}

template <class... A>
bool LuaFunction::Call(const A&... a) const {
  int h = 0;
  lua_State* L = PushForCall(&h);
  if (!L) return false;
  detail::StackGuard g(L, h - 1);
  (detail::PushValue(L, a), ...);
  std::string err;
  if (!detail::PCallWith(L, h, int(sizeof...(A)), 0, &err)) {
    detail::LogScriptError(err);
    return false;
  }
  return true;
}

template <class R, class... A>
std::optional<R> LuaFunction::CallR(const A&... a) const {
  int h = 0;
  lua_State* L = PushForCall(&h);
  if (!L) return std::nullopt;
  detail::StackGuard g(L, h - 1);
  (detail::PushValue(L, a), ...);
  std::string err;
  if (!detail::PCallWith(L, h, int(sizeof...(A)), 1, &err)) {
    detail::LogScriptError(err);
    return std::nullopt;
  }
  if (!Stack<R>::Is(L, -1)) return std::nullopt;
  return Stack<R>::Get(L, -1);
}

template <class... A>
std::optional<std::vector<LuaValue>> LuaFunction::CallMulti(const A&... a) const {
  int h = 0;
  lua_State* L = PushForCall(&h);
  if (!L) return std::nullopt;
  detail::StackGuard g(L, h - 1);
  const int base = h;
  (detail::PushValue(L, a), ...);
  std::string err;
  if (!detail::PCallWith(L, h, int(sizeof...(A)), LUA_MULTRET, &err)) {
    detail::LogScriptError(err);
    return std::nullopt;
  }
  std::vector<LuaValue> out;
  for (int i = base + 1; i <= lua_gettop(L); ++i) out.push_back(LuaValue::FromStack(L, i));
  return out;
}

template <class... A>
void LuaFunction::CallRaising(const A&... a) const {
  int h = 0;
  lua_State* L = PushForCall(&h);
  if (!L) throw LuaError("call of an invalid script function reference");
  detail::StackGuard g(L, h - 1);
  (detail::PushValue(L, a), ...);
  std::string err;
  if (!detail::PCallWith(L, h, int(sizeof...(A)), 0, &err)) throw LuaError(err);
}

template <class R, class... A>
R LuaFunction::CallRaisingR(const A&... a) const {
  int h = 0;
  lua_State* L = PushForCall(&h);
  if (!L) throw LuaError("call of an invalid script function reference");
  detail::StackGuard g(L, h - 1);
  (detail::PushValue(L, a), ...);
  std::string err;
  if (!detail::PCallWith(L, h, int(sizeof...(A)), 1, &err)) throw LuaError(err);
  if (!Stack<R>::Is(L, -1)) throw LuaError(std::string("script result does not convert: ") + luaL_typename(L, -1));
  return Stack<R>::Get(L, -1);
}

template <class T>
std::optional<T> LuaTable::Get(const std::string& key) const {
  lua_State* L = state();
  if (!L || !valid()) return std::nullopt;
  detail::StackGuard g(L);
  Push(L);
  if (!lua_istable(L, -1)) return std::nullopt;
  lua_pushlstring(L, key.data(), key.size());
  lua_rawget(L, -2);
  if (lua_isnil(L, -1) || !Stack<T>::Is(L, -1)) return std::nullopt;
  return Stack<T>::Get(L, -1);
}

template <class T>
std::optional<T> LuaTable::Get(int64_t index) const {
  lua_State* L = state();
  if (!L || !valid()) return std::nullopt;
  detail::StackGuard g(L);
  Push(L);
  if (!lua_istable(L, -1)) return std::nullopt;
  lua_rawgeti(L, -1, index);
  if (lua_isnil(L, -1) || !Stack<T>::Is(L, -1)) return std::nullopt;
  return Stack<T>::Get(L, -1);
}

template <class T>
void LuaTable::Set(const std::string& key, const T& value) const {
  lua_State* L = state();
  if (!L || !valid()) return;
  detail::StackGuard g(L);
  Push(L);
  if (!lua_istable(L, -1)) return;
  lua_pushlstring(L, key.data(), key.size());
  detail::PushValue(L, value);
  lua_rawset(L, -3);
}

}  // namespace rt::lua
