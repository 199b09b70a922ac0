#include "foundation/containers/json.h"

#include "foundation/containers/hash_table.h"
#include "runtime/engine/log.h"

namespace {
bool HasAny(const std::string& s, const char* chars) { return s.find_first_of(chars) != std::string::npos; }
}  // namespace

// ":" and "," are ASCII, and UTF-8 never uses those bytes inside a multi-byte character, so a byte
// scan finds the same separators as a scan of UTF-16 units.
std::string Json::Encode(const HashTable& t) {
  std::string out;
  for (const auto& [key, value] : t.GetHashtable().entries()) {
    if (HasAny(key, ":,") || HasAny(value, ":,")) {
      rt::Debug::LogError("Json.Encode: key or value holds ':' or ',', pair left out: " + key);
      continue;
    }
    out += key;
    out += ':';
    out += value;
    out += ',';
  }
  return out;
}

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
    bool braces = false;
    for (const auto& [key, value] : t->GetHashtable().entries()) braces |= HasAny(key, "{}") || HasAny(value, "{}");
    if (braces) {
      rt::Debug::LogError("Json.MultiEncode: a table holds '{' or '}', table left out");
      continue;
    }
    out += '{';
    out += Encode(*t);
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
