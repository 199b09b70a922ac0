/*
 * Holds one process-wide language code in a function-local static, created on first use and put
 * back to "en" by a statics reset.
 */
#include "runtime/ui/localisation.h"

#include "runtime/engine/statics.h"

namespace rt {
namespace {
std::string& Code() {
  static std::string code = "en";
  return code;
}
}  // namespace

RT_STATIC_RESET_ORDERED(rt_localisation, -10, { Code() = "en"; });

const std::string& Localisation::languageCode() { return Code(); }
void Localisation::SetLanguageCode(std::string code) { Code() = std::move(code); }

}  // namespace rt
