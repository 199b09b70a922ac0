#include "foundation/containers/json.h"

#include "foundation/containers/hash_table.h"
#include "runtime/engine/log.h"

namespace {
bool HasAny(const std::string& s, const char* chars) { return s.find_first_of(chars) != std::string::npos; }

// The pairs of a table as flat text, leaving out (with an error line) every pair whose key or value
// holds one of `refused`: such a character would cut the text in the wrong place when read back.
// The separators are ASCII, and UTF-8 never uses those bytes inside a multi-byte character, so a
// byte scan finds the same separators as a scan of UTF-16 units.
std::string EncodePairs(const HashTable& t, const char* refused, const char* who) {
  std::string out;
  for (const auto& [key, value] : t.GetHashtable().entries()) {
    if (HasAny(key, refused) || HasAny(value, refused)) {
      rt::Debug::LogError(std::string(who) + ": key or value holds one of \"" + refused + "\", pair left out: " + key);
      continue;
    }
    out += key;
    out += ':';
    out += value;
    out += ',';
  }
  return out;
}
}  // namespace

std::string Json::Encode(const HashTable& t) { return EncodePairs(t, ":,", "Json.Encode"); }

std::shared_ptr<HashTable> Json::Decode(const std::string& json) {
  auto t = HashTable::Create();
  std::string key = "0";
  size_t start = 0;
  for (size_t i = 0; i < json.size(); ++i) {
    if (json[i] == ':') {
      key = json.substr(start, i - start);
      start = i + 1;
    } else if (json[i] == ',') {
      t->Set(key, json.substr(start, i - start));
      start = i + 1;
    }
  }
  return t;
}

std::string Json::MultiEncode(const std::vector<std::shared_ptr<HashTable>>& list) {
  std::string out;
  for (const auto& t : list) {
    if (!t) continue;
    // A "}" would end the table early when read back (a "{" inside is read as text).
    out += '{';
    out += EncodePairs(*t, ":,}", "Json.MultiEncode");
    out += '}';
  }
  return out;
}

std::shared_ptr<std::vector<std::shared_ptr<HashTable>>> Json::MultiDecode(const std::string& json) {
  auto list = std::make_shared<std::vector<std::shared_ptr<HashTable>>>();
  size_t start = 1;  // the first character is taken to be "{"
  for (size_t i = 0; i < json.size(); ++i) {
    if (json[i] != '}') continue;
    if (i < start) {
      rt::Debug::LogError("Json.MultiDecode: malformed table list");
      return nullptr;
    }
    list->push_back(Decode(json.substr(start, i - start)));
    start = i + 2;
  }
  if (list->empty()) return nullptr;
  return list;
}
