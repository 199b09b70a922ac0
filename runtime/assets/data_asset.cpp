/*
 * Turns a type name into a new data object: the simple name is tried before the qualified one, and
 * the type must derive from DataAsset and be creatable.
 */
#include "runtime/assets/data_asset.h"

#include "runtime/engine/log.h"

namespace rt {

const TypeInfo* DataAsset::FindType(std::string_view typeName) {
  const TypeInfo* t = TypeRegistry::Find(typeName);
  if (!t) t = TypeRegistry::FindQualified(typeName);
  if (!t || !TypeOf<DataAsset>()->IsAssignableFrom(t) || !t->CanCreate()) return nullptr;
  return t;
}

DataAsset* DataAsset::CreateInstance(std::string_view typeName) {
  const TypeInfo* t = FindType(typeName);
  Object* o = t ? t->NewObject() : nullptr;
  // A null object fails this cast as well, so both failures share one exit.
  auto* so = dynamic_cast<DataAsset*>(o);
  if (!so) {
    if (o) Object::DestroyImmediate(o);
    Debug::LogError(fmt::format("DataAsset.CreateInstance: '{}' is not a data type", typeName));
    return nullptr;
  }
  return so;
}

}  // namespace rt

RT_TYPE(rt::DataAsset, rt::Object) { t.NoFactory(); }
