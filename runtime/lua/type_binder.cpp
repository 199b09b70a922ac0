/*
 * Binds registered types into a Lua state, so that scripts can call their methods and reach their
 * members. BindType adds a class after its base, then its members and methods; the forms of one
 * name are gathered into a shared Forms block that the call entries read back. A name with one
 * form gets a direct entry, while CallBest picks among several. Arguments are read in place
 * through StackArgs and results pushed through StackResult, or both go through Scalar on the
 * faster static paths. The bindings hold bare pointers to type, method and member descriptions, so
 * these must outlive the state.
 */
#include "runtime/lua/type_binder.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include <fmt/format.h>

#include "runtime/engine/log.h"
#include "runtime/lua/class_binder.h"
#include "runtime/lua/lua_variant.h"

namespace rt::lua {

namespace {

using detail::ClassInfo;

// One registered method with the class its `self` must belong to (instance methods).
struct Form {
  const MethodInfo* method;
  // Null for constructors, and for statics whose declaring type is not bound; neither needs a
  // receiver.
  const ClassInfo* selfClass;
  // Filled in by AddForms; the places that collect forms leave it false.
  bool returns;  // pushes a result
};

// Looks up by C++ type, not by name, so a class bound under a custom script name is still found.
// Null for a null type or one without a C++ type.
const ClassInfo* ClassOf(LuaState& s, const TypeInfo* t) {
  return t && t->cppType() ? s.FindClass(std::type_index(*t->cppType())) : nullptr;
}

// The receiver as a pointer to `type`, bound as `cls` (the receiver's class derives from it);
// null when its object is gone.
void* SelfOf(const detail::Receiver& r, const ClassInfo* cls, const TypeInfo* type) {
  // A null r.object marks an engine object that was destroyed while the script still held its
  // handle.
  if (cls->engineObject) return r.object ? type->FromObjectOfType(r.object) : nullptr;
  return detail::PlainAs(r, cls);
}
void* SelfOf(lua_State* L, const ClassInfo* cls, const TypeInfo* type) {
  detail::Receiver r;
  // Index 1 holds the object in property and tostring calls. A value that is no receiver, or is
  // one of an unrelated class, gives null just as a destroyed object does.
  if (!detail::ResolveReceiver(L, 1, r) || !detail::Derives(r.cls, cls)) return nullptr;
  return SelfOf(r, cls, type);
}

// The value at idx as a T by the binder's rules (lua_variant.h); false when it does not fit.
template <class T>
bool TakeAt(lua_State* L, int idx, T& out) {
  // On a misfit, out keeps its old value, so a caller can still turn to another way of reading.
  if (!Stack<T>::Is(L, idx)) return false;
  out = Stack<T>::Get(L, idx);
  return true;
}

// A typed call's arguments read in place from the stack.
class StackArgs final : public UniformArgSource<StackArgs> {
 public:
  StackArgs(lua_State* L, int first) : L_(L), first_(first) {}
  template <class T>
  bool Take(size_t i, T& out) {
    return TakeAt(L_, At(i), out);
  }
  bool ReadObject(size_t i, const TypeInfo* type, Object*& out) override {
    // The check comes first because a handle of another class has to be refused before its object
    // is taken.
    if (!detail::FitsType(L_, At(i), type)) return false;
    out = detail::ToObject(L_, At(i));
    return true;
  }
  bool ReadAs(size_t i, const TypeInfo* type, Variant& out) override {
    if (!detail::FitsType(L_, At(i), type)) return false;
    out = detail::ToVariantAs(L_, At(i), type);
    return true;
  }

