/*
 * Creates objects by registered type name, with one lookup deciding which types qualify: those
 * derived from ScriptableObject and creatable, under a simple or a qualified name.
 */
#include "runtime/assets/scriptable_object.h"

#include "runtime/engine/log.h"

namespace rt {

const TypeInfo* ScriptableObject::FindType(std::string_view typeName) {
  const TypeInfo* t = TypeRegistry::Find(typeName);
  // The qualified lookup runs only when the simple one finds nothing, so a simple match wins.
  if (!t) t = TypeRegistry::FindQualified(typeName);
  if (!t || !TypeOf<ScriptableObject>()->IsAssignableFrom(t) || !t->CanCreate()) return nullptr;
  return t;
}

ScriptableObject* ScriptableObject::CreateInstance(std::string_view typeName) {
  const TypeInfo* t = FindType(typeName);
  Object* o = t ? t->NewObject() : nullptr;
  auto* so = dynamic_cast<ScriptableObject*>(o);
  if (!so) {
    if (o) Object::DestroyImmediate(o);
    Debug::LogError(fmt::format("ScriptableObject.CreateInstance: '{}' is not a data type", typeName));
    return nullptr;
  }
  return so;
}

}  // namespace rt

RT_TYPE(rt::ScriptableObject, rt::Object) { t.NoFactory(); }
