#pragma once
// Fonts as metrics tables: per-character advances that text layout and measurement read.
// There is no glyph rasterisation; drawn text is boxes of the measured advances.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/engine/object.h"

namespace rt {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

struct CharacterInfo {
  int index = 0;  // code point
  int size = 0;   // font size it was measured at
  FontStyle style = FontStyle::Normal;
  int advance = 0;  // pixels; 0 for a character the font has no metrics for
  int glyphWidth = 0;
  int glyphHeight = 0;
};

class Font final : public Object {
 public:
  // `baseSize` is the size the advance table is given at; other sizes scale it.
  explicit Font(std::string_view name = "Font", int baseSize = 16);

  int fontSize() const { return baseSize_; }
  // Line height in pixels at the base size.
  int lineHeight() const { return lineHeight_; }
  void SetLineHeight(int h) { lineHeight_ = h; }
  bool dynamic() const { return dynamic_; }

  // Advance of a code point at the base size. 0 is allowed: such a character has no width of its own.
  void SetAdvance(char32_t ch, int advance);
  // Advance of characters the table does not list, as a fraction of the size (0 = none).
  void SetDefaultAdvanceRatio(float r) { defaultRatio_ = r; }
  // The same for wide characters (CJK, kana, hangul, full-width forms); 0 = use the default ratio.
  void SetWideAdvanceRatio(float r) { wideRatio_ = r; }
  // Bold widens each advance by this many pixels per base size (rounded at the asked size).
  void SetBoldExtra(int px) { boldExtra_ = px; }

  bool HasCharacter(char32_t ch) const;
  // Makes glyphs of `text` at that size and style available to GetCharacterInfo (a dynamic font
  // can always do so; kept for callers that ask first).
  void RequestCharactersInTexture(std::string_view text, int size = 0, FontStyle style = FontStyle::Normal);
  // Metrics at `size` (0 = base size). False when the font has no such character and no default.
  bool GetCharacterInfo(char32_t ch, CharacterInfo& info, int size = 0, FontStyle style = FontStyle::Normal) const;

  // A built-in font by name: "Arial" (the default UI font) and "LegacyRuntime" share the same
  // table — Latin half the size wide, CJK and other wide characters a full size wide.
  static Font* GetDefault();
  static Font* Builtin(std::string_view name);

 private:
  int baseSize_;
  int lineHeight_;
  float defaultRatio_ = 0;
  float wideRatio_ = 0;
  int boldExtra_ = 0;
  bool dynamic_ = true;
  std::unordered_map<char32_t, int> advances_;
};

// Text measurement shared by UI texts, text meshes and text helpers.
namespace TextMetrics {
// Sum of the advances of `text` (UTF-8) at `size`; a character whose advance is 0 (or that the font
// lacks) counts as `size`.
float PreferredWidth(const Font* font, int size, FontStyle style, std::string_view text);
// Advance of one character under the same rule.
int Advance(const Font* font, int size, FontStyle style, char32_t ch);
// Height of `lines` lines at `size` with the line spacing factor.
float PreferredHeight(const Font* font, int size, int lines, float lineSpacing = 1);
// Greedy word-free wrap at `width` (characters move to the next line when they would overflow);
// returns the line count; explicit '\n' breaks.
int LineCount(const Font* font, int size, FontStyle style, std::string_view text, float width);
}  // namespace TextMetrics

}  // namespace rt