 private:
  // Arguments count from 0 and stack slots from 1: with a receiver in slot 1, first is 2 and
  // argument 0 is read from slot 2.
  int At(size_t i) const { return first_ + int(i); }
  lua_State* L_;
  int first_;
};

// A typed call's result pushed as the one value of the call.
class StackResult final : public UniformResultSink<StackResult> {
 public:
  explicit StackResult(lua_State* L) : L_(L) {}
  template <class T>
  void Give(T v) {
    Stack<T>::Push(L_, v);
  }
  // Passes on the declared result type, so the handle is made for the class bound for that type.
  void PutObject(Object* o, const TypeInfo* type) override { detail::PushObjectAs(L_, o, type); }
  using UniformResultSink::Put;
  void Put(const Variant& v) override { detail::PushVariant(L_, v); }

 private:
  lua_State* L_;
};

// Up to this many arguments are converted into a buffer on the stack.
constexpr size_t kInlineArgs = 8;

// Values for one call, each made in place: on the stack for the usual few, on the heap beyond.
class ArgBuffer {
 public:
  // Eight values still fit inline; a capacity of nine goes to the heap. The choice is made once,
  // so a caller must not add more values than the capacity it gave.
  explicit ArgBuffer(size_t capacity) : onHeap_(capacity > kInlineArgs) {
    if (onHeap_) heap_.reserve(capacity);
  }
  // raw_ holds live Variants as plain bytes; a default copy would duplicate those bytes without
  // running Variant's copy constructor, and both buffers would then destroy them.
  ArgBuffer(const ArgBuffer&) = delete;
  ArgBuffer& operator=(const ArgBuffer&) = delete;
  ~ArgBuffer() {
    // raw_ is only bytes to the language, so the inline values are destroyed by hand; heap_
    // destroys its own.
    if (!onHeap_)
      for (size_t i = 0; i < n_; ++i) Inline()[i].~Variant();
  }
  // Adds make()'s value, constructed where it stays.
  template <class F>
  void Add(F&& make) {
    if (onHeap_)
      heap_.push_back(make());
    else
      new (Inline() + n_) Variant(make());
    // Counted only after construction: if make() throws, the destructor does not touch the slot
    // that was never built.
    ++n_;
  }
  std::span<const Variant> span() const { return {onHeap_ ? heap_.data() : Inline(), n_}; }

