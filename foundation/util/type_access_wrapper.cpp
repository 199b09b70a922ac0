/*
 * Finds fields, properties and methods by name in the runtime type descriptions and reads, writes
 * or calls them on a wrapped value. Lookups start from Members or Methods, which walk from the
 * wrapped type up through its bases, so the order of those lists decides which of several equal
 * names wins. SelfFor then turns the wrapped value into the address that the declaring type
 * expects. Instance access needs a wrapped object, while static lookups pass a null self. The
 * non-public switch is read at each lookup, so it must be set before the call it should affect.
 */
#include "foundation/util/type_access_wrapper.h"

#include <algorithm>
#include <stdexcept>

namespace {
// An object reports the type the registry finds for it, other kinds the type stored in the
// variant. A null object pointer has no type and gives nullptr.
const rt::TypeInfo* TypeOfValue(const rt::Variant& v) {
  if (v.kind() == rt::VariantKind::Object) return v.AsObject() ? rt::TypeRegistry::TypeOfObject(v.AsObject()) : nullptr;
  return v.type();
}
}  // namespace

TypeAccessWrapper::TypeAccessWrapper(const rt::Variant& o) : _wrappedObject(o), _wrappedType(TypeOfValue(o)) {
  // Without an explicit type the value is the only source of one, so a value that yields none
  // cannot be wrapped.
  if (!_wrappedType) throw std::invalid_argument("type");
}

TypeAccessWrapper::TypeAccessWrapper(const rt::TypeInfo* type) : _wrappedType(type) {
  if (!type) throw std::invalid_argument("type");
}

TypeAccessWrapper::TypeAccessWrapper(const rt::TypeInfo* type, const rt::Variant& o) : _wrappedType(type) {
  if (!type) throw std::invalid_argument("type");
  // The type must be in place before this call, which checks the object against it; a mismatch
  // throws out of the constructor.
  SetWrappedObject(o);
}

void TypeAccessWrapper::SetWrappedObject(const rt::Variant& o) {
  const rt::TypeInfo* t = TypeOfValue(o);
  // A null value is accepted and leaves the wrapper with static access only. For others the
  // missing type is tested first, so IsAssignableFrom is not given a null.
  if (!o.IsNull() && (!t || !_wrappedType->IsAssignableFrom(t)))
    throw std::invalid_argument("Wrapped Object must be of type assignable to target type.");
  _wrappedObject = o;
}

void TypeAccessWrapper::RequireObject() const {
  if (_wrappedObject.IsNull()) throw std::logic_error("Can only access static members.");
}

// A member may come from a base type, so the address has to be the one of that base part and not
// simply that of the whole value. Objects go through FromObject, other values are cast from their
// own type to the declaring one.
void* TypeAccessWrapper::SelfFor(const rt::TypeInfo* declaring) const {
  if (_wrappedObject.kind() == rt::VariantKind::Object) return declaring->FromObject(_wrappedObject.AsObject());
  const rt::TypeInfo* own = TypeOfValue(_wrappedObject);
  return own ? own->CastTo(_wrappedObject.AsPointer(), declaring) : nullptr;
}

std::vector<const rt::MemberInfo*> TypeAccessWrapper::Members(bool isStatic) const {
  std::vector<const rt::MemberInfo*> out;
  // The most derived type comes first. FindMember, CallMethod and Bind depend on this order to
  // prefer a redeclared member over the one in the base.
  for (const rt::TypeInfo* t = _wrappedType; t; t = t->base())
    for (const auto& m : t->members())
      if (m.isStatic == isStatic && (m.isPublic || _includeNonPublic)) out.push_back(&m);
  return out;
}

std::vector<const rt::MethodInfo*> TypeAccessWrapper::Methods(bool isStatic) const {
  std::vector<const rt::MethodInfo*> out;
  for (const rt::TypeInfo* t = _wrappedType; t; t = t->base())
    for (const auto& m : t->methods())
      if (m.isStatic == isStatic && !m.isConstructor && (m.isPublic || _includeNonPublic)) out.push_back(&m);
  return out;
}

