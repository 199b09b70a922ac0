/*
 * Filters the registry's member and type lists down to what the inspector can use, and builds the
 * value a type starts from. Both member lists go through one helper, which asks IsSerializable
 * about each candidate, so a member tested alone gets the same answer as in a list. Nothing is
 * cached: each call walks the registry again, and the lists hold pointers to its descriptions, not
 * copies.
 */
#include "editor_panels/inspector/reflection.h"

#include <algorithm>

#include "runtime/engine/component.h"
#include "runtime/math/color.h"

namespace {

bool FieldEditable(const rt::MemberInfo& m) { return (m.isPublic || m.serializedMarker) && !m.ignore; }

// The serialize marker alone is enough, so a listed property may lack a public setter or any
// setter. Being listed does not prove that it can be written.
bool PropertyEditable(const rt::MemberInfo& m) {
  const bool open = m.canWrite && m.setterPublic && m.canRead && m.getterPublic;
  return (open || m.serializedMarker) && !m.ignore;
}

Reflection::Members Declared(const rt::TypeInfo* type, rt::MemberKind kind) {
  Reflection::Members out;
  if (!type) return out;
  // Comparing declaringType drops inherited members; a caller that wants those too has to repeat
  // the query along BaseType.
  for (const rt::MemberInfo& m : type->members())
    if (m.kind == kind && !m.isStatic && m.declaringType == type && Reflection::IsSerializable(m)) out.push_back(&m);
  return out;
}

}  // namespace

Reflection::Members Reflection::GetSerializableFields(const rt::TypeInfo* type) {
  return Declared(type, rt::MemberKind::Field);
}

Reflection::Members Reflection::GetSerializableProperties(const rt::TypeInfo* type) {
  return Declared(type, rt::MemberKind::Property);
}

bool Reflection::IsSerializable(const rt::MemberInfo& member) {
  return member.kind == rt::MemberKind::Field ? FieldEditable(member) : PropertyEditable(member);
}

bool Reflection::IsScript(const rt::TypeInfo* type) {
  return type && type->IsSubclassOf(rt::TypeOf<rt::ScriptBehaviour>());
}

rt::Variant Reflection::GetDefault(const rt::TypeInfo* type) {
  if (!type) return {};
  using K = rt::VariantKind;
  // Text comes before the value-type test, which would turn a string type without that flag into
  // null.
  if (type->valueKind() == K::String) return rt::Variant(std::string());
  if (!type->Is(rt::TypeFlags::ValueType)) return {};
  switch (type->valueKind()) {
    case K::Bool:
      return rt::Variant(false);
    case K::Byte:
      return rt::Variant(uint8_t(0));
    case K::Int16:
      return rt::Variant(int16_t(0));
    case K::Int32:
      return rt::Variant(int32_t(0));
    case K::Int64:
      return rt::Variant(int64_t(0));
    case K::UInt64:
      return rt::Variant(uint64_t(0));
    case K::Float:
      return rt::Variant(0.0f);
    case K::Double:
      return rt::Variant(0.0);
    case K::Enum:
      // The zero keeps its enumeration type, even where no enumerator has that value.
      return rt::Variant::FromEnum(type, 0);
    case K::Vector2:
      return rt::Variant(rt::Vector2(0, 0));
    case K::Vector3:
      return rt::Variant(rt::Vector3(0, 0, 0));
    case K::Vector4:
      return rt::Variant(rt::Vector4(0, 0, 0, 0));
    case K::Quaternion:
      return rt::Variant(rt::Quaternion(0, 0, 0, 0));  // all zero, not the identity
    case K::Color:
      return rt::Variant(rt::Color(0, 0, 0, 0));
    case K::Record:
      if (type->CanCreate()) return rt::Variant::FromRecord(type->NewInstance(), type);
      return {};
    default:
      return {};
  }
}

std::vector<const rt::TypeInfo*> Reflection::GetAllFromCurrentAssembly() {
  std::vector<const rt::TypeInfo*> out;
  for (const rt::TypeInfo* t : rt::TypeRegistry::All())
    if (!t->isRuntime()) out.push_back(t);
  return out;
}

std::vector<const rt::TypeInfo*> Reflection::GetAssignableFromTypes(const rt::TypeInfo* type) {
  std::vector<const rt::TypeInfo*> out;
  if (!type) return out;
  for (const rt::TypeInfo* t : rt::TypeRegistry::All())
    if (IsClass(t) && (t == type || type->IsAssignableFrom(t))) out.push_back(t);
  // The runtime's module loads before the system's.
  std::stable_partition(out.begin(), out.end(), [](const rt::TypeInfo* t) { return t->isRuntime(); });
  return out;
}

// Callers get a reference and need no null check, since a null type ends in the same exception as
// an unknown name.
const rt::MemberInfo& Strong::Find(const rt::TypeInfo* type, std::string_view name) {
  const rt::MemberInfo* m = type ? type->FindMember(name) : nullptr;
  if (!m) throw std::logic_error("the type registry declares no member " + std::string(name));
  return *m;
}
