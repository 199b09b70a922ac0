/*
 * Turns parameter pairs into text, splits result texts back into three parts, and holds number and
 * Base64 helpers beside them. SplitResult parses on views into the caller's text;
 * stringToDictionary copies those views into a map or fills in a fixed error set. The functions
 * share no state, so they may be called in any order.
 */
#include "platform/sdk/brask_sdk_util.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <stdexcept>

#include "runtime/engine/record_json.h"

std::string BraskSDKUtil::dictionaryToString(const Maps* maps) {
  std::string out;
  if (!maps) return out;
  bool first = true;
  for (const auto& [key, value] : *maps) {
    if (!first) out += '&';
    first = false;
    out += key;
    out += '=';
    out += value;
  }
  return out;
}

// The three views point into `text`, so they last just as long as its buffer. For
// "what=a&code=1&msg=b" the marks are found at 0, 6 and 13, which gives "a", "1" and "b".
std::optional<BraskSDKUtil::Split> BraskSDKUtil::SplitResult(std::string_view text) {
  constexpr std::string_view kWhat = "what=", kCode = "&code=", kMsg = "&msg=";
  // Every start on one line shares the line's last "&msg=" and the last "&code=" before it, so
  // each line is looked at once: the scan stays linear however long the text.
  size_t lineEnd = 0;
  size_t code = std::string_view::npos, msg = std::string_view::npos;
  for (size_t p = text.find(kWhat); p != std::string_view::npos; p = text.find(kWhat, p + 1)) {
    if (p >= lineEnd || lineEnd == 0) {
      const size_t nl = text.rfind('\n', p);
      const size_t ls = nl == std::string_view::npos ? 0 : nl + 1;
      lineEnd = std::min(text.find('\n', p), text.size());
      const std::string_view line = text.substr(ls, lineEnd - ls);
      code = msg = std::string_view::npos;
      const size_t m = line.rfind(kMsg);
      if (m != std::string_view::npos && m >= kCode.size()) {
        // Starting the search six characters before "&msg=" makes the "&code=" mark end at or
        // before it, so the length taken for `code` below cannot go negative.
        const size_t c = line.rfind(kCode, m - kCode.size());
        if (c != std::string_view::npos) {
          code = ls + c;
          msg = ls + m;
        }
      }
    }
    // A "&code=" that starts before this "what=" ends cannot close it; a later line may still hold
    // the full form.
    if (code == std::string_view::npos || code < p + kWhat.size()) continue;
    Split s;
    s.what = text.substr(p + kWhat.size(), code - p - kWhat.size());
    s.code = text.substr(code + kCode.size(), msg - code - kCode.size());
    s.msg = text.substr(msg + kMsg.size());
    return s;
  }
  return std::nullopt;
}

std::map<std::string, std::string> BraskSDKUtil::stringToDictionary(std::string_view message) {
  std::map<std::string, std::string> out;
  if (auto s = SplitResult(message)) {
    out["what"] = std::string(s->what);
    out["code"] = std::string(s->code);
    out["msg"] = std::string(s->msg);
    return out;
  }
  std::cout << "the result text has no what/code/msg form Exception caught." << std::endl;
  out["what"] = "1000";
  out["code"] = "1000";
  out["msg"] = "default1000";
  return out;
}

std::optional<int32_t> BraskSDKUtil::ParseInt32(std::string_view t) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!t.empty() && space(t.front())) t.remove_prefix(1);
  while (!t.empty() && space(t.back())) t.remove_suffix(1);
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    // The bound leaves room for 2147483648, the magnitude of INT32_MIN, and stops long digit runs
    // before the 64-bit value overflows. "-2147483648" thus passes, while the same digits without
    // the sign fail the check after the loop.
    if (v > int64_t(INT32_MAX) + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
  return int32_t(v);
}

std::string BraskSDKUtil::Base64Encode(const std::string& value) {
  if (value.empty()) return {};
  return rt::Base64Encode(std::vector<uint8_t>(value.begin(), value.end()));
}

std::string BraskSDKUtil::Base64Decode(const std::string& value) {
  if (value.empty()) return {};
  std::vector<uint8_t> bytes;
  if (!rt::Base64Decode(value, bytes)) throw std::invalid_argument("not a Base64 text");
  return std::string(bytes.begin(), bytes.end());
}
