#pragma once
// Binding of host classes into a script state.
//
//   ClassBinder<Fighter>(state, "Fighter")
//       .Base<Actor>()                              // the base must be bound first
//       .Constructor<int>()                         // "New" (plain classes; engine classes use Static("New", ...))
//       .Method("Hit", &Fighter::Hit)               // obj:Hit(...)
//       .Method("Hit", &Fighter::HitWith)           // a second form, chosen by argument count and type
//       .Method("Push", &Fighter::Push, Defaults(1.0f))
//       .Static("Find", &Fighter::Find)             // Fighter.Find(...)
//       .Static<&Fighter::Count>("Count")           // the same, bound at compile time (cheaper to call)
//       .Property("hp", &Fighter::hp, &Fighter::SetHp)
//       .Field("team", &Fighter::team)
//       .StaticField("count", &Fighter::count)
//       .ToString([](Fighter& f) { return f.name(); });
//
// A call tries the forms of a name in registration order and runs the first whose argument count
// and types fit; when none does it raises "invalid arguments to method: " + class + "." + name.
// A C++ exception escaping a host function becomes a script error carrying its message. Engine
// classes (derived from rt::Object) are held by ObjectId; other classes by shared_ptr.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/lua/lua_guard.h"
#include "runtime/lua/lua_state.h"

namespace rt {
class TypeInfo;
}

