#pragma once
// The type registry: every component, record, enum and plain class that reflection, templates, the
// inspector, the event bus or the script binding reach by name is declared once, next to its class:
//
//   RT_TYPE(Spinner, rt::ScriptBehaviour) {
//     t.Field("speed", &Spinner::speed).Description("degrees per second");
//     t.Field("target", &Spinner::target);
//     t.Field("cache", &Spinner::cache_).Private().Serialized();
//     t.Property("enabled", &Spinner::enabled, &Spinner::SetEnabled);
//     t.Method("OnHit", &Spinner::OnHit);
//   }
//
// RT_TYPE is written at global scope (not inside a namespace block), with the namespace-qualified
// class name; a second argument names the base type. A class whose private members are declared
// adds RT_REFLECT_ACCESS; to its body. Enums list their values with t.Value(name, value).
//
// Serialised members (templates, record JSON) are instance fields that are public or marked
// Serialized, and properties marked Serialized, none marked Ignore; base members come first.
// Registration happens during static initialisation and at test set-up, on one thread; lookups
// are hash-map reads.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/engine/nested_scratch.h"
#include "runtime/engine/recycled_blocks.h"
#include "runtime/engine/variant.h"

namespace rt {

class Component;
class GameObject;

// A fixed array member: serialised and listed as an array, apart from lists (std::vector).
template <class T>
class Array : public std::vector<T> {
 public:
  using std::vector<T>::vector;
};

enum class TypeFlags : uint32_t {
  None = 0,
  Component = 1 << 0,
  ValueType = 1 << 1,  // copied by value (structs, enums, builtins)
  Enum = 1 << 2,
  Record = 1 << 3,  // plain serialisable data
  Class = 1 << 4,
  Interface = 1 << 5,
  Static = 1 << 6,  // static class: members only, no instances
  Abstract = 1 << 7,
  Primitive = 1 << 8,
  EngineObject = 1 << 9,
  List = 1 << 10,
  Array = 1 << 11,
  Builtin = 1 << 12,
  FlagsEnum = 1 << 13,
};
constexpr TypeFlags operator|(TypeFlags a, TypeFlags b) { return TypeFlags(uint32_t(a) | uint32_t(b)); }
constexpr bool Has(TypeFlags set, TypeFlags f) { return (uint32_t(set) & uint32_t(f)) != 0; }

enum class MemberKind : uint8_t { Field, Property };

struct StorageOps;

struct MemberInfo {
  std::string name;
  MemberKind kind = MemberKind::Field;
  const TypeInfo* type = nullptr;
  const TypeInfo* declaringType = nullptr;
  bool isStatic = false;
  bool isPublic = true;
  bool isConstant = false;
  bool canRead = true;
  bool canWrite = true;
  bool getterPublic = true;
  bool setterPublic = true;
  bool serializedMarker = false;  // the serialise marker
  bool ignore = false;            // the ignore marker
  // What stored documents may give the floats of this member (every component and element).
  enum class Numbers : uint8_t { Any, NotNaN, Finite };
  Numbers numbers = Numbers::Any;
  std::string description;

  // Stored in templates and record JSON.
  bool serialized() const;
  // Reads the member of `obj` (a pointer to the declaring type; ignored for static members).
  Variant Get(const void* obj) const { return get ? get(obj) : Variant(); }
  // Writes it, converting the value to the member's type; false with a reason on failure.
  bool Set(void* obj, const Variant& v, std::string* error = nullptr) const;

  std::function<Variant(const void*)> get;
  std::function<bool(void*, const Variant&, std::string*)> set;
  // Fields only: the member's storage inside `obj` (a pointer to the declaring type) and how to
  // fill it in place, for readers that build records without boxing them in variants.
  std::function<void*(void*)> address;
  const StorageOps* storage = nullptr;
};

struct ParamInfo {
  std::string name;
  const TypeInfo* type = nullptr;
  bool hasDefault = false;
  Variant defaultValue;
};

// Where a typed call reads its arguments: by position, as the C++ type of the parameter, with the
// source's own conversion rules (a script stack reads its values in place, so the common kinds
// pass without a Variant). A read is false when the value does not convert, which refuses the call.
class ArgSource {
 public:
  virtual bool Read(size_t i, bool& out) = 0;
  virtual bool Read(size_t i, uint8_t& out) = 0;
  virtual bool Read(size_t i, int16_t& out) = 0;
  virtual bool Read(size_t i, int32_t& out) = 0;
  virtual bool Read(size_t i, int64_t& out) = 0;
  virtual bool Read(size_t i, uint64_t& out) = 0;
  virtual bool Read(size_t i, float& out) = 0;
  virtual bool Read(size_t i, double& out) = 0;
  virtual bool Read(size_t i, std::string& out) = 0;
  virtual bool Read(size_t i, std::string_view& out) = 0;  // valid until the call returns
  // An engine object expected as `type` (null passes as null).
  virtual bool ReadObject(size_t i, const TypeInfo* type, Object*& out) = 0;
  // Any other parameter type: the value converted to `type`.
  virtual bool ReadAs(size_t i, const TypeInfo* type, Variant& out) = 0;

 protected:
  ~ArgSource() = default;
};

// Where a typed call writes its result (nothing for void): the common kinds as themselves.
class ResultSink {
 public:
  virtual void Put(bool v) = 0;
  virtual void Put(uint8_t v) = 0;
  virtual void Put(int16_t v) = 0;
  virtual void Put(int32_t v) = 0;
  virtual void Put(int64_t v) = 0;
  virtual void Put(uint64_t v) = 0;
  virtual void Put(float v) = 0;
  virtual void Put(double v) = 0;
  virtual void Put(std::string_view v) = 0;
  // An engine object returned as `type` (may be null).
  virtual void PutObject(Object* o, const TypeInfo* type) = 0;
  virtual void Put(const Variant& v) = 0;

 protected:
  ~ResultSink() = default;
};

// Sources and sinks that treat the common kinds alike: every typed read goes to the derived
// class's `template <class T> bool Take(size_t i, T& out)`, every typed result to its
// `template <class T> void Give(T v)`.
template <class Derived>
class UniformArgSource : public ArgSource {
 public:
  bool Read(size_t i, bool& out) final { return Self().Take(i, out); }
  bool Read(size_t i, uint8_t& out) final { return Self().Take(i, out); }
  bool Read(size_t i, int16_t& out) final { return Self().Take(i, out); }
  bool Read(size_t i, int32_t& out) final { return Self().Take(i, out); }
  bool Read(size_t i, int64_t& out) final { return Self().Take(i, out); }
  bool Read(size_t i, uint64_t& out) final { return Self().Take(i, out); }
  bool Read(size_t i, float& out) final { return Self().Take(i, out); }
  bool Read(size_t i, double& out) final { return Self().Take(i, out); }
  bool Read(size_t i, std::string& out) final { return Self().Take(i, out); }
  bool Read(size_t i, std::string_view& out) final { return Self().Take(i, out); }

 protected:
  ~UniformArgSource() = default;

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
};
template <class Derived>
class UniformResultSink : public ResultSink {
 public:
  void Put(bool v) final { Self().Give(v); }
  void Put(uint8_t v) final { Self().Give(v); }
  void Put(int16_t v) final { Self().Give(v); }
  void Put(int32_t v) final { Self().Give(v); }
  void Put(int64_t v) final { Self().Give(v); }
  void Put(uint64_t v) final { Self().Give(v); }
  void Put(float v) final { Self().Give(v); }
  void Put(double v) final { Self().Give(v); }
  void Put(std::string_view v) final { Self().Give(v); }
  using ResultSink::Put;