const rt::MemberInfo* TypeAccessWrapper::FindMember(const std::string& name, bool isStatic) const {
  const rt::MemberInfo* field = nullptr;
  // A property wins even over a field of the same name in a more derived type, so the loop cannot
  // stop at the first field. That field is remembered and returned only when no property turns up.
  for (const rt::MemberInfo* m : Members(isStatic)) {
    if (m->name != name) continue;
    if (m->kind == rt::MemberKind::Property) return m;  // properties before fields
    if (!field) field = m;
  }
  return field;
}

std::vector<const rt::MemberInfo*> TypeAccessWrapper::GetMembers() const {
  RequireObject();
  return Members(false);
}
std::vector<const rt::MethodInfo*> TypeAccessWrapper::GetMethods() const {
  RequireObject();
  return Methods(false);
}

std::vector<std::string> TypeAccessWrapper::GetPropertyNames() const {
  RequireObject();
  std::vector<std::string> names;
  auto all = Members(false);
  // Two passes over one list put the properties first. A name found again in a base, or as both
  // property and field, keeps its first place.
  for (auto kind : {rt::MemberKind::Property, rt::MemberKind::Field})
    for (const rt::MemberInfo* m : all)
      if (m->kind == kind && std::find(names.begin(), names.end(), m->name) == names.end()) names.push_back(m->name);
  return names;
}

rt::Variant TypeAccessWrapper::GetProperty(const std::string& name) const {
  RequireObject();
  const rt::MemberInfo* m = FindMember(name, false);
  // A member that exists but cannot be read also gives a null value, so the caller cannot tell the
  // two cases apart.
  if (!m || !m->canRead) return rt::Variant();
  return m->Get(SelfFor(m->declaringType));
}

void TypeAccessWrapper::SetProperty(const std::string& name, const rt::Variant& value) {
  RequireObject();
  const rt::MemberInfo* m = FindMember(name, false);
  // An unknown name is ignored without an error, unlike a read-only member or a value that does
  // not fit, which throw below.
  if (!m) return;
  std::string error;
  // The canWrite test comes first, so Set is not tried on a read-only member and the message then
  // ends in "read-only" instead of the text from Set.
  if (!m->canWrite || !m->Set(SelfFor(m->declaringType), value, &error))
    throw std::invalid_argument("Mismatch when attempting to set property. " + (m->canWrite ? error : "read-only"));
}

rt::Variant TypeAccessWrapper::CallMethod(const std::string& name, const std::vector<rt::Variant>& args) {
  RequireObject();
  const rt::MethodInfo* best = nullptr;
  int score = -1;
  for (const rt::MethodInfo* m : Methods(false))
    if (m->name == name)
      if (int s = m->Match(args); s > score) best = m, score = s;
  // When no overload accepts the arguments, the first one with the name is called anyway, so a
  // failure is reported by Call itself. The "could not be found" error is left for names that do
  // not exist.
  if (!best)  // by name alone
    for (const rt::MethodInfo* m : Methods(false))
      if (m->name == name) {
        best = m;
        break;
      }
  if (!best) throw std::invalid_argument("A method matching the name and shape requested could not be found.");
  rt::Variant result;
  std::string error;
  if (!best->Call(SelfFor(best->declaringType), args, &result, &error)) throw std::invalid_argument(error);
  return result;
}

