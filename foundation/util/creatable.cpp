/*
 * Keeps the set of C++ types that may be created by name, and filters registry look-ups through
 * it. Allow has to run for a class before Find can return it.
 */
#include "foundation/util/creatable.h"

#include <mutex>
#include <typeindex>
#include <unordered_set>

namespace {
// Declarations come from static initialisers; the list is wiring and survives test resets.
std::unordered_set<std::type_index>& Allowed() {
  // Built on first call, so static initialisers in other source files can add to it in any order.
  static std::unordered_set<std::type_index> s;
  return s;
}
}  // namespace

void Creatable::Allow(const std::type_info& type) { Allowed().insert(std::type_index(type)); }

bool Creatable::IsAllowed(const rt::TypeInfo* type) {
  return type && type->cppType() && Allowed().count(std::type_index(*type->cppType())) > 0;
}

const rt::TypeInfo* Creatable::Find(std::string_view name) {
  // A short-name match that is not listed does not end the search; the full name is still tried.
  if (const rt::TypeInfo* t = rt::TypeRegistry::Find(name); IsAllowed(t)) return t;
  if (const rt::TypeInfo* t = rt::TypeRegistry::FindQualified(name); IsAllowed(t)) return t;
  return nullptr;
}
