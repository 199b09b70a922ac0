#include "runtime/ui/screen_ray.h"

#include "runtime/render/texture.h"  // before the camera: its target texture type
#include "runtime/render/camera.h"

namespace rt::detail {

// Far enough in front of any overlay panel (they sit at small z offsets).
constexpr float kOverlayRayStart = -1000;

Ray ScreenRay(const Camera* cam, Vector2 sp) {
  if (cam) return cam->ScreenPointToRay(Vector3(sp.x, sp.y, 0));
  return Ray({sp.x, sp.y, kOverlayRayStart}, Vector3::forward);
}

Vector2 WorldToScreen(const Camera* cam, Vector3 world) {
  if (cam) return Vector2(cam->WorldToScreenPoint(world));
  return {world.x, world.y};
}

}  // namespace rt::detail
