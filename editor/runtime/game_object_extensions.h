#pragma once
// World boxes around an object and its renderers, as placement, snapping and painting measure
// pieces.
#include "runtime/engine/fwd.h"
#include "runtime/math/geometry.h"
#include "runtime/math/matrix4x4.h"

class GameObjectExtensions {
 public:
  // The world bounds of `g` with every renderer below it (inactive ones too); a box of size 0.5
  // on its position when it has none, size 1 when the renderers have no extent.
  static rt::Bounds CalculateBounds(const rt::GameObject* g);
  // Grows `totalBounds` over the renderers below `t`, recursively.
  static void CalculateBounds(const rt::Transform* t, rt::Bounds& totalBounds);
  // The bounds carried through a transform matrix (still axis-aligned).
  static rt::Bounds TransformBounds(const rt::Matrix4x4& matrix, const rt::Bounds& bounds);
};
