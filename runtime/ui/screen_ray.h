#pragma once
// Screen <-> world mapping of UI: through a camera, or the overlay mapping without one (screen
// pixels are world units on the z = 0 plane, rays run along +z).
#include "runtime/math/geometry.h"

namespace rt {
class Camera;
namespace detail {
Ray ScreenRay(const Camera* cam, Vector2 screenPoint);
Vector2 WorldToScreen(const Camera* cam, Vector3 world);
}  // namespace detail
}  // namespace rt