 protected:
  ~UniformResultSink() = default;

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
};

enum class CallStatus : uint8_t {
  Done,
  BadArguments,  // an argument did not convert; nothing was called
  NoSelf,        // an instance method without a receiver (a destroyed object); nothing was called
};

// The scalar kinds a call can pass without a source or sink (Void: no result).
enum class ScalarKind : uint8_t { Void, Bool, Byte, Short, Int, Long, ULong, Float, Double };
// One scalar argument or result, the member of its kind.
union Scalar {
  bool b;
  uint8_t u8;
  int16_t i16;
  int32_t i32;
  int64_t i64;
  uint64_t u64;
  float f;
  double d;
};

struct MethodInfo {
  std::string name;
  const TypeInfo* declaringType = nullptr;
  std::vector<ParamInfo> params;
  const TypeInfo* result = nullptr;  // the void type for none
  bool isStatic = false;
  bool isPublic = true;
  bool isConstructor = false;  // result is the new instance

  size_t requiredArgs() const;
  // How well `args` fit (higher is better), or -1 when they do not.
  int Match(std::span<const Variant> args) const;
  // Converts `args` (defaults fill the missing tail) and calls; `self` points to the declaring
  // type (ignored for static methods). False with a reason when an argument does not convert.
  bool Call(void* self, std::span<const Variant> args, Variant* result, std::string* error = nullptr) const;
  // Called with arguments already converted to the parameter types, one per parameter.
  Variant invoke(void* self, std::span<const Variant> args) const;

  // The typed call: reads the first `argc` arguments from `args` (the parameters' defaults give
  // the rest, `argc` being within requiredArgs() and params.size()), then calls on `self` (a
  // pointer to the declaring type; ignored for static methods) and writes the result, if any.
  // Arguments are read before `self` is looked at.
  CallStatus (*call)(const MethodInfo& m, void* self, ArgSource& args, size_t argc, ResultSink& result) = nullptr;
  // Static functions whose parameters and result are all scalars also have this call, over
  // arguments already read as their kinds (one per parameter, no defaults): for callers that read
  // their arguments themselves, such as a script stack.
  void (*scalarCall)(const MethodInfo& m, const Scalar* args, Scalar& result) = nullptr;
  std::vector<ScalarKind> scalarParams;  // the kinds of the parameters, when scalarCall is set
  ScalarKind scalarResult = ScalarKind::Void;
  // The bound function (a function or member function pointer), read back by `call`.
  alignas(void*) unsigned char target[2 * sizeof(void*)] = {};
};

struct EnumValue {
  std::string name;
  int64_t value;
};

class TypeInfo {
 public:
  const std::string& name() const { return name_; }
  // Dotted, namespace-qualified ("rt.Transform", "Base.Events").
  const std::string& fullName() const { return fullName_; }
  // "rt" for the runtime's types, "" for the system's.
  const std::string& module() const { return module_; }
  bool isRuntime() const { return module_ == "rt"; }
  TypeFlags flags() const { return flags_; }
  bool Is(TypeFlags f) const { return Has(flags_, f); }
  bool declared() const { return declared_; }
  const std::string& description() const { return description_; }
  // How values of this type pass in a Variant.
  VariantKind valueKind() const { return valueKind_; }
  const TypeInfo* base() const { return base_; }
  const std::vector<const TypeInfo*>& interfaces() const { return interfaces_; }
  // Element type of lists and arrays.
  const TypeInfo* elementType() const { return element_; }

  // Members declared by this type, in declaration order.
  const std::vector<MemberInfo>& members() const { return members_; }
  const MemberInfo* FindMember(std::string_view name, bool inherited = true) const;
  // Serialised instance members, the base type's first.
  const std::vector<const MemberInfo*>& serializedMembers() const;

  const std::vector<MethodInfo>& methods() const { return methods_; }
  // Methods of that name, this type's first, then the base types' (when inherited).
  std::vector<const MethodInfo*> FindMethods(std::string_view name, bool inherited = true) const;
  // The best match by argument count and run-time types, or null.
  const MethodInfo* FindMethod(std::string_view name, std::span<const Variant> args, bool inherited = true) const;
  std::vector<const MethodInfo*> constructors() const;

  const std::vector<EnumValue>& enumValues() const { return enumValues_; }
  const std::string* EnumName(int64_t value) const;
  bool EnumParse(std::string_view name, int64_t& value) const;

  // A strict subclass (or implementer, for interfaces) of `other`.
  bool IsSubclassOf(const TypeInfo* other) const;
  // A value of `other` can be stored where this type is expected.
  bool IsAssignableFrom(const TypeInfo* other) const;

  // Instances.
  bool CanCreate() const { return bool(newComponent_) || bool(newObject_) || bool(newInstance_); }
  std::unique_ptr<Component> NewComponent() const;
  // Non-component engine objects (assets and the like), registered with the object table.
  Object* NewObject() const;
  // Records and plain classes.
  std::shared_ptr<void> NewInstance() const;
  std::shared_ptr<void> Clone(const void* src) const;
  // `p` points to this type; returns it as a pointer to `target` (a base or interface), or null.
  void* CastTo(void* p, const TypeInfo* target) const;
  // An engine object as a pointer to this type, or null when it is not one.
  void* FromObject(const Object* o) const { return fromObject_ ? fromObject_(const_cast<Object*>(o)) : nullptr; }
  // The same for an object known to be of this type (or derived from it): no run-time check.
  void* FromObjectOfType(Object* o) const { return castObject_ ? castObject_(o) : nullptr; }
  const std::type_info* cppType() const { return cpp_; }

  // Detail for the builders.
  struct Impl;

 private:
  friend class TypeRegistry;
  template <class T>
  friend class TypeBuilder;
  std::string name_, fullName_, module_, description_;
  TypeFlags flags_ = TypeFlags::None;
  VariantKind valueKind_ = VariantKind::Null;
  bool declared_ = false;
  const std::type_info* cpp_ = nullptr;
  const TypeInfo* base_ = nullptr;
  void* (*toBase_)(void*) = nullptr;
  std::vector<const TypeInfo*> interfaces_;
  std::vector<void* (*)(void*)> toInterface_;
  const TypeInfo* element_ = nullptr;
  std::vector<MemberInfo> members_;
  std::unordered_map<std::string, size_t> memberIndex_;
  std::vector<MethodInfo> methods_;
  std::unordered_map<std::string, std::vector<size_t>> methodIndex_;
  std::vector<EnumValue> enumValues_;
  std::function<std::unique_ptr<Component>()> newComponent_;
  std::function<Object*()> newObject_;
  std::function<std::shared_ptr<void>()> newInstance_;
  std::function<std::shared_ptr<void>(const void*)> clone_;
  void* (*fromObject_)(Object*) = nullptr;
  void* (*castObject_)(Object*) = nullptr;
  mutable std::vector<const MemberInfo*> serialized_;
  mutable bool serializedReady_ = false;
};

template <class T>
class TypeBuilder;

class TypeRegistry {
 public:
  // By simple name (the system's types before the runtime's) or by qualified name ("rt.Transform").
  static const TypeInfo* Find(std::string_view name);
  static const TypeInfo* FindQualified(std::string_view fullName);
  // The same among the types that carry `required` (a component slot names a component even when
  // a record shares its simple name).
  static const TypeInfo* Find(std::string_view name, TypeFlags required);
  // The declared type of a C++ type, or null.
  static const TypeInfo* Get(const std::type_info& t);
  // The registered type of an engine object: its own, else its nearest registered base.
  static const TypeInfo* TypeOfObject(const Object* o);
  static const TypeInfo* Builtin(VariantKind k);
  // The "any value" type (parameters that take a Variant as it is).
  static const TypeInfo* Any();
  static const TypeInfo* Void();
  // Every declared type, in declaration order.
  static std::vector<const TypeInfo*> All();
  static std::vector<const TypeInfo*> AssignableTo(const TypeInfo* t);

