/*
 * Takes the package path on the first request and returns that same kept string afterwards, until
 * a static reset empties it.
 */
#include "foundation/diagnostics/data.h"

#include <optional>

#include "runtime/engine/application.h"
#include "runtime/engine/statics.h"

namespace {
std::optional<std::string>& Path() {
  static std::optional<std::string> path;
  return path;
}
RT_STATIC_RESET(DATA, { Path().reset(); });
}  // namespace

const std::string& DATA::dataPath() {
  if (!Path()) Path() = rt::Application::packagePath();
  return *Path();
}
