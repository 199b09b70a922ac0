#pragma once
// Reflective access to an object's members by name: read and write fields and properties, call
// methods, instance or static, public or also non-public. Misuse throws std::logic_error or
// std::invalid_argument with the message the callers expect.
#include <string>
#include <vector>

#include "runtime/engine/type_registry.h"
#include "runtime/engine/variant.h"

class TypeAccessWrapper {
 public:
  // Public instance members / public static members.
  enum Binding { PUBLIC_MEMBERS, PUBLIC_STATIC_MEMBERS };

  explicit TypeAccessWrapper(const rt::Variant& wrappedObject);
  // Static access only; a null type throws ("type").
  explicit TypeAccessWrapper(const rt::TypeInfo* type);
  TypeAccessWrapper(const rt::TypeInfo* type, const rt::Variant& wrappedObject);

  const rt::Variant& WrappedObject() const { return _wrappedObject; }
  void SetWrappedObject(const rt::Variant& o);
  const rt::TypeInfo* WrappedType() const { return _wrappedType; }
  bool IncludeNonPublic() const { return _includeNonPublic; }
  void SetIncludeNonPublic(bool v) { _includeNonPublic = v; }

  std::vector<const rt::MemberInfo*> GetMembers() const;
  std::vector<const rt::MethodInfo*> GetMethods() const;
  // Property names, then field names, without repeats.
  std::vector<std::string> GetPropertyNames() const;
  // Null when there is no such member.
  rt::Variant GetProperty(const std::string& name) const;
  void SetProperty(const std::string& name, const rt::Variant& value);
  rt::Variant CallMethod(const std::string& name, const std::vector<rt::Variant>& args);
  // A callable bound to the method of that name and parameter types.
  rt::Callback GetMethod(const std::string& name, const std::vector<const rt::TypeInfo*>& shape) const;
  rt::Variant CallMethod(const std::string& name, const std::vector<const rt::TypeInfo*>& shape,
                         const std::vector<rt::Variant>& args);

  std::vector<const rt::MemberInfo*> GetStaticMembers() const;
  std::vector<const rt::MethodInfo*> GetStaticMethods() const;
  std::vector<std::string> GetStaticPropertyNames() const;
  rt::Variant GetStaticProperty(const std::string& name) const;
  void SetStaticProperty(const std::string& name, const rt::Variant& value);
  rt::Callback GetStaticMethod(const std::string& name, const std::vector<const rt::TypeInfo*>& shape) const;
  rt::Variant CallStaticMethod(const std::string& name, const std::vector<const rt::TypeInfo*>& shape,
                               const std::vector<rt::Variant>& args);

  // Shortcuts with non-public access.
  static rt::Variant CallFunc(const rt::Variant& obj, const std::string& name, const std::vector<rt::Variant>& args);
  static rt::Variant GetProperty(const rt::Variant& obj, const std::string& name);
  static void SetProperty(const rt::Variant& obj, const std::string& name, const rt::Variant& value);

 private:
  void RequireObject() const;
  const rt::MemberInfo* FindMember(const std::string& name, bool isStatic) const;
  std::vector<const rt::MemberInfo*> Members(bool isStatic) const;
  std::vector<const rt::MethodInfo*> Methods(bool isStatic) const;
  void* SelfFor(const rt::TypeInfo* declaring) const;
  rt::Callback Bind(const std::string& name, const std::vector<const rt::TypeInfo*>& shape, bool isStatic) const;

  rt::Variant _wrappedObject;
  const rt::TypeInfo* _wrappedType = nullptr;
  bool _includeNonPublic = false;
};
