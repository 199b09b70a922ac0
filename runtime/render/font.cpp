/*
 * Measures text from a table of per-character advances. GetCharacterInfo() scales an advance to
 * the asked size, TextMetrics::Advance() adds the rule for zero widths, and both PreferredWidth()
 * and LineCount() sum that result, so measured widths and wrapping agree. Built-in fonts are
 * created on first request and cached by name.
 */
#include "runtime/render/font.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <utf8.h>

#include "runtime/engine/statics.h"

namespace rt {
namespace {

// Characters that take a full em: CJK, kana, hangul, full-width forms.
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::map<std::string, Ref<Font>, std::less<>>& Builtins() {
  static std::map<std::string, Ref<Font>, std::less<>> m;
  return m;
}

// Decodes UTF-8, replacing invalid sequences so measurement never fails on outside text.
std::u32string Decode(std::string_view text) {
  std::u32string out;
  std::string fixed;
  if (!utf8::is_valid(text.begin(), text.end())) {
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(fixed));
    // The view now points into `fixed`, which has to live until the conversion below is done. The
    // repair comes first because utf8to32 throws on invalid input.
    text = fixed;
  }
  utf8::utf8to32(text.begin(), text.end(), std::back_inserter(out));
  return out;
}

}  // namespace

RT_STATIC_RESET_ORDERED(Fonts, -10, { Builtins().clear(); });

// A base size of zero or less falls back to 16, as metrics are divided by it. At 16 the line
// height is 18.4, rounded to 18.
Font::Font(std::string_view name, int baseSize) : baseSize_(baseSize > 0 ? baseSize : 16) {
  SetName(name);
  lineHeight_ = int(std::lround(baseSize_ * 1.15));
}

void Font::SetAdvance(char32_t ch, int advance) { advances_[ch] = advance < 0 ? 0 : advance; }

// Mirrors the fallbacks of GetCharacterInfo(); a change to one needs the same change in the other.
bool Font::HasCharacter(char32_t ch) const {
  return advances_.count(ch) != 0 || defaultRatio_ > 0 || (wideRatio_ > 0 && IsWide(ch));
}

// A font is a metrics table without a glyph atlas: every character is already available.
void Font::RequestCharactersInTexture(std::string_view, int, FontStyle) {}

// Looks in the table first, then applies the wide ratio, then the default ratio. Built-in bold "A"
// at size 32: 0.5 * 16 = 8, plus 1 for bold, times 32 / 16 gives 18. On failure the index, size
// and style are still filled in and the advance stays 0.
bool Font::GetCharacterInfo(char32_t ch, CharacterInfo& info, int size, FontStyle style) const {
  if (size <= 0) size = baseSize_;
  info = {};
  info.index = int(ch);
  info.size = size;
  info.style = style;
  double base;
  if (auto it = advances_.find(ch); it != advances_.end())
    base = it->second;
  else if (IsWide(ch) && wideRatio_ > 0)
    base = wideRatio_ * baseSize_;
  else if (defaultRatio_ > 0)
    base = defaultRatio_ * baseSize_;
  else
    return false;
  bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
  // Characters of zero width stay at zero in bold.
  if (bold && base > 0) base += boldExtra_;
  info.advance = int(std::lround(base * size / baseSize_));
  info.glyphWidth = info.advance;
  info.glyphHeight = size;
  return true;
}

Font* Font::Builtin(std::string_view name) {
  auto& m = Builtins();
  if (auto it = m.find(name); it != m.end() && it->second) return it->second.get();
  if (name != "Arial" && name != "LegacyRuntime" && name != "Arial.ttf" && name != "LegacyRuntime.ttf") return nullptr;
  Font* f = Object::New<Font>(name, 16);
  f->hideFlags = HideFlags::DontUnloadUnusedAsset;
  f->SetDefaultAdvanceRatio(0.5f);
  f->SetBoldExtra(1);
  f->SetWideAdvanceRatio(1.0f);
  // Keyed by the exact name asked for, so "Arial" and "Arial.ttf" are two separate Font objects
  // with equal metrics.
  m[std::string(name)] = f;
  return f;
}

Font* Font::GetDefault() { return Builtin("Arial"); }

namespace TextMetrics {

int Advance(const Font* font, int size, FontStyle style, char32_t ch) {
  int adv = 0;
  CharacterInfo info;
  if (font && font->GetCharacterInfo(ch, info, size, style)) adv = info.advance;
  return adv == 0 ? size : adv;
}

float PreferredWidth(const Font* font, int size, FontStyle style, std::string_view text) {
  float widest = 0, line = 0;
  for (char32_t c : Decode(text)) {
    if (c == U'\n') {
      widest = std::max(widest, line);
      line = 0;
      continue;
    }
    line += float(Advance(font, size, style, c));
  }
  // The last line has no newline to close it, so it is compared here.
  return std::max(widest, line);
}

float PreferredHeight(const Font* font, int size, int lines, float lineSpacing) {
  if (lines <= 0) return 0;
  // The built-in font at size 32 gives 18 * 32 / 16 = 36 pixels a line; without a font it is 36.8.
  float lh = font ? float(font->lineHeight()) * size / font->fontSize() : size * 1.15f;
  return lh * lineSpacing * lines;
}

int LineCount(const Font* font, int size, FontStyle style, std::string_view text, float width) {
  // Empty text counts as one line.
  int lines = 1;
  float x = 0;
  for (char32_t c : Decode(text)) {
    if (c == U'\n') {
      ++lines;
      x = 0;
      continue;
    }
    float a = float(Advance(font, size, style, c));
    // The x > 0 test lets a character wider than `width` stand alone on its line without a blank
    // line before it. With advances of 8 and width 20, two characters fit, so five take three
    // lines.
    if (x > 0 && x + a > width) {
      ++lines;
      x = 0;
    }
    x += a;
  }
  return lines;
}

}  // namespace TextMetrics
}  // namespace rt
