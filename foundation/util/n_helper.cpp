/*
 * Turns delimited text into numbers, flags, lists and vectors, and decodes command messages. The
 * list parsers cut the text with Split and pass each part to a scalar parser, which relies on
 * TryInt or TryFloat for the strict check. TranslateDataPack builds on the same pieces: Decode
 * only splits, and a part is parsed when a typed getter asks for it.
 */
#include "foundation/util/n_helper.h"

#include <charconv>
#include <memory>
#include <stdexcept>

#include "runtime/engine/variant.h"

namespace {
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
// Whole-text decimal parse; surrounding blanks allowed as the number parser of the scripts allows.
bool TryInt(const std::string& s, int& out) {
  std::string t = Trim(s);
  // std::from_chars takes a leading minus but no plus, so the plus is dropped first.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  // Overflow and leftover text both fail. "3.5" stops at the dot and returns false, yet out
  // already holds 3 by then.
  return !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size();
}
bool TryFloat(const std::string& s, float& out) {
  std::string t = Trim(s);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  return !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size();
}
}  // namespace

std::vector<std::string> NHelper::Split(const std::string& s, char delim) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(delim, start);
    // Text with n delimiters gives n + 1 parts: "a,,b" gives "a", "" and "b", and an empty text
    // gives one empty part.
    parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return parts;
}

std::string NHelper::ParseObjectToString(const rt::Variant& table) { return table.IsNull() ? "" : table.ToString(); }

int NHelper::ParseInt(const std::string& s) {
  // Only a text without characters counts as 0 here; blanks alone throw, while ParseFloat reads
  // them as 0.
  if (s.empty()) return 0;
  int v;
  if (!TryInt(s, v)) throw std::invalid_argument("not an integer: " + s);
  return v;
}

float NHelper::ParseFloat(const std::string& s) {
  if (Trim(s).empty()) return 0;
  float v;
  if (!TryFloat(s, v)) throw std::invalid_argument("not a number: " + s);
  return v;
}

// Flags are numbers: "2" is true, an empty text is false and "true" throws.
bool NHelper::ParseBool(const std::string& s) { return !s.empty() && ParseInt(s) != 0; }

std::vector<std::string> NHelper::ToStringArray(const std::string& d, const std::string& delim) {
  // Empty input gives one empty element here and one false in ToBoolArray, but no elements in the
  // int and float lists.
  if (d.empty()) return {""};
  return Split(d, delim.empty() ? ',' : delim[0]);
}

std::vector<bool> NHelper::ToBoolArray(const std::string& d, const std::string& delim) {
  if (d.empty()) return {false};
  std::vector<bool> out;
  for (auto& p : Split(d, delim.empty() ? ',' : delim[0])) out.push_back(ParseBool(p));
  return out;
}

std::vector<int> NHelper::ToIntArray(const std::string& d, const std::string& delim) {
  if (d.empty()) return {};
  std::vector<int> out;
  for (auto& p : Split(d, delim.empty() ? ',' : delim[0])) {
    int v = 0;
    // The reset matters because TryInt can fail after writing: "12abc" leaves 12 in v.
    if (!TryInt(p, v)) v = 0;
    out.push_back(v);
  }
  return out;
}

std::vector<float> NHelper::ToFloatArray(const std::string& d, const std::string& delim, float rate) {
  if (d.empty()) return {};
  std::vector<float> out;
  // An empty part becomes 0; "1,2" with a rate of 0.5 gives 0.5 and 1.
  for (auto& p : Split(d, delim.empty() ? ',' : delim[0])) out.push_back(ParseFloat(p) * rate);
  return out;
}

rt::Vector3 NHelper::ToVector3(const std::string& d, const rt::Vector3& def) {
  auto f = ToFloatArray(d, ",", 1);
  // The default covers too few parts only; a part that is no number throws, and parts after the
  // third are ignored.
  return f.size() < 3 ? def : rt::Vector3(f[0], f[1], f[2]);
}

std::vector<std::vector<int>> NHelper::ToIntTable(const std::string& d) {
  std::vector<std::vector<int>> out;
  // "1,2;3" gives the rows {1, 2} and {3}; an empty text gives one empty row.
  for (auto& row : Split(d, ';')) out.push_back(ToIntArray(row, ","));
  return out;
}

std::vector<rt::Vector2> NHelper::ToVector2Array(const std::string& d) {
  std::vector<rt::Vector2> out;
  for (auto& part : Split(d, ';')) {
    auto xy = Split(part, ',');
    // An empty text or a trailing ';' ends here too, as it yields a part without a comma.
    // Coordinates must be whole numbers.
    if (xy.size() < 2) throw std::invalid_argument("not a pair: " + part);
    out.emplace_back(float(ParseInt(xy[0])), float(ParseInt(xy[1])));
  }
  return out;
}

std::shared_ptr<TranslateDataPack> TranslateDataPack::Decode(const std::string& msg) {
  // This length check also keeps the substr(4) below within range.
  if (msg.size() < 4) return nullptr;
  auto pack = std::make_shared<TranslateDataPack>();
  if (msg.compare(0, 3, "cmd") != 0) {
    pack->isCustomData = false;
    pack->data = msg;
    return pack;
  }
  pack->isCustomData = true;
  // Index 4 skips "cmd" and the character after it, so in "cmd:12:abc" index 0 is "12".
  pack->customs = NHelper::Split(msg.substr(4), ':');
  return pack;
}

int TranslateDataPack::GetInt(int index) const { return NHelper::ParseInt(GetString(index)); }
float TranslateDataPack::GetFloat(int index) const { return NHelper::ParseFloat(GetString(index)); }
// A plain pack leaves customs empty, so the getters throw for every index on it.
std::string TranslateDataPack::GetString(int index) const {
  // Out-of-range indices fail like a list access does.
  if (index < 0 || size_t(index) >= customs.size()) throw std::out_of_range("TranslateDataPack index");
  return customs[size_t(index)];
}
