/*
 * Turns floats and doubles into text in two steps: printf or to_chars writes scientific notation,
 * which settles rounding and digits, then Layout rearranges those digits as fixed or exponent
 * text. NumberFormat pairs one float writer with one double writer.
 */
#include "runtime/engine/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rt {
namespace {

// `sci` is "d.ddde[+-]x" as printf and to_chars write it.
std::string Layout(const char* sci, int threshold) {
  std::string s(sci);
  bool neg = !s.empty() && s[0] == '-';
  if (neg) s.erase(0, 1);
  size_t e = s.find_first_of("eE");
  // Text without an exponent, such as "inf" or "nan", goes back unchanged.
  if (e == std::string::npos) return std::string(sci);
  int exp = std::atoi(s.c_str() + e + 1);
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') digits += s[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = neg ? "-" : "";
  if (digits == "0") return out + "0";
  if (exp < -4 || exp >= threshold) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    char buf[16];
    std::snprintf(buf, sizeof buf, "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
    return out + buf;
  }
  // "1.5e-03" has digits "15" and exponent -3, so two zeros follow the point: "0.0015".
  if (exp < 0) return out + "0." + std::string(size_t(-exp - 1), '0') + digits;
  if (size_t(exp) + 1 >= digits.size()) return out + digits + std::string(size_t(exp) + 1 - digits.size(), '0');
  // "1.2345e+02" keeps exp + 1 = 3 digits before the point: "123.45".
  return out + digits.substr(0, size_t(exp) + 1) + "." + digits.substr(size_t(exp) + 1);
}

std::string Single7(float v) { return FormatGeneral(v, 7); }
std::string Double15(double v) { return FormatGeneral(v, 15); }
// Widening shows the float's binary error: 0.1f gives "0.100000001490116".
std::string Widen15(float v) { return FormatGeneral(double(v), 15); }
std::string ShortF(float v) { return FormatShortest(v); }
std::string ShortD(double v) { return FormatShortest(v); }

}  // namespace

std::string FormatGeneral(double v, int precision) {
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  char buf[64];
  // %e puts one digit before the point, hence precision - 1 after it.
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);
  return Layout(buf, precision);
}

std::string FormatShortest(double v) {
  char buf[64];
  // to_chars writes no terminator, so one byte is held back for it.
  auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific);
  *r.ptr = 0;
  return Layout(buf, 15);
}

std::string FormatShortest(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific);
  *r.ptr = 0;
  return Layout(buf, 15);
}

NumberFormat NumberFormat::RoundTrip() { return {&ShortF, &ShortD}; }
NumberFormat NumberFormat::Significant7() { return {&Single7, &Double15}; }
NumberFormat NumberFormat::Widened15() { return {&Widen15, &Double15}; }

}  // namespace rt
