/*
 * Looks up translated terms in a single shared Terms object that fills itself from the package
 * file on the first lookup. Text, whether from that file or passed in by a caller, goes through
 * LoadFromText, which builds a complete replacement and swaps it in only on success. Lookups then
 * go from the current language to the term, and reverse the text for languages in the
 * right-to-left set.
 */
#include "runtime/ui/localization.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>
#include <utf8.h>

#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

namespace rt {

namespace {

struct Terms {
  bool loaded = false;
  std::string language = "English";
  std::string code = "en";
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> byLanguage;
  std::set<std::string, std::less<>> rightToLeft;
};

Terms& T() {
  static Terms t;
  return t;
}

void LoadPackageFile() {
  Terms& t = T();
  // Set before reading, so a missing or malformed file is tried once and not again on each lookup.
  t.loaded = true;
  const std::string path = Application::packagePath() + "/Localization/terms.json";
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  if (!Localization::LoadFromText(text.str(), &error)) Debug::LogError("localisation file " + path + ": " + error);
}

}  // namespace

RT_STATIC_RESET(Localization, { T() = Terms(); });

bool Localization::LoadFromText(std::string_view json, std::string* error) {
  // The false argument turns exceptions off: a syntax error gives a discarded value, which the
  // is_object check below rejects.
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (!doc.is_object()) return fail("not a JSON object");
  Terms loaded;
  loaded.loaded = true;
  // The chosen language is not part of the document, so it is carried over into the replacement.
  loaded.language = T().language;
  if (auto it = doc.find("languages"); it != doc.end()) {
    if (!it->is_object()) return fail("\"languages\" is not an object");
    for (const auto& [language, terms] : it->items()) {
      if (!terms.is_object()) return fail("a language's terms are not an object");
      auto& into = loaded.byLanguage[language];
      for (const auto& [term, text] : terms.items()) {
        if (!text.is_string()) return fail("a translation is not a text");
        into[term] = text.get<std::string>();
      }
    }
  }
  if (auto it = doc.find("rightToLeft"); it != doc.end()) {
    if (!it->is_array()) return fail("\"rightToLeft\" is not a list");
    for (const auto& language : *it) {
      if (!language.is_string()) return fail("a right-to-left language is not a text");
      loaded.rightToLeft.insert(language.get<std::string>());
    }
  }
  // Reached only when the whole document has passed its checks; an earlier failure discards the
  // partial result and leaves the old terms in use.
  T() = std::move(loaded);
  return true;
}

void Localization::SetCurrentLanguage(std::string language) { T().language = std::move(language); }
const std::string& Localization::CurrentLanguage() { return T().language; }
void Localization::SetCurrentLanguageCode(std::string code) { T().code = std::move(code); }
const std::string& Localization::CurrentLanguageCode() { return T().code; }

bool Localization::IsRightToLeft(std::string_view language) {
  if (!T().loaded) LoadPackageFile();
  return T().rightToLeft.count(language) != 0;
}

std::optional<std::string> Localization::GetTranslation(std::string_view term) {
  // The reference stays valid across the load, which assigns into this same static object.
  Terms& t = T();
  if (!t.loaded) LoadPackageFile();
  auto lang = t.byLanguage.find(t.language);
  if (lang == t.byLanguage.end()) return std::nullopt;
  auto found = lang->second.find(term);
  if (found == lang->second.end()) return std::nullopt;
  if (!t.rightToLeft.count(t.language)) return found->second;
  // utf8to32 throws on malformed input, so bad sequences are replaced first.
  const std::string valid = utf8::replace_invalid(found->second);
  std::u32string points = utf8::utf8to32(valid);
  std::string out;
  utf8::utf32to8(points.rbegin(), points.rend(), std::back_inserter(out));
  return out;
}

}  // namespace rt
