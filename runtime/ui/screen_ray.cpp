#include "runtime/ui/screen_ray.h"

#include "runtime/engine/log.h"

namespace rt::detail {

// Far enough in front of any overlay panel (they sit at small z offsets).
constexpr float kOverlayRayStart = -1000;

Ray ScreenRay(const Camera* cam, Vector2 sp) {
  if (cam) Debug::LogError("UI camera mapping needs the renderer");
  return Ray({sp.x, sp.y, kOverlayRayStart}, Vector3::forward);
}

Vector2 WorldToScreen(const Camera* cam, Vector3 world) {
  if (cam) Debug::LogError("UI camera mapping needs the renderer");
  return {world.x, world.y};
}

}  // namespace rt::detail
