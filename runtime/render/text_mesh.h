#pragma once
// 3D text in the world: a string drawn with a font's advances at a character size.
#include <string>
#include <string_view>

#include "runtime/engine/component.h"
#include "runtime/math/color.h"
#include "runtime/render/font.h"

namespace rt {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
enum class TextAlignment { Left, Center, Right };

class TextMesh final : public Component {
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string_view t) { text_ = t; }
  // Null means the built-in default font.
  Font* font() const;
  void SetFont(Font* f) { font_ = f; }
  // 0 means the font's own size.
  int fontSize() const { return fontSize_; }
  void SetFontSize(int s) { fontSize_ = s; }
  FontStyle fontStyle() const { return style_; }
  void SetFontStyle(FontStyle s) { style_ = s; }
  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  // World units per pixel of advance, divided by 10 as the engine scales text meshes.
  float characterSize() const { return characterSize_; }
  void SetCharacterSize(float s) { characterSize_ = s; }
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float s) { lineSpacing_ = s; }
  TextAnchor anchor() const { return anchor_; }
  void SetAnchor(TextAnchor a) { anchor_ = a; }
  TextAlignment alignment() const { return alignment_; }
  void SetAlignment(TextAlignment a) { alignment_ = a; }

  // Advance of one character in pixels at the effective size (0-advance characters count as the size).
  int CharacterAdvance(char32_t ch) const;
  // Width of the widest line in pixels, and in world units (before the transform's scale).
  float PixelWidth() const;
  float WorldWidth() const { return PixelWidth() * characterSize_ * 0.1f; }
  int EffectiveSize() const;

 private:
  std::string text_;
  Ref<Font> font_;
  int fontSize_ = 0;
  FontStyle style_ = FontStyle::Normal;
  Color color_ = Color::white;
  float characterSize_ = 1;
  float lineSpacing_ = 1;
  TextAnchor anchor_ = TextAnchor::UpperLeft;
  TextAlignment alignment_ = TextAlignment::Left;
};

}  // namespace rt