  // Creation by type name; unregistered names and non-components are refused with an error line.
  static Component* AddComponent(GameObject* go, std::string_view typeName);

  // Calls a method by name on an object, a host object or a record, choosing the overload by
  // argument count and run-time types. False with a reason when none fits.
  static bool Invoke(const Variant& target, std::string_view method, std::span<const Variant> args,
                     Variant* result = nullptr, std::string* error = nullptr);
  static bool InvokeStatic(const TypeInfo* type, std::string_view method, std::span<const Variant> args,
                           Variant* result = nullptr, std::string* error = nullptr);
  // A new instance through the constructor matching `args` (records and plain classes).
  static Variant Construct(const TypeInfo* type, std::span<const Variant> args, std::string* error = nullptr);

  // For the builders.
  static TypeInfo* Slot(const std::type_info& t, VariantKind kind, TypeFlags flags);
  static const TypeInfo* SequenceOf(const std::type_info& t, const TypeInfo* element, bool array);
  static void Publish(TypeInfo* t, std::string_view qualifiedName);
  template <class T, class Base = void>
  static bool Declare(const char* qualifiedName, void (*describe)(TypeBuilder<T>&));
};

// ---- value traits: how a C++ type passes in a Variant ----

template <class T, class = void>
struct ValueTraits;

template <class T>
const TypeInfo* TypeOf() {
  static const TypeInfo* t = ValueTraits<std::remove_cv_t<T>>::Type();
  return t;
}

namespace detail {
template <class F>
struct FnTraits;
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> {
  using Result = R;
  using Class = C;
  using Args = std::tuple<A...>;
  static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
  using Result = R;
  using Class = void;
  using Args = std::tuple<A...>;
  static constexpr bool kMember = false;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};

template <class R>
const TypeInfo* ResultType() {
  if constexpr (std::is_void_v<R>)
    return TypeRegistry::Void();
  else
    return TypeOf<std::decay_t<R>>();
}

template <class R, class Tuple, class Call, size_t... I>
Variant CallConverted(Call&& call, [[maybe_unused]] std::span<const Variant> args, std::index_sequence<I...>) {
  std::tuple<std::decay_t<std::tuple_element_t<I, Tuple>>...> vals;
  ((void)ValueTraits<std::decay_t<std::tuple_element_t<I, Tuple>>>::From(args[I], std::get<I>(vals), nullptr), ...);
  if constexpr (std::is_void_v<R>) {
    std::apply(call, vals);
    return Variant();
  } else {
    return ValueTraits<std::decay_t<R>>::To(std::apply(call, vals));
  }
}
template <class Tuple, size_t... I>
std::vector<ParamInfo> ParamsOf(std::index_sequence<I...>) {
  return {ParamInfo{"", TypeOf<std::decay_t<std::tuple_element_t<I, Tuple>>>(), false, Variant()}...};
}
}  // namespace detail

namespace detail {
// Records made through reflection share one block for the record and its count, from the
// thread's object blocks: template copies make and drop them over and over.
template <class T, class... A>
std::shared_ptr<T> MakeRecord(A&&... a) {
  if constexpr (alignof(T) <= alignof(std::max_align_t))
    return std::allocate_shared<T>(ObjectBlockAllocator<T>(), std::forward<A>(a)...);
  else
    return std::make_shared<T>(std::forward<A>(a)...);
}
bool ConvertForTraits(const Variant& v, const TypeInfo* target, Variant& out, std::string* error);
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStdArray : std::false_type {};
template <class T, size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsRtArray : std::false_type {};
template <class T>
struct IsRtArray<Array<T>> : std::true_type {};
template <class T>
struct IsFunction : std::false_type {};
template <class R, class... A>
struct IsFunction<std::function<R(A...)>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
// Plain lists a property setter can take from a kept list (bit and byte lists aside).
template <class T>
struct ScratchList : std::false_type {};
template <class E>
struct ScratchList<std::vector<E>> : std::bool_constant<!std::is_same_v<E, bool> && !std::is_same_v<E, uint8_t>> {};
template <class T>
constexpr bool kScratchList = ScratchList<T>::value;
template <class T>
constexpr bool kPlainClass = std::is_class_v<T> && !std::is_base_of_v<Object, T> && !IsRef<T>::value &&
                             !IsShared<T>::value && !IsVector<T>::value && !IsStdArray<T>::value &&
                             !IsRtArray<T>::value && !IsFunction<T>::value && !IsOptional<T>::value;
}  // namespace detail

#define RT_VALUE_TRAITS_BUILTIN(CppType, Kind, Read)                                   \
  template <>                                                                          \
  struct ValueTraits<CppType> {                                                        \
    static const TypeInfo* Type() { return TypeRegistry::Builtin(VariantKind::Kind); } \
    static Variant To(const CppType& v) { return Variant(v); }                         \
    static bool From(const Variant& v, CppType& out, std::string* e) {                 \
      if (v.kind() != VariantKind::Kind) {                                             \
        Variant c;                                                                     \
        if (!v.ConvertTo(VariantKind::Kind, c, e)) return false;                       \
        out = c.Read();                                                                \
        return true;                                                                   \
      }                                                                                \
      out = v.Read();                                                                  \
      return true;                                                                     \
    }                                                                                  \
  }
RT_VALUE_TRAITS_BUILTIN(bool, Bool, AsBool);
RT_VALUE_TRAITS_BUILTIN(float, Float, AsFloat);
RT_VALUE_TRAITS_BUILTIN(double, Double, AsDouble);
RT_VALUE_TRAITS_BUILTIN(int64_t, Int64, AsInt64);
RT_VALUE_TRAITS_BUILTIN(uint64_t, UInt64, AsUInt64);
RT_VALUE_TRAITS_BUILTIN(std::string, String, AsString);
RT_VALUE_TRAITS_BUILTIN(Vector2, Vector2, AsVector2);
RT_VALUE_TRAITS_BUILTIN(Vector3, Vector3, AsVector3);
RT_VALUE_TRAITS_BUILTIN(Vector4, Vector4, AsVector4);
RT_VALUE_TRAITS_BUILTIN(Quaternion, Quaternion, AsQuaternion);
RT_VALUE_TRAITS_BUILTIN(Color, Color, AsColor);
RT_VALUE_TRAITS_BUILTIN(std::vector<uint8_t>, Bytes, AsBytes);
#undef RT_VALUE_TRAITS_BUILTIN

#define RT_VALUE_TRAITS_INT(CppType, Kind)                                             \
  template <>                                                                          \
  struct ValueTraits<CppType> {                                                        \
    static const TypeInfo* Type() { return TypeRegistry::Builtin(VariantKind::Kind); } \
    static Variant To(const CppType& v) { return Variant(v); }                         \
    static bool From(const Variant& v, CppType& out, std::string* e) {                 \
      if (v.kind() == VariantKind::Kind) {                                             \
        out = CppType(v.AsInt64());                                                    \
        return true;                                                                   \
      }                                                                                \
      Variant c;                                                                       \
      if (!v.ConvertTo(VariantKind::Kind, c, e)) return false;                         \
      out = CppType(c.AsInt64());                                                      \
      return true;                                                                     \
    }                                                                                  \
  }
RT_VALUE_TRAITS_INT(uint8_t, Byte);
RT_VALUE_TRAITS_INT(int16_t, Int16);
RT_VALUE_TRAITS_INT(int32_t, Int32);
#undef RT_VALUE_TRAITS_INT

// Parameters only: the view reads the converted argument, which outlives the call.
template <>
struct ValueTraits<std::string_view> {
  static const TypeInfo* Type() { return TypeRegistry::Builtin(VariantKind::String); }
  static Variant To(std::string_view v) { return Variant(std::string(v)); }
  static bool From(const Variant& v, std::string_view& out, std::string* e) {
    if (v.kind() != VariantKind::String) {
      if (e) *e = "expected a string";
      return false;
    }
    out = v.AsString();
    return true;
  }
};

template <>
struct ValueTraits<Variant> {
  static const TypeInfo* Type() { return TypeRegistry::Any(); }
  static Variant To(const Variant& v) { return v; }
  static bool From(const Variant& v, Variant& out, std::string*) {
    out = v;
    return true;
  }
};

template <class E>
struct ValueTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static const TypeInfo* Type() {
    return TypeRegistry::Slot(typeid(E), VariantKind::Enum, TypeFlags::Enum | TypeFlags::ValueType);
  }
  static Variant To(const E& v) { return Variant::FromEnum(TypeOf<E>(), int64_t(v)); }
  static bool From(const Variant& v, E& out, std::string* e) {
    Variant c;
    if (!detail::ConvertForTraits(v, TypeOf<E>(), c, e)) return false;
    out = E(c.AsInt64());
    return true;
  }
};

