#pragma once
// Translated texts: terms per language from a content file, the current language, and the
// preparation of right-to-left languages for display.
//
// The file (<package>/Localization/terms.json, read on first use) reads
//   {"languages": {"English": {"Team_Red": "Red team"}, "Arabic": {...}}, "rightToLeft": ["Arabic"]}
#include <optional>
#include <string>
#include <string_view>

namespace rt {

class Localization {
 public:
  // Replaces the terms; false (and the terms kept) with a reason for a text that is not such a
  // document.
  static bool LoadFromText(std::string_view json, std::string* error = nullptr);
  // The language translations come in; "English" until set.
  static void SetCurrentLanguage(std::string language);
  static const std::string& CurrentLanguage();
  // The interface's language code ("en", "zh-CN"); "en" until set.
  static void SetCurrentLanguageCode(std::string code);
  static const std::string& CurrentLanguageCode();
  static bool IsRightToLeft(std::string_view language);
  // The term in the current language, its code points reversed for a right-to-left language (the
  // display draws left to right); none for a term or language the terms lack.
  static std::optional<std::string> GetTranslation(std::string_view term);
};

}  // namespace rt