namespace rt::lua {

namespace detail {

// The receiver of an instance call (stack index 1), resolved once per call.
struct Receiver {
  const ClassInfo* cls = nullptr;  // its bound class; null when index 1 holds no host handle
  Object* object = nullptr;        // engine objects: null once destroyed
  void* ptr = nullptr;             // plain objects: the held object, as a pointer to `cls`
};
// Resolves the handle at idx; false (and an empty receiver) for any other value, nil included.
bool ResolveReceiver(lua_State* L, int idx, Receiver& out);
// A plain receiver as a pointer to `target` (a class it derives from), through the bases' casts.
void* PlainAs(const Receiver& r, const ClassInfo* target);
bool Derives(const ClassInfo* c, const ClassInfo* target);

// One form of a method: plain function pointers over the form's own data, so that a call costs
// two indirect calls and no copies. `fits` (optional) checks the arguments from `first` on;
// `call` runs the form and returns the number of results, or -1 when the arguments turn out not
// to fit (forms that choose among several host functions themselves).
struct Overload {
  int minArgs = 0;  // arguments after self
  int maxArgs = 0;
  bool (*fits)(lua_State* L, int first, int argc) = nullptr;
  int (*call)(lua_State* L, const Receiver& self, int first, int argc, const void* data) = nullptr;
  std::shared_ptr<const void> data;  // what `call` runs
  // Optional: the whole call of a method that has only this form, with `call` inlined; its
  // closure's upvalue is `data`.
  lua_CFunction direct = nullptr;
};

struct MethodInfo {
  std::string fullName;  // "Class.name"
  bool isStatic = false;
  const ClassInfo* cls = nullptr;  // instance methods: the class `self` must derive from
  std::vector<Overload> overloads;
};

struct PropertyInfo {
  std::function<void(lua_State*, int self)> get;             // pushes one value
  std::function<bool(lua_State*, int self, int value)> set;  // false when the value does not convert
};

struct ClassInfo {
  std::string name;
  std::type_index type = typeid(void);
  bool engineObject = false;
  const ClassInfo* base = nullptr;
  std::function<void*(void*)> toBase;       // plain classes: this class's pointer to the base's
  const rt::TypeInfo* reflected = nullptr;  // set when bound from the type registry
  std::unordered_map<std::string, PropertyInfo> props;
  std::unordered_map<std::string, PropertyInfo> staticProps;
  std::unordered_map<std::string, std::unique_ptr<MethodInfo>> methods;
  std::function<std::string(lua_State*, int self)> toString;
  bool instanceProps = false;       // this class or a base has instance properties
  mutable bool hasDerived = false;  // some class is bound on this one
  int metatableRef = 0;
  int methodsRef = 0;
  int classTableRef = 0;
  int propsRef = 0;        // name -> light userdata of the PropertyInfo
  int staticPropsRef = 0;  // the same for static properties
};

// Registers a property of the class (static or not): instances of a class with properties look
// them up after their methods.
void AddProperty(lua_State* L, ClassInfo* cls, const std::string& name, bool isStatic, PropertyInfo p);

// Adds a form to the method (or static function) `name`, creating its closure on first use.
void AddOverload(lua_State* L, ClassInfo* cls, const std::string& name, bool isStatic, Overload o);
void SetBase(lua_State* L, ClassInfo* cls, const ClassInfo* base, std::function<void*(void*)> toBase);
// Raises the standard error of a call that fits no form.
[[noreturn]] void RaiseInvalidArguments(lua_State* L, const std::string& fullName);

template <class F>
struct FnTraits : FnTraits<decltype(&F::operator())> {};
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
};
template <class R, class... A>
struct FnTraits<R(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> {
  using Ret = R;
  using Args = std::tuple<A...>;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
};

// How `self` (stack index 1) reaches a method of T.
template <class T, bool Engine = std::is_base_of_v<Object, T>>
struct SelfAccess;
template <class T>
struct SelfAccess<T, true> {
  using Keep = std::nullptr_t;
  static bool Is(lua_State* L, const ClassInfo* c) { return !lua_isnil(L, 1) && IsHandleOf(L, 1, c); }
  static T* Get(lua_State* L, const ClassInfo*, Keep&) { return dynamic_cast<T*>(ToObject(L, 1)); }
};
template <class T>
struct SelfAccess<T, false> {
  using Keep = std::shared_ptr<void>;
  static bool Is(lua_State* L, const ClassInfo* c) { return !lua_isnil(L, 1) && IsHandleOf(L, 1, c); }
  static T* Get(lua_State* L, const ClassInfo* c, Keep& keep) {
    keep = ToShared(L, 1, c);
    return static_cast<T*>(keep.get());
  }
};

// The receiver as a T*, bound as `cls` (the receiver's class derives from it); null when gone.
// The userdata stays on the stack for the whole call, so a plain object needs no extra owner.
template <class T>
T* ReceiverAs(const Receiver& r, const ClassInfo* cls) {
  if constexpr (std::is_base_of_v<Object, T>) {
    // A handle's class is the object's own class or one of its bases, and a bound class derives
    // from its bound base in C++ too: the object is a T.
    return static_cast<T*>(r.object);
  } else {
    return static_cast<T*>(r.cls == cls ? r.ptr : PlainAs(r, cls));
  }
}

// The data of a bound form: the callable, its defaults, and for methods the class and name.
template <class Fn, class Defs>
struct FormData {
  Fn fn;
  Defs defs;
  const ClassInfo* cls;
  std::string fullName;
};

template <class Tuple, size_t... I>
bool ArgsFit(lua_State* L, int first, int argc, std::index_sequence<I...>) {
  (void)L;
  (void)first;
  (void)argc;
  return ((int(I) >= argc || Stack<Bare<std::tuple_element_t<I, Tuple>>>::Is(L, first + int(I))) && ...);
}

template <class Tuple>
struct DefaultsOfT;
template <class... A>
struct DefaultsOfT<std::tuple<A...>> {
  using type = std::tuple<std::optional<Bare<A>>...>;
};
template <class Tuple>
using DefaultsOf = typename DefaultsOfT<Tuple>::type;

template <class Tuple, size_t I>
Bare<std::tuple_element_t<I, Tuple>> ArgAt(lua_State* L, int first, int argc, const DefaultsOf<Tuple>& defs) {
  using A = Bare<std::tuple_element_t<I, Tuple>>;
  if (int(I) < argc) return Stack<A>::Get(L, first + int(I));
  return *std::get<I>(defs);
}

// Calls f(prefix..., converted args...) and pushes the result.
template <class Ret, class Tuple, class F, class... Prefix, size_t... I>
int InvokeWith(lua_State* L, const F& f, int first, int argc, const DefaultsOf<Tuple>& defs, std::index_sequence<I...>,
               Prefix&&... prefix) {
  if constexpr (std::is_void_v<Ret>) {
    std::invoke(f, std::forward<Prefix>(prefix)..., ArgAt<Tuple, I>(L, first, argc, defs)...);
    return 0;
  } else {
    decltype(auto) r = std::invoke(f, std::forward<Prefix>(prefix)..., ArgAt<Tuple, I>(L, first, argc, defs)...);
    PushValue(L, r);
    return 1;
  }
}

template <class Tuple, class DTuple>
DefaultsOf<Tuple> MakeDefaults(const DTuple& d) {
  constexpr size_t n = std::tuple_size_v<Tuple>;
  constexpr size_t k = std::tuple_size_v<DTuple>;
  static_assert(k <= n, "more default values than parameters");
  DefaultsOf<Tuple> defs;
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((std::get<n - k + I>(defs) = Bare<std::tuple_element_t<n - k + I, Tuple>>(std::get<I>(d))), ...);
  }
  (std::make_index_sequence<k>{});
  return defs;
}

template <class Tuple>
struct DropFirst;
template <class A0, class... A>
struct DropFirst<std::tuple<A0, A...>> {
  using type = std::tuple<A...>;
};

[[noreturn]] void RaiseDestroyed(lua_State* L, const std::string& fullName);

// The whole call of a method (or static function) with a single form: Run is the form's
// captureless call, Data its FormData (the closure's upvalue), N and K its parameter and default
// counts.
template <class Run, class Data, bool Static, int N, int K>
[[gnu::flatten]] int DispatchOne(lua_State* L) {
  const Data& d = *static_cast<const Data*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int top = lua_gettop(L);
  Receiver self;
  int first = 1;
  if constexpr (!Static) {
    if (top < 1 || !ResolveReceiver(L, 1, self) || !Derives(self.cls, d.cls)) RaiseInvalidArguments(L, d.fullName);
    first = 2;
  }
  const int argc = top - first + 1;
  int r = -1;
  if (argc >= N - K && argc <= N) r = Guarded(L, [&] { return Run{}(L, self, first, argc, &d); });
  if (r >= 0) return r;
  RaiseInvalidArguments(L, d.fullName);
}

// The whole call of a static with a single form whose callable is its own type (a function bound
// at compile time, a captureless lambda) and has no defaults: the hot path reads nothing but its
// arguments; the upvalue (its FormData) is read only to name the function in an error.
template <class Run, class Data, int N>
[[gnu::flatten]] int DispatchStateless(lua_State* L) {
  if (lua_gettop(L) == N) {
    const int r = Guarded(L, [L] { return Run{}(L, Receiver{}, 1, N, nullptr); });
    if (r >= 0) return r;
  }
  RaiseInvalidArguments(L, static_cast<const Data*>(lua_touserdata(L, lua_upvalueindex(1)))->fullName);
}

// A function known at compile time as a callable type of its own: Static<&Fighter::Find>("Find").
template <auto Fn>
struct Constant {
  template <class... A>
  decltype(auto) operator()(A&&... a) const {
    return std::invoke(Fn, std::forward<A>(a)...);
  }
};
template <auto Fn>
struct FnTraits<Constant<Fn>> : FnTraits<decltype(Fn)> {};

}  // namespace detail

