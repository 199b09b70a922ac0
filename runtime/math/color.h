/*
 * Defines a float colour and a byte colour that convert into each other implicitly, plus the text
 * conversions. Arithmetic on Color is per channel, includes alpha and never clamps, so sums may
 * leave 0..1 until a conversion to Color32 saturates them. Going to bytes and back loses
 * precision.
 */
#pragma once
// Colours: floats 0..1 (Color) and bytes 0..255 (Color32), hex "RRGGBB" text.
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/math/vector.h"

namespace rt {

// Needed because Color's converting constructor names Color32 before its definition.
struct Color32;

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  Color(Color32 c);  // NOLINT: the engine converts implicitly

  // Only declared here, since Color is still incomplete inside its own body; the values follow the
  // struct.
  static const Color red, green, blue, white, black, yellow, cyan, magenta, gray, grey, clear;

  float operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
  // An index other than 0, 1 or 2 reaches alpha; there is no range check.
  float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
  // Uses Vector4's notion of equality, unlike Color32, which compares its bytes exactly.
  bool operator==(Color o) const { return Vector4(r, g, b, a) == Vector4(o.r, o.g, o.b, o.a); }
  bool operator!=(Color o) const { return !(*this == o); }
  // The weights add up to 1, so white gives 1 and pure green 0.587. Alpha is ignored.
  float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  float maxColorComponent() const { return Math::Max(Math::Max(r, g), b); }
  constexpr operator Vector4() const { return {r, g, b, a}; }  // NOLINT

  static Color Lerp(Color a, Color b, float t);
  static Color LerpUnclamped(Color a, Color b, float t);
  static Color HSVToRGB(float h, float s, float v);
  static void RGBToHSV(Color c, float& h, float& s, float& v);
};
inline constexpr Color Color::red{1, 0, 0, 1};
inline constexpr Color Color::green{0, 1, 0, 1};
inline constexpr Color Color::blue{0, 0, 1, 1};
inline constexpr Color Color::white{1, 1, 1, 1};
inline constexpr Color Color::black{0, 0, 0, 1};
// Not pure (1, 1, 0): the parser's "yellow" yields a different colour from this constant.
inline constexpr Color Color::yellow{1, 0.921568632f, 0.0156862754f, 1};
inline constexpr Color Color::cyan{0, 1, 1, 1};
inline constexpr Color Color::magenta{1, 0, 1, 1};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1};
// Black with zero alpha, whereas a default Color is opaque black.
inline constexpr Color Color::clear{0, 0, 0, 0};

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  constexpr Color32() = default;
  constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  Color32(Color c);  // NOLINT
  constexpr bool operator==(const Color32&) const = default;
  static Color32 Lerp(Color32 a, Color32 b, float t);
};

namespace ColorUtility {
// Accepts "#RGB", "#RRGGBB", "#RRGGBBAA" and the same without '#', plus a few colour names.
bool TryParseHtmlString(std::string_view text, Color& out);
// Six uppercase digits without a leading '#', dropping alpha; TryParseHtmlString accepts the
// result as it is.
std::string ToHtmlStringRGB(Color c);
std::string ToHtmlStringRGBA(Color c);
}  // namespace ColorUtility

}  // namespace rt
