/*
 * Converts colours between floats, bytes, HSV and hex text, and blends them. Float colours become
 * bytes or text through the Color32 constructor, which saturates out-of-range channels instead of
 * letting them wrap. The parser goes the other way, filling a Color32 first and then widening it
 * to floats. Hue runs from 0 to 1 in both HSV directions.
 */
#include "runtime/math/color.h"

#include <cctype>
#include <cstdio>

namespace rt {
namespace {
// Clamping first keeps the cast within a byte. Halves go to the even neighbour, so 0.5 becomes
// 127.5 and then 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(Math::Round(Math::Clamp01(v) * 255.0f)); }
int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}
}  // namespace

Color::Color(Color32 c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
Color32::Color32(Color c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

Color Color::Lerp(Color a, Color b, float t) { return LerpUnclamped(a, b, Math::Clamp01(t)); }
Color Color::LerpUnclamped(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color32 Color32::Lerp(Color32 a, Color32 b, float t) {
  t = Math::Clamp01(t);
  // The cast truncates, so halfway from 0 to 255 gives 127, where ToByte would give 128. y - x is
  // an int and may be negative.
  auto l = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + (y - x) * t); };
  return {l(a.r, b.r), l(a.g, b.g), l(a.b, b.b), l(a.a, b.a)};
}

Color Color::HSVToRGB(float h, float s, float v) {
  if (s == 0) return {v, v, v, 1};
  h = Math::Repeat(h, 1.0f) * 6.0f;
  int i = static_cast<int>(Math::Floor(h));
  float f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  // Repeat can return exactly 1 for a tiny negative hue, which makes i 6; the modulo sends it back
  // to sector 0. At full s and v, a hue of 0.5 gives i = 3, f = 0 and the colour (0, 1, 1).
  switch (i % 6) {
    case 0:
      return {v, t, p, 1};
    case 1:
      return {q, v, p, 1};
    case 2:
      return {p, v, t, 1};
    case 3:
      return {p, q, v, 1};
    case 4:
      return {t, p, v, 1};
    default:
      return {v, p, q, 1};
  }
}

void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
  float mx = Math::Max(Math::Max(c.r, c.g), c.b), mn = Math::Min(Math::Min(c.r, c.g), c.b);
  v = mx;
  float d = mx - mn;
  s = mx > 0 ? d / mx : 0;
  // Greys have no hue, and leaving here avoids dividing by a zero d.
  if (d == 0) {
    h = 0;
    return;
  }
  // Adding 6 keeps the red sector from going negative: (1, 0, 1) gives -1 + 6 = 5, so the hue is
  // 5/6.
  if (mx == c.r)
    h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
  else if (mx == c.g)
    h = (c.b - c.r) / d + 2;
  else
    h = (c.r - c.g) / d + 4;
  h /= 6;
}

namespace ColorUtility {

// out is written only on success, so a caller's default survives bad text.
bool TryParseHtmlString(std::string_view text, Color& out) {
  struct Named {
    const char* name;
    Color c;
  };
  static const Named kNames[] = {{"red", Color::red},     {"green", Color::green},     {"blue", Color::blue},
                                 {"white", Color::white}, {"black", Color::black},     {"yellow", {1, 1, 0, 1}},
                                 {"cyan", Color::cyan},   {"magenta", Color::magenta}, {"grey", Color::grey},
                                 {"gray", Color::gray},   {"clear", Color::clear}};
  if (text.empty()) return false;
  // Names are case-sensitive and tried only without '#'; unmatched text falls through to the hex
  // digits.
  if (text[0] != '#') {
    for (const auto& n : kNames)
      if (text == n.name) {
        out = n.c;
        return true;
      }
  } else {
    text.remove_prefix(1);
  }
  size_t n = text.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return false;
  int v[8] = {};
  for (size_t i = 0; i < n; ++i)
    if ((v[i] = HexDigit(text[i])) < 0) return false;
  Color32 c{0, 0, 0, 255};
  if (n <= 4) {
    // Multiplying by 17 repeats a digit: 'A' is 10 and gives 170, which is 0xAA.
    c.r = static_cast<uint8_t>(v[0] * 17);
    c.g = static_cast<uint8_t>(v[1] * 17);
    c.b = static_cast<uint8_t>(v[2] * 17);
    if (n == 4) c.a = static_cast<uint8_t>(v[3] * 17);
  } else {
    c.r = static_cast<uint8_t>(v[0] * 16 + v[1]);
    c.g = static_cast<uint8_t>(v[2] * 16 + v[3]);
    c.b = static_cast<uint8_t>(v[4] * 16 + v[5]);
    if (n == 8) c.a = static_cast<uint8_t>(v[6] * 16 + v[7]);
  }
  out = Color(c);
  return true;
}

std::string ToHtmlStringRGB(Color c) {
  Color32 b(c);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", b.r, b.g, b.b);
  return buf;
}

std::string ToHtmlStringRGBA(Color c) {
  Color32 b(c);
  char buf[10];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", b.r, b.g, b.b, b.a);
  return buf;
}

}  // namespace ColorUtility
}  // namespace rt