// A value that may be absent: nothing is null.
template <class T>
struct ValueTraits<std::optional<T>, void> {
  static const TypeInfo* Type() { return TypeOf<T>(); }
  static Variant To(const std::optional<T>& v) { return v ? ValueTraits<T>::To(*v) : Variant(); }
  static bool From(const Variant& v, std::optional<T>& out, std::string* e) {
    if (v.kind() == VariantKind::Null) {
      out.reset();
      return true;
    }
    T value{};
    if (!ValueTraits<T>::From(v, value, e)) return false;
    out = std::move(value);
    return true;
  }
};

// Weak references to engine objects.
template <class T>
struct ValueTraits<Ref<T>> {
  static const TypeInfo* Type() { return TypeOf<T>(); }
  static Variant To(const Ref<T>& r) { return Variant::FromObjectId(r.id(), TypeOf<T>()); }
  static bool From(const Variant& v, Ref<T>& out, std::string* e) {
    Variant c;
    if (!detail::ConvertForTraits(v, TypeOf<T>(), c, e)) return false;
    out = Ref<T>(dynamic_cast<T*>(c.AsObject()));
    return true;
  }
};
// Engine-object pointers (method parameters and results; members keep Ref<T>).
template <class T>
struct ValueTraits<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
  static const TypeInfo* Type() { return TypeOf<T>(); }
  static Variant To(T* p) { return Variant::FromObject(p, TypeOf<T>()); }
  static bool From(const Variant& v, T*& out, std::string* e) {
    Variant c;
    if (!detail::ConvertForTraits(v, TypeOf<T>(), c, e)) return false;
    out = dynamic_cast<T*>(c.AsObject());
    return true;
  }
};
template <class T>
struct ValueTraits<T, std::enable_if_t<std::is_base_of_v<Object, T>>> {
  static const TypeInfo* Type() {
    TypeFlags f = TypeFlags::EngineObject | TypeFlags::Class;
    if constexpr (std::is_base_of_v<Component, T>) f = f | TypeFlags::Component;
    return TypeRegistry::Slot(typeid(T), VariantKind::Object, f);
  }
};

// Records and plain classes held by pointer.
template <class T>
struct ValueTraits<std::shared_ptr<T>> {
  static const TypeInfo* Type() { return TypeOf<T>(); }
  static Variant To(const std::shared_ptr<T>& p) {
    const TypeInfo* t = TypeOf<T>();
    return t->valueKind() == VariantKind::Record ? Variant::FromRecord(p, t) : Variant::FromHost(p, t);
  }
  static bool From(const Variant& v, std::shared_ptr<T>& out, std::string* e) {
    Variant c;
    if (!detail::ConvertForTraits(v, TypeOf<T>(), c, e)) return false;
    if (c.kind() == VariantKind::Null) {
      out.reset();
      return true;
    }
    void* p = c.type()->CastTo(c.AsPointer(), TypeOf<T>());
    out = std::shared_ptr<T>(c.AsShared(), static_cast<T*>(p));
    return true;
  }
};

// Records held by value.
template <class T>
struct ValueTraits<T, std::enable_if_t<detail::kPlainClass<T>>> {
  static const TypeInfo* Type() {
    return TypeRegistry::Slot(typeid(T), VariantKind::Record, TypeFlags::Record | TypeFlags::Class);
  }
  static Variant To(const T& v) {
    const TypeInfo* t = TypeOf<T>();
    if constexpr (std::is_copy_constructible_v<T>)
      return t->valueKind() == VariantKind::Record ? Variant::FromRecord(detail::MakeRecord<T>(v), t)
                                                   : Variant::FromHost(detail::MakeRecord<T>(v), t);
    else
      return Variant();
  }
  static bool From(const Variant& v, T& out, std::string* e) {
    Variant c;
    if (!detail::ConvertForTraits(v, TypeOf<T>(), c, e)) return false;
    if (c.kind() == VariantKind::Null) {
      if (e) *e = "Null object cannot be converted to a value type.";
      return false;
    }
    if constexpr (std::is_copy_assignable_v<T>) {
      out = *static_cast<const T*>(c.type()->CastTo(c.AsPointer(), TypeOf<T>()));
      return true;
    } else {
      if (e) *e = "type cannot be copied";
      return false;
    }
  }
};

namespace detail {
template <class C, class E>
Variant SequenceTo(const C& items, const TypeInfo* type, bool array) {
  VariantList out;
  out.reserve(items.size());
  for (const auto& x : items) out.push_back(ValueTraits<E>::To(x));
  return array ? Variant::FromArray(std::move(out), type) : Variant::FromList(std::move(out), type);
}
// `reserve` learns the element count first, so the list is filled without growing.
template <class E, class Push, class Reserve>
bool SequenceFrom(const Variant& v, const TypeInfo* type, std::string* e, Push push, Reserve reserve) {
  Variant c;
  if (!ConvertForTraits(v, type, c, e)) return false;
  if (c.kind() == VariantKind::Null) return true;
  reserve(c.AsSequence()->size());
  for (const Variant& x : *c.AsSequence()) {
    E item{};
    if (!ValueTraits<E>::From(x, item, e)) return false;
    push(std::move(item));
  }
  return true;
}
}  // namespace detail