// Picks an overload by exact parameter types and count, without the scoring that CallMethod does
// on argument values. An empty shape matches only a method without parameters.
rt::Callback TypeAccessWrapper::Bind(const std::string& name, const std::vector<const rt::TypeInfo*>& shape,
                                     bool isStatic) const {
  for (const rt::MethodInfo* m : Methods(isStatic)) {
    if (m->name != name || m->params.size() != shape.size()) continue;
    bool same = true;
    for (size_t i = 0; i < shape.size(); ++i) same &= m->params[i].type == shape[i];
    if (!same) continue;
    // The address is fixed at binding time, so a later SetWrappedObject does not redirect a
    // callable that was already handed out.
    void* self = isStatic ? nullptr : SelfFor(m->declaringType);
    rt::Variant keep = _wrappedObject;  // a plain object stays alive with the callable
    return [m, self, keep](std::span<const rt::Variant> args) {
      rt::Variant result;
      std::string error;
      if (!m->Call(self, args, &result, &error)) throw std::invalid_argument(error);
      return result;
    };
  }
  throw std::invalid_argument("A method matching the name and shape requested could not be found.");
}

rt::Callback TypeAccessWrapper::GetMethod(const std::string& name,
                                          const std::vector<const rt::TypeInfo*>& shape) const {
  RequireObject();
  return Bind(name, shape, false);
}

rt::Variant TypeAccessWrapper::CallMethod(const std::string& name, const std::vector<const rt::TypeInfo*>& shape,
                                          const std::vector<rt::Variant>& args) {
  // Goes through the exact shape, so there is no fallback to a method that matches by name alone.
  return GetMethod(name, shape)(args);
}

// No object is required for the static lists, so a wrapper built from a type alone can use them.
std::vector<const rt::MemberInfo*> TypeAccessWrapper::GetStaticMembers() const { return Members(true); }
std::vector<const rt::MethodInfo*> TypeAccessWrapper::GetStaticMethods() const { return Methods(true); }

std::vector<std::string> TypeAccessWrapper::GetStaticPropertyNames() const {
  std::vector<std::string> names;
  auto all = Members(true);
  for (auto kind : {rt::MemberKind::Property, rt::MemberKind::Field})
    for (const rt::MemberInfo* m : all)
      if (m->kind == kind && std::find(names.begin(), names.end(), m->name) == names.end()) names.push_back(m->name);
  return names;
}

rt::Variant TypeAccessWrapper::GetStaticProperty(const std::string& name) const {
  const rt::MemberInfo* m = FindMember(name, true);
  // Missing and unreadable members both give a null value, as in the instance version.
  return m && m->canRead ? m->Get(nullptr) : rt::Variant();
}

void TypeAccessWrapper::SetStaticProperty(const std::string& name, const rt::Variant& value) {
  const rt::MemberInfo* m = FindMember(name, true);
  if (!m) return;
  std::string error;
  if (!m->canWrite || !m->Set(nullptr, value, &error))
    throw std::invalid_argument("Mismatch when attempting to set property. " + (m->canWrite ? error : "read-only"));
}

rt::Callback TypeAccessWrapper::GetStaticMethod(const std::string& name,
                                                const std::vector<const rt::TypeInfo*>& shape) const {
  return Bind(name, shape, true);
}

rt::Variant TypeAccessWrapper::CallStaticMethod(const std::string& name, const std::vector<const rt::TypeInfo*>& shape,
                                                const std::vector<rt::Variant>& args) {
  // Resolved like instance methods: a wrapped object is required here too.
  RequireObject();
  return GetStaticMethod(name, shape)(args);
}

rt::Variant TypeAccessWrapper::CallFunc(const rt::Variant& obj, const std::string& name,
                                        const std::vector<rt::Variant>& args) {
  // The wrapper lives for this one call, so the non-public access does not carry over to others. A
  // value without a type already throws here.
  TypeAccessWrapper w(obj);
  w.SetIncludeNonPublic(true);
  return w.CallMethod(name, args);
}

rt::Variant TypeAccessWrapper::GetProperty(const rt::Variant& obj, const std::string& name) {
  TypeAccessWrapper w(obj);
  w.SetIncludeNonPublic(true);
  return w.GetProperty(name);
}

void TypeAccessWrapper::SetProperty(const rt::Variant& obj, const std::string& name, const rt::Variant& value) {
  TypeAccessWrapper w(obj);
  w.SetIncludeNonPublic(true);
  w.SetProperty(name, value);
}
