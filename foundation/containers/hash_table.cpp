/*
 * Typed reads over the string table: each numeric getter fetches the text through Get, trims
 * blanks around it and accepts it only when all of it is a number, otherwise answering 0. The flat
 * text form is left to Json in both directions.
 */
#include "foundation/containers/hash_table.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "foundation/containers/json.h"

namespace {
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

template <class N>
N ParseInteger(const std::string& text) {
  std::string_view s = Trim(text);
  // from_chars does not accept a leading plus sign, so one is dropped first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  N v{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // "12x" stops at the x and gives 0, as does a number too large for N.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return 0;
  return v;
}
}  // namespace

std::shared_ptr<HashTable> HashTable::CreateWithJson(const std::string& json) { return Json::Decode(json); }

const std::string& HashTable::Get(const std::string& key) const {
  // Get returns a reference, so the absent case needs a string that outlives the call.
  static const std::string empty;
  const std::string* v = kv.Find(key);
  return v ? *v : empty;
}

int32_t HashTable::GetInt(const std::string& key) const { return ParseInteger<int32_t>(Get(key)); }
int64_t HashTable::GetLong(const std::string& key) const { return ParseInteger<int64_t>(Get(key)); }
uint64_t HashTable::GetUlong(const std::string& key) const { return ParseInteger<uint64_t>(Get(key)); }

float HashTable::GetFloat(const std::string& key) const {
  std::string s(Trim(Get(key)));
  if (s.empty()) return 0;
  char* end = nullptr;
  // strtof sets errno on overflow but does not clear it, so an older ERANGE would otherwise reject
  // a good number.
  errno = 0;
  float v = std::strtof(s.c_str(), &end);
  if (end != s.c_str() + s.size() || errno == ERANGE) return 0;
  return v;
}

std::string HashTable::ToJson() const { return Json::Encode(*this); }
