#pragma once
// The localisation package's current interface language, as a language code ("en", "zh-CN").
#include <string>

namespace rt {

class Localisation {
 public:
  static const std::string& languageCode();
  static void SetLanguageCode(std::string code);
};

}  // namespace rt