// Lists, whatever their allocator: a BlockList passes as the same list type as std::vector<E>.
template <class E, class A>
struct ValueTraits<std::vector<E, A>, std::enable_if_t<!std::is_same_v<std::vector<E, A>, std::vector<uint8_t>>>> {
  using List = std::vector<E, A>;
  static const TypeInfo* Type() {
    if constexpr (std::is_same_v<A, std::allocator<E>>) {
      return TypeRegistry::SequenceOf(typeid(List), TypeOf<E>(), false);
    } else {
      static_assert(!std::is_same_v<E, uint8_t>, "bytes pass as one value: keep them in std::vector<uint8_t>");
      return TypeOf<std::vector<E>>();
    }
  }
  static Variant To(const List& v) { return detail::SequenceTo<List, E>(v, TypeOf<List>(), false); }
  static bool From(const Variant& v, List& out, std::string* e) {
    List tmp;
    if (!Fill(v, tmp, e)) return false;
    out = std::move(tmp);
    return true;
  }
  // Into `out` itself, emptied first and keeping its room; partly filled when an element fails.
  static bool Fill(const Variant& v, List& out, std::string* e) {
    out.clear();
    return detail::SequenceFrom<E>(
        v, TypeOf<List>(), e, [&](E&& x) { out.push_back(std::move(x)); }, [&](size_t n) { out.reserve(n); });
  }
};
template <class E>
struct ValueTraits<Array<E>> {
  static const TypeInfo* Type() { return TypeRegistry::SequenceOf(typeid(Array<E>), TypeOf<E>(), true); }
  static Variant To(const Array<E>& v) { return detail::SequenceTo<Array<E>, E>(v, TypeOf<Array<E>>(), true); }
  static bool From(const Variant& v, Array<E>& out, std::string* e) {
    Array<E> tmp;
    if (!detail::SequenceFrom<E>(
            v, TypeOf<Array<E>>(), e, [&](E&& x) { tmp.push_back(std::move(x)); }, [&](size_t n) { tmp.reserve(n); }))
      return false;
    out = std::move(tmp);
    return true;
  }
};
template <class E, size_t N>
struct ValueTraits<std::array<E, N>> {
  static const TypeInfo* Type() { return TypeRegistry::SequenceOf(typeid(std::array<E, N>), TypeOf<E>(), true); }
  static Variant To(const std::array<E, N>& v) {
    return detail::SequenceTo<std::array<E, N>, E>(v, TypeOf<std::array<E, N>>(), true);
  }
  // Extra elements are dropped, missing ones keep their value.
  static bool From(const Variant& v, std::array<E, N>& out, std::string* e) {
    std::array<E, N> tmp = out;
    size_t i = 0;
    if (!detail::SequenceFrom<E>(
            v, TypeOf<std::array<E, N>>(), e,
            [&](E&& x) {
              if (i < N) tmp[i++] = std::move(x);
            },
            [](size_t) {}))
      return false;
    out = tmp;
    return true;
  }
};

// Callbacks: a std::function member or parameter takes any Callback variant.
template <class R, class... A>
struct ValueTraits<std::function<R(A...)>> {
  static const TypeInfo* Type() { return TypeRegistry::Builtin(VariantKind::Callback); }
  static Variant To(const std::function<R(A...)>& f) {
    if (!f) return Variant();
    return Variant::FromCallback([f](std::span<const Variant> args) -> Variant {
      if (args.size() < sizeof...(A)) return Variant();
      return detail::CallConverted<R, std::tuple<A...>>(f, args, std::index_sequence_for<A...>());
    });
  }
  static bool From(const Variant& v, std::function<R(A...)>& out, std::string* e) {
    if (v.kind() == VariantKind::Null) {
      out = nullptr;
      return true;
    }
    const Callback* cb = v.AsCallback();
    if (!cb) {
      if (e) *e = std::string("cannot convert ") + VariantKindName(v.kind()) + " to a callback";
      return false;
    }
    Callback keep = *cb;
    out = [keep](A... a) -> R {
      std::array<Variant, sizeof...(A)> args{ValueTraits<std::decay_t<A>>::To(a)...};
      Variant r = keep(std::span<const Variant>(args.data(), args.size()));
      if constexpr (!std::is_void_v<R>) {
        std::decay_t<R> out{};
        ValueTraits<std::decay_t<R>>::From(r, out, nullptr);
        return out;
      }
    };
    return true;
  }
};

// ---- in-place storage ----

// How a member's storage is filled in place. `Value` holds the value itself, `Shared` a pointer
// to a record (null allowed), `Sequence` a list or array of elements.
struct StorageOps {
  enum class Holder : uint8_t { Value, Shared, Sequence };
  Holder holder = Holder::Value;
  // The value's type: the record or builtin for Value and Shared, the sequence type for Sequence.
  const TypeInfo* type = nullptr;
  // Value: the storage itself. Shared: the record, made with its defaults when null (null when it
  // cannot be made).
  void* (*place)(void* storage) = nullptr;
  // Shared: back to null. Sequence: emptied.
  void (*reset)(void* storage) = nullptr;
  // Sequence: appends an element with its defaults and returns its storage.
  void* (*append)(void* storage) = nullptr;
  // Sequence: the storage of element `i` (below the sequence's size).
  void* (*at)(void* storage, size_t i) = nullptr;
  // Sequence: how its elements are filled.
  const StorageOps* element = nullptr;
  // Stores a plain value (number, text, flag, enum), converting it; false with a reason.
  bool (*assign)(void* storage, const Variant& v, std::string* error) = nullptr;
};

namespace detail {
template <class M>
bool AssignStorage(void* storage, const Variant& v, std::string* e) {
  if constexpr (std::is_default_constructible_v<M> && std::is_move_assignable_v<M>) {
    M tmp{};
    if (!ValueTraits<M>::From(v, tmp, e)) return false;
    *static_cast<M*>(storage) = std::move(tmp);
    return true;
  } else {
    if (e) *e = "this member cannot be filled in place";
    return false;
  }
}
template <class M>
void* ElementAt(void* storage, size_t i) {
  return &(*static_cast<M*>(storage))[i];
}
template <class M>
void* AppendTo(void* storage) {
  auto& seq = *static_cast<M*>(storage);
  seq.emplace_back();
  return &seq.back();
}
}  // namespace detail

template <class M>
const StorageOps* StorageOpsOf() {
  static const StorageOps ops = [] {
    StorageOps o;
    o.type = TypeOf<M>();
    if constexpr (detail::IsShared<M>::value) {
      using T = typename M::element_type;
      o.holder = StorageOps::Holder::Shared;
      o.place = [](void* s) -> void* {
        auto& p = *static_cast<M*>(s);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
          if (!p) p = detail::MakeRecord<T>();
        }
        return p.get();
      };
      o.reset = [](void* s) { static_cast<M*>(s)->reset(); };
      o.assign = &detail::AssignStorage<M>;
    } else if constexpr ((detail::IsVector<M>::value || detail::IsRtArray<M>::value) &&
                         !std::is_same_v<M, std::vector<uint8_t>>) {
      using E = typename M::value_type;
      o.holder = StorageOps::Holder::Sequence;
      o.reset = [](void* s) { static_cast<M*>(s)->clear(); };
      // Bit vectors have no element storage to fill.
      if constexpr (std::is_default_constructible_v<E> && !std::is_same_v<E, bool>) o.append = &detail::AppendTo<M>;
      if constexpr (!std::is_same_v<E, bool>) o.at = &detail::ElementAt<M>;
      o.element = StorageOpsOf<E>();
      o.assign = &detail::AssignStorage<M>;
    } else {
      o.place = [](void* s) { return s; };
      o.assign = &detail::AssignStorage<M>;
    }
    return o;
  }();
  return &ops;
}

