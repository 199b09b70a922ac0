/*
 * Reduces a type to its bare class name, used to label instance resets and name scene objects.
 */
#include "foundation/core/singleton.h"

#include <cxxabi.h>

#include <cstdlib>

namespace foundation_detail {

std::string SimpleTypeName(const std::type_info& type) {
  int status = 0;
  char* dem = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && dem ? dem : type.name();
  std::free(dem);
  // Template arguments go first, as they may contain "::": ns::Box<a::B> becomes ns::Box, then
  // Box.
  if (auto lt = name.find('<'); lt != std::string::npos) name = name.substr(0, lt);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

}  // namespace foundation_detail
