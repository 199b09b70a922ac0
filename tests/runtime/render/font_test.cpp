/*
 * Checks text measuring: advances scale from a font's own size to the requested one, and a
 * character without a usable advance counts as wide as the size. Small hand-filled advance tables
 * make the sums exact, while the built-in font is checked for half-width Latin and full-width CJK.
 * A text mesh is then measured by the same rules.
 */
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "runtime/render/font.h"
#include "runtime/render/text_mesh.h"

namespace {

using rt::Font;
using rt::FontStyle;
using rt::TextMetrics::PreferredWidth;

class FontTest : public enginetest::EngineTest {};

TEST_F(FontTest, AdvancesScaleWithSizeAndZeroCountsAsSize) {
  Font* f = rt::Object::New<Font>("Table", 20);
  f->SetAdvance(U'a', 10);
  f->SetAdvance(U'b', 0);  // a glyph without its own advance
  rt::CharacterInfo info;
  // Twice the font's own size of 20 doubles the advance of 10.
  ASSERT_TRUE(f->GetCharacterInfo(U'a', info, 40));
  EXPECT_EQ(info.advance, 20);
  EXPECT_FALSE(f->GetCharacterInfo(U'z', info, 40)) << "no default advance was set";

  struct Case {
    const char* text;
    int size;
    float width;
  };
  // The last literal is split because the hex escape would otherwise swallow the a; its width is
  // 20 for the replacement character plus 10.
  const Case cases[] = {
      {"", 20, 0},
      {"a", 20, 10},
      {"aa", 40, 40},
      {"b", 30, 30},  // advance 0 counts as the size
      {"ab", 20, 30},
      {"z", 12, 12},      // missing characters count as the size too
      {"aa\na", 20, 20},  // widest line
      {"\xff"
       "a",
       20, 30},  // an invalid byte becomes one replacement character
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(PreferredWidth(f, c.size, FontStyle::Normal, c.text), c.width) << c.text;
}

TEST_F(FontTest, BuiltinFontMeasuresLatinHalfAndWideFull) {
  Font* f = Font::GetDefault();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Font::Builtin("Arial"), f);
  EXPECT_EQ(Font::Builtin("NoSuchFont"), nullptr);
  EXPECT_FLOAT_EQ(PreferredWidth(f, 20, FontStyle::Normal, "abcd"), 40);
  EXPECT_FLOAT_EQ(PreferredWidth(f, 20, FontStyle::Normal, "\xe4\xb8\xad\xe6\x96\x87"), 40);  // two CJK characters
  EXPECT_GT(PreferredWidth(f, 20, FontStyle::Bold, "abcd"), 40);
  // At 10 per letter, three fit into 35, so six need two lines.
  EXPECT_EQ(rt::TextMetrics::LineCount(f, 20, FontStyle::Normal, "abcdef", 35), 2);
  EXPECT_EQ(rt::TextMetrics::LineCount(f, 20, FontStyle::Normal, "ab\ncd", 1000), 2);
}

TEST_F(FontTest, TextMeshMeasuresWithItsFontAndSize) {
  auto* go = rt::GameObject::Create("Label");
  auto* tm = go->AddComponent<rt::TextMesh>();
  Font* f = rt::Object::New<Font>("Table", 10);
  f->SetAdvance(U'x', 5);
  tm->SetFont(f);
  tm->SetText("xxx");
  // No size is set yet, so the font's own applies.
  EXPECT_EQ(tm->EffectiveSize(), 10);
  EXPECT_FLOAT_EQ(tm->PixelWidth(), 15);
  tm->SetFontSize(20);
  EXPECT_EQ(tm->CharacterAdvance(U'x'), 10);
  EXPECT_EQ(tm->CharacterAdvance(U'?'), 20);
  tm->SetCharacterSize(0.5f);
  EXPECT_FLOAT_EQ(tm->WorldWidth(), 30 * 0.5f * 0.1f);
  rt::Object::DestroyImmediate(f);
  EXPECT_EQ(tm->font(), Font::GetDefault()) << "a destroyed font falls back to the default";
}

}  // namespace
