/*
 * Settles which font and size a text mesh uses, falling back to the default font and the font's
 * own size, and measures with those.
 */
#include "runtime/render/text_mesh.h"

namespace rt {

Font* TextMesh::font() const {
  Font* f = font_.get();
  return f ? f : Font::GetDefault();
}

int TextMesh::EffectiveSize() const { return fontSize_ > 0 ? fontSize_ : font()->fontSize(); }

int TextMesh::CharacterAdvance(char32_t ch) const { return TextMetrics::Advance(font(), EffectiveSize(), style_, ch); }

float TextMesh::PixelWidth() const { return TextMetrics::PreferredWidth(font(), EffectiveSize(), style_, text_); }

}  // namespace rt