// Default values of the last parameters: Method("Push", &F::Push, Defaults(1.0f)).
template <class... D>
struct DefaultArgs {
  std::tuple<D...> values;
};
template <class... D>
DefaultArgs<std::decay_t<D>...> Defaults(D&&... d) {
  return {std::tuple<std::decay_t<D>...>(std::forward<D>(d)...)};
}

template <class T>
class ClassBinder {
 public:
  static constexpr bool kEngine = std::is_base_of_v<Object, T>;

  // `name` may be dotted ("Base.Events"): the class table goes to that global path.
  ClassBinder(LuaState& state, std::string name) : state_(state) {
    info_ = state.AddClass(std::move(name), typeid(T), kEngine);
  }

  template <class B>
  ClassBinder& Base() {
    static_assert(std::is_base_of_v<B, T>);
    const detail::ClassInfo* b = state_.FindClass(typeid(B));
    if (!b) throw std::logic_error("base class not bound before " + info_->name);
    detail::SetBase(state_.L(), info_, b, [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
    return *this;
  }

  // "New"(args...) for plain classes: a new shared instance.
  template <class... A>
  ClassBinder& Constructor() {
    static_assert(!kEngine, "engine classes are created by their factories; bind one with Static(\"New\", ...)");
    return Static("New", [](A... a) { return std::make_shared<T>(std::move(a)...); });
  }

  // A method: a member function of T (or of a base of T), or a callable taking T& or T* first.
  template <class F, class... D>
  ClassBinder& Method(const std::string& name, F f, DefaultArgs<D...> defaults = {}) {
    if constexpr (std::is_member_function_pointer_v<F>) {
      using Tr = detail::FnTraits<F>;
      AddMethod<typename Tr::Ret, typename Tr::Args>(
          name, [f](T* self, auto&&... a) -> decltype(auto) { return (self->*f)(std::forward<decltype(a)>(a)...); },
          defaults.values);
    } else {
      using Tr = detail::FnTraits<F>;
      using First = std::tuple_element_t<0, typename Tr::Args>;
      using Rest = typename detail::DropFirst<typename Tr::Args>::type;
      AddMethod<typename Tr::Ret, Rest>(
          name,
          [f](T* self, auto&&... a) -> decltype(auto) {
            if constexpr (std::is_pointer_v<First>)
              return f(self, std::forward<decltype(a)>(a)...);
            else
              return f(*self, std::forward<decltype(a)>(a)...);
          },
          defaults.values);
    }
    return *this;
  }

  // A static function: any function pointer or callable.
  template <class F, class... D>
  ClassBinder& Static(const std::string& name, F f, DefaultArgs<D...> defaults = {}) {
    using Tr = detail::FnTraits<std::conditional_t<std::is_function_v<F>, F*, F>>;
    using Args = typename Tr::Args;
    using Ret = typename Tr::Ret;
    constexpr int n = int(std::tuple_size_v<Args>);
    using Data = detail::FormData<F, detail::DefaultsOf<Args>>;
    detail::Overload o;
    o.maxArgs = n;
    o.minArgs = n - int(sizeof...(D));
    // A callable that is its own type needs no data on the common path.
    constexpr bool stateless = std::is_empty_v<F> && std::is_default_constructible_v<F> && sizeof...(D) == 0;
    // The form checks its arguments itself (-1 when they do not fit).
    auto run = [](lua_State* L, const detail::Receiver&, int first, int argc, const void* data) {
      if (!detail::ArgsFit<Args>(L, first, argc, std::make_index_sequence<n>{})) return -1;
      if constexpr (stateless) {
        const detail::DefaultsOf<Args> none{};
        return detail::InvokeWith<Ret, Args>(L, F{}, first, argc, none, std::make_index_sequence<n>{});
      } else {
        const Data& d = *static_cast<const Data*>(data);
        return detail::InvokeWith<Ret, Args>(L, d.fn, first, argc, d.defs, std::make_index_sequence<n>{});
      }
    };
    o.call = run;
    if constexpr (stateless)
      o.direct = &detail::DispatchStateless<decltype(run), Data, n>;
    else
      o.direct = &detail::DispatchOne<decltype(run), Data, true, n, int(sizeof...(D))>;
    o.data = std::make_shared<const Data>(
        Data{f, detail::MakeDefaults<Args>(defaults.values), info_, info_->name + "." + name});
    detail::AddOverload(state_.L(), info_, name, true, std::move(o));
    return *this;
  }

  // A static function known at compile time: the fastest form of a static with one form.
  template <auto Fn, class... D>
  ClassBinder& Static(const std::string& name, DefaultArgs<D...> defaults = {}) {
    return Static(name, detail::Constant<Fn>{}, defaults);
  }

  // A readable (and, with a setter, writable) property from a getter and a setter member function
  // or callables taking T&.
  template <class G>
  ClassBinder& Property(const std::string& name, G getter) {
    return Property(name, getter, nullptr);
  }
  template <class G, class S>
  ClassBinder& Property(const std::string& name, G getter, S setter) {
    detail::PropertyInfo p;
    std::string full = info_->name + "." + name;
    const detail::ClassInfo* cls = info_;
    p.get = [getter, full, cls](lua_State* L, int) {
      typename detail::SelfAccess<T>::Keep keep{};
      T* self = detail::SelfAccess<T>::Is(L, cls) ? detail::SelfAccess<T>::Get(L, cls, keep) : nullptr;
      if (!self) detail::RaiseDestroyed(L, full);
      detail::PushValue(L, std::invoke(getter, *self));
    };
    if constexpr (!std::is_null_pointer_v<S>) {
      using V = detail::Bare<
          std::tuple_element_t<std::is_member_function_pointer_v<S> ? 0 : 1, typename detail::FnTraits<S>::Args>>;
      p.set = [setter, full, cls](lua_State* L, int, int value) {
        if (!Stack<V>::Is(L, value)) return false;
        typename detail::SelfAccess<T>::Keep keep{};
        T* self = detail::SelfAccess<T>::Is(L, cls) ? detail::SelfAccess<T>::Get(L, cls, keep) : nullptr;
        if (!self) detail::RaiseDestroyed(L, full);
        std::invoke(setter, *self, Stack<V>::Get(L, value));
        return true;
      };
    }
    detail::AddProperty(state_.L(), info_, name, false, std::move(p));
    return *this;
  }

  // A data member, readable and writable.
  template <class V, class C>
  ClassBinder& Field(const std::string& name, V C::*member) {
    return Property(
        name, [member](T& t) -> const V& { return t.*member; }, [member](T& t, const V& v) { t.*member = v; });
  }

  // A static variable, readable and writable through the class table.
  template <class V>
  ClassBinder& StaticField(const std::string& name, V* var) {
    detail::PropertyInfo p;
    p.get = [var](lua_State* L, int) { detail::PushValue(L, *var); };
    p.set = [var](lua_State* L, int, int value) {
      if (!Stack<detail::Bare<V>>::Is(L, value)) return false;
      *var = Stack<detail::Bare<V>>::Get(L, value);
      return true;
    };
    detail::AddProperty(state_.L(), info_, name, true, std::move(p));
    return *this;
  }
  // A read-only static value computed at each read.
  template <class G>
  ClassBinder& StaticProperty(const std::string& name, G getter) {
    detail::PropertyInfo p;
    p.get = [getter](lua_State* L, int) { detail::PushValue(L, getter()); };
    detail::AddProperty(state_.L(), info_, name, true, std::move(p));
    return *this;
  }

  // The text of tostring(obj) (and of the class table's "__tostring" entry).
  template <class F>
  ClassBinder& ToString(F f) {
    const detail::ClassInfo* cls = info_;
    info_->toString = [f, cls](lua_State* L, int) -> std::string {
      typename detail::SelfAccess<T>::Keep keep{};
      T* self = detail::SelfAccess<T>::Is(L, cls) ? detail::SelfAccess<T>::Get(L, cls, keep) : nullptr;
      if (!self) return "null";
      return std::string(f(*self));
    };
    return *this;
  }

  const detail::ClassInfo* info() const { return info_; }

 private:
  template <class Ret, class Args, class F, class DTuple>
  void AddMethod(const std::string& name, F call, const DTuple& dvals) {
    constexpr int n = int(std::tuple_size_v<Args>);
    constexpr int k = int(std::tuple_size_v<DTuple>);
    using Data = detail::FormData<F, detail::DefaultsOf<Args>>;
    detail::Overload o;
    o.maxArgs = n;
    o.minArgs = n - k;
    // The receiver was checked once for the method (a handle of this class or a derived one); the
    // form checks its arguments itself (-1 when they do not fit).
    auto run = [](lua_State* L, const detail::Receiver& r, int first, int argc, const void* data) {
      if (!detail::ArgsFit<Args>(L, first, argc, std::make_index_sequence<n>{})) return -1;
      const Data& d = *static_cast<const Data*>(data);
      T* self = detail::ReceiverAs<T>(r, d.cls);
      if (!self) detail::RaiseDestroyed(L, d.fullName);
      return detail::InvokeWith<Ret, Args>(L, d.fn, first, argc, d.defs, std::make_index_sequence<n>{}, self);
    };
    o.call = run;
    o.direct = &detail::DispatchOne<decltype(run), Data, false, n, k>;
    o.data = std::make_shared<const Data>(
        Data{std::move(call), detail::MakeDefaults<Args>(dvals), info_, info_->name + "." + name});
    detail::AddOverload(state_.L(), info_, name, false, std::move(o));
  }

  LuaState& state_;
  detail::ClassInfo* info_;
};

// A host list shared with the scripts by handle (not copied into a table): "New", Add, Get and
// Set (0-based, like the host's lists; a bad index raises), Clear, ToTable and the property Count.
template <class T>
void BindList(LuaState& state, const std::string& name) {
  using List = std::vector<T>;
  auto check = [](const List& l, int i) {
    if (i < 0 || size_t(i) >= l.size()) throw std::out_of_range("list index out of range");
  };
  ClassBinder<List>(state, name)
      .Static("New", [] { return std::make_shared<List>(); })
      .Method("Add", [](List& l, T v) { l.push_back(std::move(v)); })
      .Method("Get",
              [check](List& l, int i) -> T {
                check(l, i);
                return l[size_t(i)];
              })
      .Method("Set",
              [check](List& l, int i, T v) {
                check(l, i);
                l[size_t(i)] = std::move(v);
              })
      .Method("Clear", [](List& l) { l.clear(); })
      .Method("ToTable", [](List& l) { return l; })
      .Property("Count", [](List& l) { return int(l.size()); });
}

}  // namespace rt::lua