 private:
  Variant* Inline() { return std::launder(reinterpret_cast<Variant*>(raw_)); }
  const Variant* Inline() const { return std::launder(reinterpret_cast<const Variant*>(raw_)); }
  alignas(Variant) unsigned char raw_[kInlineArgs * sizeof(Variant)];
  size_t n_ = 0;
  bool onHeap_;
  VariantList heap_;
};

// What a call needs to know about one name of one class. It is built once by AddForms and read as
// const by each call.
struct Forms {
  std::vector<Form> forms;
  bool isStatic;
  std::string fullName;
  int minArgs;  // over all forms
  int maxArgs;
};

// Runs the form with the arguments from `first` (the receiver, for instance methods, derives
// from the form's class); -1 when an argument does not fit.
inline int RunForm(lua_State* L, const Forms& fs, const Form& f, const detail::Receiver& self, int first, int argc) {
  const MethodInfo& m = *f.method;
  // p is also null for a destroyed object. The call then reports NoSelf, which becomes the error
  // naming the method below.
  void* p = self.cls ? SelfOf(self, f.selfClass, m.declaringType) : nullptr;  // none for statics
  StackArgs in(L, first);
  StackResult out(L);
  const CallStatus s = CallStatus(detail::Guarded(L, [&] { return int(m.call(m, p, in, size_t(argc), out)); }));
  // Reported by a return value, not raised here, so the caller decides what a misfit means;
  // CallOnly turns it into the invalid arguments error.
  if (s == CallStatus::BadArguments) return -1;
  if (s == CallStatus::NoSelf) detail::RaiseDestroyed(L, fs.fullName);
  return f.returns ? 1 : 0;
}

// Runs the form that fits the arguments best; -1 when none fits.
int CallBest(lua_State* L, const detail::Receiver& self, int first, int argc, const void* data) {
  const Forms& fs = *static_cast<const Forms*>(data);
  // Ranking covers the first eight fitting forms; later ones are not compared.
  const Form* fitting[8];
  int n = 0;
  const Form* chosen = nullptr;
  for (const Form& f : fs.forms) {
    const MethodInfo& m = *f.method;
    // A form with three parameters, one of them defaulted, accepts two or three arguments.
    if (argc > int(m.params.size()) || argc < int(m.requiredArgs())) continue;
    // A base class may hold forms for several classes in the chain, so each form checks the
    // receiver against its own class.
    if (!fs.isStatic && !detail::Derives(self.cls, f.selfClass)) continue;
    bool ok = true;
    for (int i = 0; i < argc && ok; ++i) ok = detail::FitsType(L, first + i, m.params[size_t(i)].type);
    if (!ok) continue;
    // The first fitting form stands as the choice when it is the only one, which skips the
    // conversions below.
    if (!chosen) chosen = &f;
    if (n < 8) fitting[n++] = &f;
  }
  if (!chosen) return -1;
  if (n > 1) {
    // Several fit the binder's rules: rank them on the arguments as they are.
    ArgBuffer natural{size_t(argc)};
    // Fitting alone cannot separate an integer form from a double one, since numbers truncate into
    // integer kinds. Read naturally, 2.5 arrives as a double and 2 as an int64, which gives Match
    // the difference to score.
    for (int i = 0; i < argc; ++i) natural.Add([&] { return detail::ToVariant(L, first + i); });
    int best = std::numeric_limits<int>::min();
    for (int k = 0; k < n; ++k) {
      int score = fitting[k]->method->Match(natural.span());
      // Strictly greater, so ties go to the earlier form: scores 3, 5, 5 choose the second.
      if (score > best) best = score, chosen = fitting[k];
    }
  }
  return RunForm(L, fs, *chosen, self, first, argc);
}

// The whole call of a name with a single form.
template <bool Static>
[[gnu::flatten]] int CallOnly(lua_State* L) {
  // Upvalue 1 carries the Forms block that AddForms stored as the overload's data.
  const Forms& fs = *static_cast<const Forms*>(lua_touserdata(L, lua_upvalueindex(1)));
  const Form& f = fs.forms.front();
  const int top = lua_gettop(L);
  detail::Receiver self;
  int first = 1;
  if constexpr (!Static) {
    // Checking top first covers a method called with nothing at all, such as obj.f(), where slot 1
    // is empty.
    if (top < 1 || !detail::ResolveReceiver(L, 1, self) || !detail::Derives(self.cls, f.selfClass))
      detail::RaiseInvalidArguments(L, fs.fullName);
    first = 2;
  }
  // For obj:f(a, b) the top is 3 and first is 2, which leaves 2 arguments.
  const int argc = top - first + 1;
  int r = -1;
  // A count outside the range leaves r at -1, so it ends in the same error as an argument of the
  // wrong type.
  if (argc >= fs.minArgs && argc <= fs.maxArgs) r = RunForm(L, fs, f, self, first, argc);
  if (r < 0) detail::RaiseInvalidArguments(L, fs.fullName);
  return r;
}

// Fills the one field of out that belongs to k; the later read must use the same kind. False for a
// misfit and for Void, which has no value to read.
bool ReadScalar(lua_State* L, int idx, ScalarKind k, Scalar& out) {
  switch (k) {
    case ScalarKind::Bool:
      return TakeAt(L, idx, out.b);
    case ScalarKind::Byte:
      return TakeAt(L, idx, out.u8);
    case ScalarKind::Short:
      return TakeAt(L, idx, out.i16);
    case ScalarKind::Int:
      return TakeAt(L, idx, out.i32);
    case ScalarKind::Long:
      return TakeAt(L, idx, out.i64);
    case ScalarKind::ULong:
      return TakeAt(L, idx, out.u64);
    case ScalarKind::Float:
      return TakeAt(L, idx, out.f);
    case ScalarKind::Double:
      return TakeAt(L, idx, out.d);
    case ScalarKind::Void:
      break;
  }
  return false;
}

// Returns the number of values pushed, which is the entry's own return value to Lua: 1, or 0 for
// Void. k must be the kind the call stored into v.
int PushScalar(lua_State* L, ScalarKind k, const Scalar& v) {
  switch (k) {
    case ScalarKind::Bool:
      Stack<bool>::Push(L, v.b);
      return 1;
    case ScalarKind::Byte:
      Stack<uint8_t>::Push(L, v.u8);
      return 1;
    case ScalarKind::Short:
      Stack<int16_t>::Push(L, v.i16);
      return 1;
    case ScalarKind::Int:
      Stack<int32_t>::Push(L, v.i32);
      return 1;
    case ScalarKind::Long:
      Stack<int64_t>::Push(L, v.i64);
      return 1;
    case ScalarKind::ULong:
      Stack<uint64_t>::Push(L, v.u64);
      return 1;
    case ScalarKind::Float:
      Stack<float>::Push(L, v.f);
      return 1;
    case ScalarKind::Double:
      Stack<double>::Push(L, v.d);
      return 1;
    case ScalarKind::Void:
      break;
  }
  return 0;
}

// A static name with a single form of scalar parameters and result: the arguments are read
// straight into their kinds and the function called over them. Anything else (fewer arguments
// for defaults, a misfit) takes the general entry, which gives the same result or error.
[[gnu::flatten]] int CallScalar(lua_State* L) {
  const Forms& fs = *static_cast<const Forms*>(lua_touserdata(L, lua_upvalueindex(1)));
  const MethodInfo& m = *fs.forms.front().method;
  const size_t n = m.scalarParams.size();
  // The count must match exactly, because the scalar call has no way to fill in defaults; the
  // limit keeps n within args.
  if (size_t(lua_gettop(L)) != n || n > kInlineArgs) return CallOnly<true>(L);
  Scalar args[kInlineArgs];
  // Falling back halfway is harmless: the function has not run yet, so CallOnly starts afresh from
  // the same stack.
  for (size_t i = 0; i < n; ++i)
    if (!ReadScalar(L, int(i) + 1, m.scalarParams[i], args[i])) return CallOnly<true>(L);
  Scalar r{};
  // The 0 is only a value for Guarded to hand back; the real result travels in r and is pushed
  // once the guarded part is over.
  detail::Guarded(L, [&] {
    m.scalarCall(m, args, r);
    return 0;
  });
  return PushScalar(L, m.scalarResult, r);
}

// CallScalar for the common signatures, N parameters all of one kind T: no kind to look up per
// argument.
template <class T, size_t N>
[[gnu::flatten]] int CallUniform(lua_State* L) {
  const Forms& fs = *static_cast<const Forms*>(lua_touserdata(L, lua_upvalueindex(1)));
  const MethodInfo& m = *fs.forms.front().method;
  if (lua_gettop(L) != int(N)) return CallOnly<true>(L);
  // One spare element, because an array of length zero is not allowed when N is 0.
  Scalar args[N + 1];
  const bool fit = [&]<size_t... I>(std::index_sequence<I...>) {
    // The fold reads slots 1 to N in order and stops at the first misfit. For N = 0 it is empty
    // and counts as true.
    return (TakeAt(L, int(I) + 1, rt::detail::ScalarAs<T>(args[I])) && ...);
  }
  (std::make_index_sequence<N>());
  if (!fit) return CallOnly<true>(L);
  Scalar r{};
  detail::Guarded(L, [&] {
    m.scalarCall(m, args, r);
    return 0;
  });
  return PushScalar(L, m.scalarResult, r);
}

// The entry of a static with one scalar form.
lua_CFunction ScalarEntry(const MethodInfo& m) {
  const std::vector<ScalarKind>& k = m.scalarParams;
  auto all = [&k](ScalarKind x) { return std::all_of(k.begin(), k.end(), [x](ScalarKind y) { return y == x; }); };
  // Indexed by parameter count, so the position of each entry must equal its N.
  static constexpr lua_CFunction ints[] = {&CallUniform<int32_t, 0>, &CallUniform<int32_t, 1>, &CallUniform<int32_t, 2>,
                                           &CallUniform<int32_t, 3>};
  static constexpr lua_CFunction doubles[] = {&CallUniform<double, 0>, &CallUniform<double, 1>, &CallUniform<double, 2>,
                                              &CallUniform<double, 3>};
  // An empty list passes this test too, so a function without parameters takes ints[0]. The result
  // kind plays no part in the choice: it is looked up at call time, and two doubles giving a bool
  // still use doubles[2].
  if (k.size() <= 3 && all(ScalarKind::Int)) return ints[k.size()];
  if (k.size() <= 3 && all(ScalarKind::Double)) return doubles[k.size()];
  return &CallScalar;
}

void AddForms(LuaState& s, ClassInfo* cls, const std::string& name, bool isStatic, std::vector<Form> forms) {
  if (forms.empty()) return;
  // A constructor leaves its new object on the stack, so it returns a value whatever its result
  // type says.
  for (Form& f : forms) f.returns = f.method->result != TypeRegistry::Void() || f.method->isConstructor;
  detail::Overload o;
  // Starts at the largest int so the first form lowers it. The range spans all forms: with forms
  // of one and three arguments it is 1 to 3, and a call with two is turned down form by form in
  // CallBest.
  o.minArgs = std::numeric_limits<int>::max();
  for (const Form& f : forms) {
    o.minArgs = std::min(o.minArgs, int(f.method->requiredArgs()));
    o.maxArgs = std::max(o.maxArgs, int(f.method->params.size()));
  }
  o.call = &CallBest;
  if (forms.size() == 1) {
    // Chosen here because forms is moved into the shared block just below and is not to be read
    // after that.
    o.direct = isStatic ? &CallOnly<true> : &CallOnly<false>;
    if (isStatic && forms.front().method->scalarCall) o.direct = ScalarEntry(*forms.front().method);
  }
  o.data =
      std::make_shared<const Forms>(Forms{std::move(forms), isStatic, cls->name + "." + name, o.minArgs, o.maxArgs});
  detail::AddOverload(s.L(), cls, name, isStatic, std::move(o));
}

void BindMember(lua_State* L, ClassInfo* cls, const MemberInfo& m) {
  // A member that cannot be read publicly is left out altogether, even if it could be written.
  if (!m.get || !m.canRead || !m.getterPublic) return;
  const bool writable = m.set && m.canWrite && m.setterPublic && !m.isConstant;
  const MemberInfo* mp = &m;
  detail::PropertyInfo p;
  if (m.isStatic) {
    p.get = [mp](lua_State* L, int) { detail::PushVariant(L, mp->Get(nullptr)); };
    if (writable)
      p.set = [mp](lua_State* L, int, int value) {
        // Returns false for a value that does not convert or that Set refuses; ToVariantAs runs
        // only once FitsType has agreed.
        return detail::FitsType(L, value, mp->type) && mp->Set(nullptr, detail::ToVariantAs(L, value, mp->type));
      };
    detail::AddProperty(L, cls, m.name, true, std::move(p));
    return;
  }
  std::string full = cls->name + "." + m.name;
  p.get = [mp, cls, full](lua_State* L, int) {
    // Resolved on each access, since the object may have been destroyed since the last one.
    void* self = SelfOf(L, cls, mp->declaringType);
    if (!self) detail::RaiseDestroyed(L, full);
    detail::PushVariant(L, mp->Get(self));
  };
  if (writable)
    p.set = [mp, cls, full](lua_State* L, int, int value) {
      // The value is checked before the object, so a misfit on a destroyed object is refused with
      // false and does not raise the destroyed error.
      if (!detail::FitsType(L, value, mp->type)) return false;
      void* self = SelfOf(L, cls, mp->declaringType);
      if (!self) detail::RaiseDestroyed(L, full);
      return mp->Set(self, detail::ToVariantAs(L, value, mp->type));
    };
  detail::AddProperty(L, cls, m.name, false, std::move(p));
}

void BindMethods(LuaState& s, ClassInfo* cls, const TypeInfo& type) {
  // Names already handled, paired with whether they are static: a name with both static and
  // instance forms is added once for each.
  std::vector<std::pair<std::string, bool>> done;
  for (const MethodInfo& decl : type.methods()) {
    if (!decl.isPublic || decl.isConstructor) continue;
    std::pair<std::string, bool> key(decl.name, decl.isStatic);
    if (std::find(done.begin(), done.end(), key) != done.end()) continue;
    done.push_back(key);
    // The base types' forms of the name stay callable next to this type's.
    std::vector<Form> forms;
    // Instance forms need the bound class of their declaring type to check receivers, so those
    // without one are dropped; statics are kept regardless.
    for (const MethodInfo* m : type.FindMethods(decl.name))
      if (m->isPublic && !m->isConstructor && m->isStatic == decl.isStatic)
        if (const ClassInfo* self = ClassOf(s, m->declaringType); self || m->isStatic)
          forms.push_back({m, self, false});
    AddForms(s, cls, decl.name, decl.isStatic, std::move(forms));
  }

  std::vector<Form> ctors;
  // No class is recorded, as New is called as a static and has no receiver.
  for (const MethodInfo* m : type.constructors())
    if (m->isPublic) ctors.push_back({m, nullptr, false});
  if (!ctors.empty()) {
    AddForms(s, cls, "New", true, std::move(ctors));
  } else if (!cls->engineObject && !type.Is(TypeFlags::Static) && !type.Is(TypeFlags::Abstract) && type.CanCreate()) {
    detail::Overload o;
    // The data here is the type itself, not a Forms block, so this overload sets no direct entry
    // and must not be given one that reads Forms.
    o.call = [](lua_State* L, const detail::Receiver&, int, int, const void* data) {
      const auto* t = static_cast<const TypeInfo*>(data);
      std::shared_ptr<void> p = t->NewInstance();
      detail::PushVariant(L,
                          t->valueKind() == VariantKind::Record ? Variant::FromRecord(p, t) : Variant::FromHost(p, t));
      return 1;
    };
    // Shares ownership with an empty pointer, so nothing is deleted when the overload goes; the
    // registry's type is only referred to.
    o.data = std::shared_ptr<const void>(std::shared_ptr<const void>{}, &type);  // not owned
    detail::AddOverload(s.L(), cls, "New", true, std::move(o));
  }

  // Takes the first public instance form callable without arguments whose declaring class is
  // bound, then stops.
  for (const MethodInfo* m : type.FindMethods("ToString")) {
    if (m->isStatic || !m->isPublic || m->requiredArgs() != 0) continue;
    const ClassInfo* self = ClassOf(s, m->declaringType);
    if (!self) continue;
    cls->toString = [m, self](lua_State* L, int) -> std::string {
      void* p = SelfOf(L, self, m->declaringType);
      // A destroyed object prints as null, so tostring on a stale handle does not raise an error.
      if (!p) return "null";
      Variant r;
      std::string error;
      if (!m->Call(p, {}, &r, &error)) throw std::runtime_error(error);
      return r.ToString();
    };
    break;
  }
}

// Enums are not recorded as classes, so binding one again builds a new table and replaces the
// global.
bool BindEnum(LuaState& s, const TypeInfo& type, const std::string& name) {
  lua_State* L = s.L();
  detail::StackGuard g(L);
  lua_createtable(L, 0, int(type.enumValues().size()));
  for (const EnumValue& v : type.enumValues()) {
    lua_pushinteger(L, lua_Integer(v.value));
    lua_setfield(L, -2, v.name.c_str());
  }
  s.SetGlobalFromTop(name);
  return true;
}

}  // namespace

// Only a leading "rt." is cut: "rt.Transform" becomes "Transform", while "Game.rt.X" stays whole.
std::string ScriptName(const TypeInfo& type) {
  const std::string& full = type.fullName();
  return full.rfind("rt.", 0) == 0 ? full.substr(3) : full;
}

bool BindType(LuaState& state, const TypeInfo& type, std::string name) {
  if (name.empty()) name = ScriptName(type);
  if (type.Is(TypeFlags::Builtin) || type.Is(TypeFlags::List) || type.Is(TypeFlags::Array) || !type.declared() ||
      !type.cppType()) {
    Debug::LogError(fmt::format("BindType: '{}' is not a declared class or enum", type.fullName()));
    return false;
  }
  if (type.Is(TypeFlags::Enum)) return BindEnum(state, type, name);
  if (type.Is(TypeFlags::Interface)) {
    Debug::LogError(fmt::format("BindType: interface '{}' is not bound (its implementers are)", type.fullName()));
    return false;
  }
  // Tested before the name, so asking again under a different name succeeds but adds no second
  // name.
  if (ClassOf(state, &type)) return true;
  if (state.FindClass(name)) {
    Debug::LogError(fmt::format("BindType: the name '{}' is taken by another class", name));
    return false;
  }
  // An undeclared base counts as no base, so its class is not linked.
  const TypeInfo* base = type.base() && type.base()->declared() ? type.base() : nullptr;
  // The base is bound under its default name and before this class is added, so a failure leaves
  // no half-bound derived class behind.
  if (base && !BindType(state, *base)) return false;

  const bool engine = type.Is(TypeFlags::EngineObject);
  ClassInfo* cls = state.AddClass(name, std::type_index(*type.cppType()), engine);
  cls->reflected = &type;
  if (base) {
    const TypeInfo* self = &type;
    std::function<void*(void*)> toBase;
    // A base part may lie at another address inside a plain object, so the pointer has to be cast.
    // Engine objects get no such step, as SelfOf casts them from Object.
    if (!engine) toBase = [self, base](void* p) { return self->CastTo(p, base); };
    detail::SetBase(state.L(), cls, ClassOf(state, base), std::move(toBase));
  }
  for (const MemberInfo& m : type.members()) BindMember(state.L(), cls, m);
  // Runs after AddClass and the base's binding, because ClassOf must already find both; otherwise
  // their instance forms would be dropped.
  BindMethods(state, cls, type);
  return true;
}

bool BindTypeByName(LuaState& state, std::string_view name) {
  // A bare name is first the type whose script name it is (a global class, else the runtime's),
  // so a namespaced class of the same simple name ("Serializable.Transform") does not shadow it.
  const TypeInfo* t = nullptr;
  // "Transform" is tried as itself, then as "rt.Transform"; a name with a dot or "::" goes
  // straight to the general search.
  if (name.find('.') == std::string_view::npos && name.find("::") == std::string_view::npos) {
    t = TypeRegistry::FindQualified(name);
    if (!t) t = TypeRegistry::FindQualified("rt." + std::string(name));
  }
  if (!t) t = TypeRegistry::Find(name);
  if (!t) {
    Debug::LogError(fmt::format("BindTypeByName: no type named '{}' is registered", name));
    return false;
  }
  return BindType(state, *t);
}

int BindAllTypes(LuaState& state, const std::function<bool(const TypeInfo&)>& filter) {
  int n = 0;
  for (const TypeInfo* t : TypeRegistry::All()) {
    // Interfaces are skipped up front, as BindType would log an error for each one.
    if (t->Is(TypeFlags::Interface) || (filter && !filter(*t))) continue;
    // A class that was already bound counts as well. A base the filter turns down may still be
    // bound through a derived class, but is not counted.
    n += BindType(state, *t) ? 1 : 0;
  }
  return n;
}

}  // namespace rt::lua
