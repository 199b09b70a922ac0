#include "editor_panels/inspector/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "runtime/engine/number_format.h"

namespace inspector_numbers {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Copies the number into `out` without group commas; false when the text is not a number of the
// allowed shape. `fraction` allows a decimal point and an exponent.
bool Normalise(std::string_view s, bool fraction, std::string& out, bool& negative) {
  size_t i = 0;
  negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (negative) out.push_back('-');
  size_t digits = 0;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      out.push_back(s[i]);
      ++digits;
    } else if (s[i] == ',' && digits > 0) {
      continue;
    } else {
      break;
    }
  }
  if (fraction && i < s.size() && s[i] == '.') {
    out.push_back('.');
    for (++i; i < s.size() && IsDigit(s[i]); ++i) {
      out.push_back(s[i]);
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (fraction && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    out.push_back('e');
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) out.push_back(s[i++]);
    size_t exponentDigits = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i, ++exponentDigits) out.push_back(s[i]);
    if (exponentDigits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

std::string FloatText(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // Seven digits, unless the float those digits read as shows other digits (where floats are
  // sparser than 7-digit decimals, as just below 1E+28): then the shortest text of this very
  // float, so that what a field shows always reads back to a value that shows the same.
  std::string text = rt::FormatGeneral(double(v), 7);
  float back = 0;
  if (ParseFloat(text, back) && rt::FormatGeneral(double(back), 7) == text) return text;
  return rt::FormatShortest(v);
}

bool ParseFloat(std::string_view text, float& out) {
  const std::string_view s = Trim(text);
  if (s == "NaN") {
    out = std::numeric_limits<float>::quiet_NaN();
    return true;
  }
  if (s == "Infinity" || s == "+Infinity" || s == "-Infinity") {
    out = s[0] == '-' ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return true;
  }
  std::string plain;
  bool negative = false;
  if (!Normalise(s, true, plain, negative)) return false;
  // Read as a double first: from_chars reports overflow of a float as an error, where a
  // too-large number is to read as an infinity.
  double d = 0;
  const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), d);
  if (r.ec == std::errc::result_out_of_range) {
    // Huge exponents overflow even a double; tiny ones underflow to zero.
    const size_t e = plain.find('e');
    const bool tiny = e != std::string::npos && e + 1 < plain.size() && plain[e + 1] == '-';
    d = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative) d = -d;
  } else if (r.ec != std::errc() || r.ptr != plain.data() + plain.size()) {
    return false;
  }
  out = float(d);
  return true;
}

std::string IntText(int32_t v) { return std::to_string(v); }

bool ParseInt(std::string_view text, int32_t& out) {
  std::string plain;
  bool negative = false;
  if (!Normalise(Trim(text), false, plain, negative)) return false;
  int32_t v = 0;
  const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  if (r.ec != std::errc() || r.ptr != plain.data() + plain.size()) return false;
  out = v;
  return true;
}

}  // namespace inspector_numbers
