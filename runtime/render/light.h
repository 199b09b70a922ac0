#pragma once
// Lights as state (the rasteriser shades flat and ignores them).
#include "runtime/engine/component.h"
#include "runtime/math/color.h"

namespace rt {

enum class LightType { Spot = 0, Directional = 1, Point = 2, Area = 3 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

class Light final : public Behaviour {
 public:
  LightType type = LightType::Point;
  Color color = Color::white;
  float intensity = 1;
  float range = 10;
  float spotAngle = 30;
  float bounceIntensity = 1;
  LightShadows shadows = LightShadows::None;
  int cullingMask = -1;
};

}  // namespace rt
