/*
 * Turns a record of input fields into text and back. Reading goes through setJson, which scans
 * once, finds the target with Field and converts with ParseDecimal; the two Create functions only
 * feed it fresh records. Writing goes through Pair, so each value ends with the comma that the
 * scan needs to store it.
 */
#include "net/battle/frame_data.h"

#include <charconv>

namespace {

void Pair(std::string& out, const char* key, int32_t value) {
  out += key;
  out += ':';
  out += std::to_string(value);
  out += ',';
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A decimal int32 with optional blanks around it and an optional sign, as the platform's integer
// parse reads it.
bool ParseDecimal(std::string_view text, int32_t& value) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  // from_chars takes a minus but no plus, so the plus is dropped here; "+-5" must be refused by
  // hand, or it would read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both checks matter: the error code catches overflow such as 2147483648, the end position
  // catches leftovers such as "12x".
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

FrameData FrameData::CreateWithJson(std::string_view text) {
  FrameData d;
  d.setJson(text);
  return d;
}

// "no:1,+no:2,+no:3," gives two records. A bad value in one of them throws out of the whole call,
// so no records are returned.
std::vector<FrameData> FrameData::CreateWithMultiJson(std::string_view text) {
  std::vector<FrameData> out;
  for (size_t end = text.find('+'); end != text.npos; end = text.find('+')) {
    out.push_back(CreateWithJson(text.substr(0, end)));
    text.remove_prefix(end + 1);
  }
  return out;
}

int32_t* FrameData::Field(std::string_view key) {
  if (key == "no") return &no;
  if (key == "fps") return &fps;
  if (key == "dir") return &dir;
  if (key == "left") return &left;
  if (key == "right") return &right;
  if (key == "jump") return &jump;
  if (key == "atk") return &atk;
  if (key == "s1") return &s1;
  if (key == "stand") return &stand;
  if (key == "revive") return &revive;
  if (key == "opt") return &opt;
  return nullptr;
}

bool FrameData::setJson(std::string_view text) {
  // Matches no field, so a value before the first colon is parsed and then dropped.
  std::string_view key = "0";
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ':') {
      key = text.substr(start, i - start);
      start = i + 1;
    } else if (text[i] == ',') {
      // The key outlives its value: "left:1,2," leaves left at 2. Keys are compared untrimmed, so
      // a blank before a name makes it unknown.
      const std::string_view value = text.substr(start, i - start);
      int32_t v = 0;
      if (!ParseDecimal(value, v))
        throw FrameDataFormatError("FrameData: the value of \"" + std::string(key) + "\" is not a decimal number: \"" +
                                   std::string(value) + "\"");
      if (int32_t* field = Field(key)) *field = v;
      start = i + 1;
    }
  }
  return true;
}

std::string FrameData::toJson() const {
  std::string out;
  Pair(out, "no", no);
  Pair(out, "fps", fps);
  Pair(out, "dir", dir);
  Pair(out, "left", left);
  Pair(out, "right", right);
  Pair(out, "jump", jump);
  Pair(out, "atk", atk);
  Pair(out, "s1", s1);
  Pair(out, "stand", stand);
  Pair(out, "revive", revive);
  Pair(out, "opt", opt);
  return out;
}

// With dir 3, left 1, opt 0 and the rest 0, the short form is "dir:3,left:1,opt:0,". Neither form
// carries fps, and the short one also lacks no.
std::string FrameData::toUploadJson(bool skip) const {
  std::string out;
  Pair(out, "dir", dir);
  if (!skip) {
    Pair(out, "no", no);
    Pair(out, "left", left);
    Pair(out, "right", right);
    Pair(out, "jump", jump);
    Pair(out, "atk", atk);
    Pair(out, "s1", s1);
    Pair(out, "stand", stand);
    Pair(out, "revive", revive);
    Pair(out, "opt", opt);
    return out;
  }
  const std::pair<const char*, int32_t> controls[] = {{"left", left}, {"right", right}, {"jump", jump},    {"atk", atk},
                                                      {"s1", s1},     {"stand", stand}, {"revive", revive}};
  for (const auto& [key, value] : controls)
    if (value != 0) Pair(out, key, value);
  if (opt >= 0) Pair(out, "opt", opt);
  return out;
}