// ---- typed calls ----

namespace detail {
// The kinds that sources read and sinks take as themselves.
template <class T>
constexpr bool kTypedValue =
    std::is_same_v<T, bool> || std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> ||
    std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, double> || std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>;
template <class T>
constexpr bool kObjectPointer =
    std::is_pointer_v<T>&& std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>;

template <class A>
bool ReadParam(ArgSource& in, size_t i, A& out) {
  if constexpr (kTypedValue<A>) {
    return in.Read(i, out);
  } else if constexpr (kObjectPointer<A>) {
    Object* o = nullptr;
    if (!in.ReadObject(i, TypeOf<std::remove_pointer_t<A>>(), o)) return false;
    out = dynamic_cast<A>(o);
    return true;
  } else {
    Variant v;
    if (!in.ReadAs(i, TypeOf<A>(), v)) return false;
    (void)ValueTraits<A>::From(v, out, nullptr);  // a value the type refuses leaves the parameter's default
    return true;
  }
}

template <class R>
void PutResult(ResultSink& out, const R& r) {
  if constexpr (std::is_same_v<R, std::string>)
    out.Put(std::string_view(r));
  else if constexpr (kTypedValue<R>)
    out.Put(r);
  else if constexpr (kObjectPointer<R>)
    out.PutObject(const_cast<Object*>(static_cast<const Object*>(r)), TypeOf<std::remove_pointer_t<R>>());
  else
    out.Put(ValueTraits<R>::To(r));
}

// Reads the arguments (defaults after the first argc), then runs fn on them and writes its result.
template <class R, class Tuple, class Fn, size_t... I>
CallStatus TypedCall(const MethodInfo& m, [[maybe_unused]] ArgSource& in, [[maybe_unused]] size_t argc,
                     [[maybe_unused]] ResultSink& out, bool selfMissing, Fn&& fn, std::index_sequence<I...>) {
  std::tuple<std::decay_t<std::tuple_element_t<I, Tuple>>...> vals;
  const bool read = ((I < argc ? ReadParam(in, I, std::get<I>(vals))
                               : ((void)ValueTraits<std::decay_t<std::tuple_element_t<I, Tuple>>>::From(
                                      m.params[I].defaultValue, std::get<I>(vals), nullptr),
                                  true)) &&
                     ...);
  if (!read) return CallStatus::BadArguments;
  if (selfMissing) return CallStatus::NoSelf;
  if constexpr (std::is_void_v<R>)
    std::apply(fn, vals);
  else
    PutResult<std::decay_t<R>>(out, std::apply(fn, vals));
  return CallStatus::Done;
}

template <class T>
constexpr ScalarKind ScalarKindOf() {
  if constexpr (std::is_same_v<T, bool>)
    return ScalarKind::Bool;
  else if constexpr (std::is_same_v<T, uint8_t>)
    return ScalarKind::Byte;
  else if constexpr (std::is_same_v<T, int16_t>)
    return ScalarKind::Short;
  else if constexpr (std::is_same_v<T, int32_t>)
    return ScalarKind::Int;
  else if constexpr (std::is_same_v<T, int64_t>)
    return ScalarKind::Long;
  else if constexpr (std::is_same_v<T, uint64_t>)
    return ScalarKind::ULong;
  else if constexpr (std::is_same_v<T, float>)
    return ScalarKind::Float;
  else if constexpr (std::is_same_v<T, double>)
    return ScalarKind::Double;
  else
    return ScalarKind::Void;  // not a scalar
}
template <class T>
constexpr bool kScalar = ScalarKindOf<T>() != ScalarKind::Void;
template <class T>
T& ScalarAs(Scalar& s) {
  if constexpr (std::is_same_v<T, bool>)
    return s.b;
  else if constexpr (std::is_same_v<T, uint8_t>)
    return s.u8;
  else if constexpr (std::is_same_v<T, int16_t>)
    return s.i16;
  else if constexpr (std::is_same_v<T, int32_t>)
    return s.i32;
  else if constexpr (std::is_same_v<T, int64_t>)
    return s.i64;
  else if constexpr (std::is_same_v<T, uint64_t>)
    return s.u64;
  else if constexpr (std::is_same_v<T, float>)
    return s.f;
  else
    return s.d;
}
template <class T>
T ScalarOf(const Scalar& s) {
  return ScalarAs<T>(const_cast<Scalar&>(s));
}

// The bound function kept in the method record for its captureless typed call.
template <class F>
void StoreTarget(MethodInfo& m, F f) {
  static_assert(sizeof(F) <= sizeof(m.target) && std::is_trivially_copyable_v<F>);
  std::memcpy(m.target, &f, sizeof f);
}
template <class F>
F LoadTarget(const MethodInfo& m) {
  F f;
  std::memcpy(&f, m.target, sizeof f);
  return f;
}
}  // namespace detail

// ---- builders ----

template <class T>
struct Describe;  // specialised by RT_TYPE

class MemberBuilder {
 public:
  // `held`: for a property, how a value of its type is held.
  explicit MemberBuilder(MemberInfo* m, const StorageOps* held = nullptr) : m_(m), held_(held) {}
  MemberBuilder& Private() {
    m_->isPublic = m_->getterPublic = m_->setterPublic = false;
    return *this;
  }
  MemberBuilder& PrivateSetter() {
    m_->setterPublic = false;
    return *this;
  }
  MemberBuilder& PrivateGetter() {
    m_->getterPublic = false;
    return *this;
  }
  MemberBuilder& Serialized() {
    m_->serializedMarker = true;
    return *this;
  }
  MemberBuilder& Ignore() {
    m_->ignore = true;
    return *this;
  }
  // A property whose state the object holds as a plain value of the property's type, so that
  // copying the object copies it whole (its `storage` then says how; it is still set through
  // its setter).
  MemberBuilder& HeldByValue() {
    if (!m_->address) m_->storage = held_;
    return *this;
  }
  // Stored documents may not give this member NaN or an infinity (physics values, poses)...
  MemberBuilder& Finite() {
    m_->numbers = MemberInfo::Numbers::Finite;
    return *this;
  }
  // ...or NaN, where an infinity means "no limit" (break forces).
  MemberBuilder& NotNaN() {
    m_->numbers = MemberInfo::Numbers::NotNaN;
    return *this;
  }
  MemberBuilder& Description(std::string text) {
    m_->description = std::move(text);
    return *this;
  }

 private:
  MemberInfo* m_;
  const StorageOps* held_;
};

class MethodBuilder {
 public:
  explicit MethodBuilder(MethodInfo* m) : m_(m) {}
  MethodBuilder& Private() {
    m_->isPublic = false;
    return *this;
  }
  MethodBuilder& Params(std::initializer_list<const char*> names);
  // Defaults for the last parameters, in order.
  MethodBuilder& Defaults(std::initializer_list<Variant> values);

