#pragma once
// Sprites: a rectangle of a texture with a pivot and a pixels-per-unit scale.
#include <string_view>

#include "runtime/engine/object.h"
#include "runtime/math/geometry.h"

namespace rt {

class Texture2D;

class Sprite final : public Object {
 public:
  // `pivot` is normalised within `rect` ((0.5, 0.5) is the centre).
  static Sprite* Create(Texture2D* texture, Rect rect, Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100);

  Texture2D* texture() const;
  // In texture pixels.
  Rect rect() const { return rect_; }
  Rect textureRect() const { return rect_; }
  // In pixels from the rect's bottom-left, as the engine reports it.
  Vector2 pivot() const { return {pivot_.x * rect_.width, pivot_.y * rect_.height}; }
  Vector2 normalizedPivot() const { return pivot_; }
  float pixelsPerUnit() const { return ppu_; }
  // Local bounds in world units around the pivot.
  Bounds bounds() const;
  // Left, bottom, right, top border in pixels (nine-slicing), kept as state.
  Vector4 border() const { return border_; }
  void SetBorder(Vector4 b) { border_ = b; }

 private:
  Ref<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_{0.5f, 0.5f};
  float ppu_ = 100;
  Vector4 border_;
};

}  // namespace rt
