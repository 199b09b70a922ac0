/*
 * Builds sprites from a region of a texture and works out their size in world units; a bad texture
 * or rectangle is logged and gives null before any object is created.
 */
#include "runtime/render/sprite.h"

#include "runtime/engine/log.h"
#include "runtime/render/texture.h"

namespace rt {

Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit) {
  if (!texture) {
    Debug::LogError("Sprite.Create: texture is null");
    return nullptr;
  }
  if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 || rect.xMax() > texture->width() ||
      rect.yMax() > texture->height()) {
    Debug::LogError("Sprite.Create: the rectangle lies outside the texture");
    return nullptr;
  }
  auto* s = Object::New<Sprite>();
  s->SetName(texture->name());
  s->texture_ = texture;
  s->rect_ = rect;
  s->pivot_ = pivot;
  s->ppu_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
  return s;
}

Texture2D* Sprite::texture() const { return texture_.get(); }

Bounds Sprite::bounds() const {
  Vector2 size{rect_.width / ppu_, rect_.height / ppu_};
  // A centred pivot gives (0, 0); pivot (0, 0) on a 100x50 pixel rect at 100 pixels per unit gives
  // (0.5, 0.25).
  Vector2 centre{(0.5f - pivot_.x) * size.x, (0.5f - pivot_.y) * size.y};
  return Bounds(Vector3(centre.x, centre.y, 0), Vector3(size.x, size.y, 0));
}

}  // namespace rt