 private:
  MethodInfo* m_;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo* t) : t_(t) {}
  TypeInfo& info() { return *t_; }

  template <class M, class C>
  MemberBuilder Field(std::string name, M C::*ptr) {
    static_assert(std::is_base_of_v<C, T>);
    MemberInfo& m = Add(std::move(name), MemberKind::Field, TypeOf<M>());
    m.get = [ptr](const void* o) { return ValueTraits<M>::To(static_cast<const T*>(o)->*ptr); };
    if constexpr (std::is_const_v<M>) {
      m.canWrite = false;
    } else {
      m.storage = StorageOpsOf<M>();
      m.address = [ptr](void* o) -> void* { return &(static_cast<T*>(o)->*ptr); };
      m.set = [ptr](void* o, const Variant& v, std::string* e) {
        if constexpr (detail::kPlainClass<M> && std::is_copy_assignable_v<M>) {
          // A record of the member's own type is copied straight in (no defaults built first).
          if (v.kind() == VariantKind::Record && v.type() == TypeOf<M>() && v.AsPointer()) {
            static_cast<T*>(o)->*ptr = *static_cast<const M*>(v.AsPointer());
            return true;
          }
        }
        M tmp{};
        if (!ValueTraits<M>::From(v, tmp, e)) return false;
        static_cast<T*>(o)->*ptr = std::move(tmp);
        return true;
      };
    }
    return MemberBuilder(&m);
  }

  // Read-only property: getter is a const member function (or a function of const T&).
  template <class G>
  MemberBuilder Property(std::string name, G getter) {
    using R = std::decay_t<std::invoke_result_t<G, const T&>>;
    MemberInfo& m = Add(std::move(name), MemberKind::Property, TypeOf<R>());
    m.canWrite = false;
    m.setterPublic = false;
    m.get = [getter](const void* o) { return ValueTraits<R>::To(std::invoke(getter, *static_cast<const T*>(o))); };
    return MemberBuilder(&m, StorageOpsOf<R>());
  }
  template <class G, class S>
  MemberBuilder Property(std::string name, G getter, S setter) {
    using R = std::decay_t<std::invoke_result_t<G, const T&>>;
    MemberBuilder b = Property(std::move(name), getter);
    MemberInfo& m = t_->members_.back();
    m.canWrite = true;
    m.setterPublic = true;
    m.set = [setter](void* o, const Variant& v, std::string* e) {
      if constexpr (detail::kScratchList<R>) {
        // The setter copies what it is given: the list is read into room kept per thread.
        static thread_local NestedScratch<typename R::value_type> scratch;
        auto lease = scratch.Take();
        if (!ValueTraits<R>::Fill(v, *lease, e)) return false;
        std::invoke(setter, *static_cast<T*>(o), std::as_const(*lease));
      } else {
        if constexpr (std::is_same_v<R, std::string>) {
          // A text the setter copies anyway is handed over as the value holds it.
          if (v.kind() == VariantKind::String) {
            std::invoke(setter, *static_cast<T*>(o), v.AsString());
            return true;
          }
        }
        R tmp{};
        if (!ValueTraits<R>::From(v, tmp, e)) return false;
        std::invoke(setter, *static_cast<T*>(o), tmp);
      }
      return true;
    };
    return b;
  }
  template <class M>
  MemberBuilder StaticField(std::string name, M* ptr) {
    MemberInfo& m = Add(std::move(name), MemberKind::Field, TypeOf<M>());
    m.isStatic = true;
    m.get = [ptr](const void*) { return ValueTraits<M>::To(*ptr); };
    if constexpr (std::is_const_v<M>) {
      m.canWrite = false;
      m.isConstant = true;
    } else {
      m.set = [ptr](void*, const Variant& v, std::string* e) { return ValueTraits<M>::From(v, *ptr, e); };
    }
    return MemberBuilder(&m);
  }
  template <class M>
  MemberBuilder Constant(std::string name, M value) {
    MemberInfo& m = Add(std::move(name), MemberKind::Field, TypeOf<M>());
    m.isStatic = m.isConstant = true;
    m.canWrite = false;
    Variant v = ValueTraits<M>::To(value);
    m.get = [v](const void*) { return v; };
    return MemberBuilder(&m);
  }
  template <class G>
  MemberBuilder StaticProperty(std::string name, G getter) {
    using R = std::decay_t<std::invoke_result_t<G>>;
    MemberInfo& m = Add(std::move(name), MemberKind::Property, TypeOf<R>());
    m.isStatic = true;
    m.canWrite = m.setterPublic = false;
    m.get = [getter](const void*) { return ValueTraits<R>::To(getter()); };
    return MemberBuilder(&m);
  }
  template <class G, class S>
  MemberBuilder StaticProperty(std::string name, G getter, S setter) {
    using R = std::decay_t<std::invoke_result_t<G>>;
    MemberBuilder b = StaticProperty(std::move(name), getter);
    MemberInfo& m = t_->members_.back();
    m.canWrite = m.setterPublic = true;
    m.set = [setter](void*, const Variant& v, std::string* e) {
      R tmp{};
      if (!ValueTraits<R>::From(v, tmp, e)) return false;
      setter(tmp);
      return true;
    };
    return b;
  }

  // A member function (instance) or a plain function pointer (static).
  template <class F>
  MethodBuilder Method(std::string name, F fn) {
    using Tr = detail::FnTraits<F>;
    using Args = typename Tr::Args;
    constexpr size_t n = std::tuple_size_v<Args>;
    MethodInfo& m = AddMethod(std::move(name));
    m.params = detail::ParamsOf<Args>(std::make_index_sequence<n>());
    m.result = detail::ResultType<typename Tr::Result>();
    detail::StoreTarget(m, fn);
    if constexpr (Tr::kMember) {
      m.call = [](const MethodInfo& mi, void* self, ArgSource& in, size_t argc, ResultSink& out) {
        T* obj = static_cast<T*>(self);
        const F f = detail::LoadTarget<F>(mi);
        return detail::TypedCall<typename Tr::Result, Args>(
            mi, in, argc, out, !obj, [obj, f](auto&... a) -> decltype(auto) { return (obj->*f)(a...); },
            std::make_index_sequence<n>());
      };
    } else {
      m.isStatic = true;
      m.call = [](const MethodInfo& mi, void*, ArgSource& in, size_t argc, ResultSink& out) {
        const F f = detail::LoadTarget<F>(mi);
        return detail::TypedCall<typename Tr::Result, Args>(
            mi, in, argc, out, false, [f](auto&... a) -> decltype(auto) { return f(a...); },
            std::make_index_sequence<n>());
      };
      using R = std::decay_t<typename Tr::Result>;
      [&]<size_t... I>(std::index_sequence<I...>) {
        if constexpr ((std::is_void_v<R> ||
                       detail::kScalar<R>)&&(detail::kScalar<std::decay_t<std::tuple_element_t<I, Args>>> && ...)) {
          m.scalarParams = {detail::ScalarKindOf<std::decay_t<std::tuple_element_t<I, Args>>>()...};
          m.scalarResult = detail::ScalarKindOf<R>();
          m.scalarCall = [](const MethodInfo& mi, [[maybe_unused]] const Scalar* a, [[maybe_unused]] Scalar& r) {
            const F f = detail::LoadTarget<F>(mi);
            if constexpr (std::is_void_v<R>)
              f(detail::ScalarOf<std::decay_t<std::tuple_element_t<I, Args>>>(a[I])...);
            else
              detail::ScalarAs<R>(r) = f(detail::ScalarOf<std::decay_t<std::tuple_element_t<I, Args>>>(a[I])...);
          };
        }
      }
      (std::make_index_sequence<n>());
    }
    return MethodBuilder(&m);
  }

  // A constructor with arguments (records and plain classes).
  template <class... A>
  MethodBuilder Constructor() {
    using Args = std::tuple<A...>;
    MethodInfo& m = AddMethod(".ctor");
    m.isConstructor = m.isStatic = true;
    m.params = detail::ParamsOf<Args>(std::index_sequence_for<A...>());
    m.result = t_;
    m.call = [](const MethodInfo& mi, void*, ArgSource& in, size_t argc, ResultSink& out) {
      std::shared_ptr<T> made;
      const CallStatus s = detail::TypedCall<void, Args>(
          mi, in, argc, out, false, [&made](auto&... a) { made = detail::MakeRecord<T>(a...); },
          std::index_sequence_for<A...>());
      if (s != CallStatus::Done) return s;
      const TypeInfo* self = mi.declaringType;
      out.Put(self->valueKind() == VariantKind::Record ? Variant::FromRecord(made, self)
                                                       : Variant::FromHost(made, self));
      return s;
    };
    return MethodBuilder(&m);
  }

  template <class I>
  TypeBuilder& Implements() {
    static_assert(std::is_base_of_v<I, T>);
    t_->interfaces_.push_back(TypeOf<I>());
    t_->toInterface_.push_back([](void* p) -> void* { return static_cast<I*>(static_cast<T*>(p)); });
    return *this;
  }
  // Enum values, in order.
  TypeBuilder& Value(std::string name, T value) {
    static_assert(std::is_enum_v<T>);
    t_->enumValues_.push_back({std::move(name), int64_t(value)});
    return *this;
  }
  TypeBuilder& Flags(TypeFlags f) {
    t_->flags_ = t_->flags_ | f;
    return *this;
  }
  // A plain class: passes as a host object, not serialised as data.
  TypeBuilder& Plain();
  // Not creatable by name (created by the engine only).
  TypeBuilder& NoFactory();
  TypeBuilder& Description(std::string text) {
    t_->description_ = std::move(text);
    return *this;
  }

 private:
  MemberInfo& Add(std::string name, MemberKind kind, const TypeInfo* type);
  MethodInfo& AddMethod(std::string name);
  TypeInfo* t_;
};

