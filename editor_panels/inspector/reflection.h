#pragma once
// What the inspector asks about types and members, answered from the type registry: which members
// are editable, defaults, base types and assignable types (Reflection), and the description of a
// member named in code (Strong).
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "runtime/engine/type_registry.h"

class Reflection {
 public:
  using Members = std::vector<const rt::MemberInfo*>;

  // The instance fields this very type declares (not inherited ones), in declaration order, that
  // are public or carry the serialize marker and do not carry the ignore marker.
  static Members GetSerializableFields(const rt::TypeInfo* type);
  // Its instance properties with a public getter and a public setter, or with the serialize
  // marker; none with the ignore marker.
  static Members GetSerializableProperties(const rt::TypeInfo* type);
  // The test of the two lists, by the member's kind.
  static bool IsSerializable(const rt::MemberInfo& member);
  // Derives from the script component base (the base itself and built-in components do not).
  static bool IsScript(const rt::TypeInfo* type);
  // "" for text, a default-made value for value types (numbers 0, vectors, quaternions and colours
  // all zero, enums 0, value records as constructed), null for anything else.
  static rt::Variant GetDefault(const rt::TypeInfo* type);
  // The system's own types (not the runtime's), in declaration order.
  static std::vector<const rt::TypeInfo*> GetAllFromCurrentAssembly();
  // Every class a value of which can stand where `type` is expected, itself included when it is a
  // class: the runtime's first, then the system's, each in declaration order.
  static std::vector<const rt::TypeInfo*> GetAssignableFromTypes(const rt::TypeInfo* type);
  static const rt::TypeInfo* BaseType(const rt::TypeInfo* type) { return type ? type->base() : nullptr; }
  static bool IsValueType(const rt::TypeInfo* t) { return t && t->Is(rt::TypeFlags::ValueType); }
  static bool IsPrimitive(const rt::TypeInfo* t) { return t && t->Is(rt::TypeFlags::Primitive); }
  static bool IsArray(const rt::TypeInfo* t) { return t && t->Is(rt::TypeFlags::Array); }
  // Lists are the constructed generic types here.
  static bool IsGenericType(const rt::TypeInfo* t) { return t && t->Is(rt::TypeFlags::List); }
  static bool IsEnum(const rt::TypeInfo* t) { return t && t->Is(rt::TypeFlags::Enum); }
  static bool IsClass(const rt::TypeInfo* t) {
    return t && !t->Is(rt::TypeFlags::ValueType) && !t->Is(rt::TypeFlags::Interface);
  }
};

// A member named in code: the member pointer is checked by the compiler, the name finds its
// description in the registry, so a wrong member cannot be named at run time. A name the
// registry does not declare on T (or its bases) is a programming error (std::logic_error).
class Strong {
 public:
  template <class T, class M>
  static const rt::MemberInfo& MemberInfo(M T::*member, std::string_view name) {
    (void)member;
    return Find(rt::TypeOf<T>(), name);
  }
  // The same for a property: a field fails with std::bad_cast.
  template <class T, class M>
  static const rt::MemberInfo& PropertyInfo(M T::*member, std::string_view name) {
    const rt::MemberInfo& m = MemberInfo(member, name);
    if (m.kind != rt::MemberKind::Property) throw std::bad_cast();
    return m;
  }
  // A method of T by its pointer and name; null when T declares none of that name.
  template <class T, class F>
  static const rt::MethodInfo* MethodInfo(F T::*method, std::string_view name) {
    (void)method;
    const auto found = rt::TypeOf<T>()->FindMethods(name);
    return found.empty() ? nullptr : found.front();
  }

 private:
  static const rt::MemberInfo& Find(const rt::TypeInfo* type, std::string_view name);
};
