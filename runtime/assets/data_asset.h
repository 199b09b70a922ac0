#pragma once
// Data assets: engine objects of a registered type whose serialised members are filled from JSON.
//
// A data asset file (kind "data", usually ".asset") is
//   {"type": "ConfigShield", "data": {"_ShieldCd": 10, "_ShieldHp": 100}}
// "type" names a registered type derived from DataAsset (simple or qualified name); it may
// instead be given in the entry's meta ({"type": "ConfigShield"}), and when both are given they
// must agree. "data" is the record JSON of the type (record_json.h); absent members keep their
// defaults, references to assets are {"bundle": b, "path": p} as in templates.
#include <string_view>

#include "runtime/engine/object.h"
#include "runtime/engine/type_registry.h"

namespace rt {

class DataAsset : public Object {
 public:
  // A new object of the registered type with that name, members at their defaults; null (and an
  // error line) when no such data type is registered.
  static DataAsset* CreateInstance(std::string_view typeName);
  template <class T>
  static T* CreateInstance() {
    return Object::New<T>();
  }
  // The registered data type of this name (simple or qualified), or null.
  static const TypeInfo* FindType(std::string_view typeName);
};

}  // namespace rt
