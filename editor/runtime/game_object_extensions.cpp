/*
 * Measures objects in world space by merging the boxes of their renderers. The public
 * CalculateBounds seeds a total from the first renderer found, then the recursive overload grows
 * it over each descendant. TransformBounds does the matrix work and also serves the renderer
 * helper, so all boxes stay axis-aligned.
 */
#include "editor/runtime/game_object_extensions.h"

#include <cmath>

#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/render/renderer.h"

namespace {

// A renderer's world box; a point box away from the renderer is taken as local and carried out.
rt::Bounds RendererBounds(const rt::Renderer* r) {
  rt::Bounds b = r->bounds();
  if (b.size() == rt::Vector3::zero && b.center != r->transform()->position())
    b = GameObjectExtensions::TransformBounds(r->transform()->localToWorldMatrix(), b);
  return b;
}

}  // namespace

rt::Bounds GameObjectExtensions::TransformBounds(const rt::Matrix4x4& matrix, const rt::Bounds& bounds) {
  const rt::Vector3 e = bounds.extents;
  const rt::Vector3 a = matrix.MultiplyVector({e.x, 0, 0});
  const rt::Vector3 b = matrix.MultiplyVector({0, e.y, 0});
  const rt::Vector3 c = matrix.MultiplyVector({0, 0, e.z});
  rt::Bounds out;
  out.center = matrix.MultiplyPoint3x4(bounds.center);
  // Summing the absolute parts of the three turned half-axes gives the smallest upright box around
  // the turned one. Extents (1, 1, 0) turned 45 degrees about z become about (1.41, 1.41, 0).
  out.extents = {std::fabs(a.x) + std::fabs(b.x) + std::fabs(c.x), std::fabs(a.y) + std::fabs(b.y) + std::fabs(c.y),
                 std::fabs(a.z) + std::fabs(b.z) + std::fabs(c.z)};
  return out;
}

void GameObjectExtensions::CalculateBounds(const rt::Transform* t, rt::Bounds& totalBounds) {
  for (int i = 0; i < t->childCount(); ++i) {
    const rt::Transform* child = t->GetChild(i);
    if (const auto* r = child->gameObject()->GetComponent<rt::Renderer>()) {
      const rt::Bounds b = RendererBounds(r);
      totalBounds.Encapsulate(b.min());
      totalBounds.Encapsulate(b.max());
    }
    CalculateBounds(child, totalBounds);
  }
}

rt::Bounds GameObjectExtensions::CalculateBounds(const rt::GameObject* g) {
  const auto* first = g->GetComponentInChildren<rt::Renderer>(true);
  if (!first) return rt::Bounds(g->transform()->position(), {0.5f, 0.5f, 0.5f});
  rt::Bounds total = RendererBounds(first);
  // This walk starts at the children, so a renderer on the object itself can enter only through
  // the seed above.
  CalculateBounds(g->transform(), total);
  if (total.extents == rt::Vector3::zero) total.extents = {0.5f, 0.5f, 0.5f};
  return total;
}