struct TypeInfo::Impl {
  static MemberInfo& AddMember(TypeInfo* t, std::string name, MemberKind kind, const TypeInfo* type);
  static MethodInfo& AddMethod(TypeInfo* t, std::string name);
  static void MakePlain(TypeInfo* t);
  static void ClearFactories(TypeInfo* t);
  static void Init(TypeInfo* t, std::string name, std::string fullName, VariantKind kind, TypeFlags flags);
};

template <class T>
MemberInfo& TypeBuilder<T>::Add(std::string name, MemberKind kind, const TypeInfo* type) {
  return TypeInfo::Impl::AddMember(t_, std::move(name), kind, type);
}
template <class T>
MethodInfo& TypeBuilder<T>::AddMethod(std::string name) {
  return TypeInfo::Impl::AddMethod(t_, std::move(name));
}
template <class T>
TypeBuilder<T>& TypeBuilder<T>::NoFactory() {
  TypeInfo::Impl::ClearFactories(t_);
  return *this;
}
template <class T>
TypeBuilder<T>& TypeBuilder<T>::Plain() {
  TypeInfo::Impl::MakePlain(t_);
  return *this;
}

template <class T, class Base>
bool TypeRegistry::Declare(const char* qualifiedName, void (*describe)(TypeBuilder<T>&)) {
  TypeInfo* t = const_cast<TypeInfo*>(TypeOf<T>());
  if constexpr (!std::is_void_v<Base>) {
    static_assert(std::is_base_of_v<Base, T>);
    t->base_ = TypeOf<Base>();
    t->toBase_ = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
  }
  if constexpr (std::is_abstract_v<T>) t->flags_ = t->flags_ | TypeFlags::Abstract;
  if constexpr (std::is_base_of_v<Object, T>) {
    t->fromObject_ = [](Object* o) -> void* { return dynamic_cast<T*>(o); };
    t->castObject_ = [](Object* o) -> void* { return static_cast<T*>(o); };
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
      if constexpr (std::is_base_of_v<Component, T>)
        t->newComponent_ = [] { return std::unique_ptr<Component>(new T()); };
      else
        t->newObject_ = []() -> Object* { return Object::New<T>(); };
    }
  } else if constexpr (std::is_class_v<T>) {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      t->newInstance_ = [] { return std::static_pointer_cast<void>(detail::MakeRecord<T>()); };
    if constexpr (!std::is_abstract_v<T> && std::is_copy_constructible_v<T>)
      t->clone_ = [](const void* p) {
        return std::static_pointer_cast<void>(detail::MakeRecord<T>(*static_cast<const T*>(p)));
      };
  }
  if constexpr (std::is_enum_v<T>) t->flags_ = t->flags_ | TypeFlags::Primitive;
  TypeBuilder<T> b(t);
  if (describe) describe(b);
  Publish(t, qualifiedName);
  return true;
}

// Sends a message to a component: the method of that name with no parameter, or with one when an
// argument is given (a parameterless one still answers). Returns whether one was found.
bool InvokeMessage(Component* c, std::string_view method, const std::string* arg);

}  // namespace rt

#define RT_TYPE_CAT2(a, b) a##b
#define RT_TYPE_CAT(a, b) RT_TYPE_CAT2(a, b)
#define RT_TYPE(T, ...)                                                                       \
  template <>                                                                                 \
  struct rt::Describe<T> {                                                                    \
    static void Run(::rt::TypeBuilder<T>& t);                                                 \
  };                                                                                          \
  static const bool RT_TYPE_CAT(rt_type_declared_, __COUNTER__) =                             \
      ::rt::TypeRegistry::Declare<T __VA_OPT__(, ) __VA_ARGS__>(#T, &::rt::Describe<T>::Run); \
  inline void rt::Describe<T>::Run([[maybe_unused]] ::rt::TypeBuilder<T>& t)

// Lists enum values whose names are their identifiers, each written once:
//   RT_TYPE(Color) { RT_ENUM_VALUES(t, Color, Red, Green, Blue); }
// is t.Value("Red", Color::Red); and so on, in order.
#define RT_ENUM_VALUES(builder, E, ...) __VA_OPT__(RT_EV_EXPAND(RT_EV_EACH(builder, E, __VA_ARGS__)))
#define RT_EV_EACH(builder, E, name, ...) \
  builder.Value(#name, E::name) __VA_OPT__(; RT_EV_AGAIN RT_EV_PARENS(builder, E, __VA_ARGS__))
#define RT_EV_AGAIN() RT_EV_EACH
#define RT_EV_PARENS ()
#define RT_EV_EXPAND(...) RT_EV_EXPAND3(RT_EV_EXPAND3(RT_EV_EXPAND3(RT_EV_EXPAND3(__VA_ARGS__))))
#define RT_EV_EXPAND3(...) RT_EV_EXPAND2(RT_EV_EXPAND2(RT_EV_EXPAND2(RT_EV_EXPAND2(__VA_ARGS__))))
#define RT_EV_EXPAND2(...) RT_EV_EXPAND1(RT_EV_EXPAND1(RT_EV_EXPAND1(RT_EV_EXPAND1(__VA_ARGS__))))
#define RT_EV_EXPAND1(...) __VA_ARGS__

// Lets RT_TYPE name private members of the class it appears in.
#define RT_REFLECT_ACCESS \
  template <class>        \
  friend struct ::rt::Describe
