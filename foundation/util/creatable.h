#pragma once
// The closed list of classes that may be created by name (from scripts, servers or content). A name
// outside it is refused: outside input must not pick arbitrary classes.
#include <string_view>

#include "runtime/engine/type_registry.h"

class Creatable {
 public:
  // Adds a registered type to the list (next to the class, with CREATABLE_CLASS(T)).
  static void Allow(const std::type_info& type);
  // The listed type of that name (the client's own classes first, then by full name), or null.
  static const rt::TypeInfo* Find(std::string_view name);
  static bool IsAllowed(const rt::TypeInfo* type);
};

#define CREATABLE_CLASS_CAT2(a, b) a##b
#define CREATABLE_CLASS_CAT(a, b) CREATABLE_CLASS_CAT2(a, b)
#define CREATABLE_CLASS(T)                                                    \
  static const bool CREATABLE_CLASS_CAT(creatable_class_, __COUNTER__) = [] { \
    Creatable::Allow(typeid(T));                                              \
    return true;                                                              \
  }()
