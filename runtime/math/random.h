#pragma once
// The engine's one seeded random generator (xorshift128).
#include <cstdint>

#include "runtime/math/color.h"
#include "runtime/math/quaternion.h"

namespace rt {

class Random {
 public:
  struct State {
    uint32_t s0, s1, s2, s3;
    bool operator==(const State&) const = default;
  };

  static void InitState(int seed);
  static State state();
  static void SetState(State s);
  // [min, max): the top is excluded. With max < min it draws from (max, min], as the engine does.
  static int Range(int minInclusive, int maxExclusive);
  // [min, max]: both ends included.
  static float Range(float minInclusive, float maxInclusive);
  // [0, 1] inclusive.
  static float value();
  static Vector2 insideUnitCircle();
  static Vector3 insideUnitSphere();
  static Vector3 onUnitSphere();
  static Quaternion rotation();
  static Color ColorHSV();
  static uint32_t NextUInt();

 private:
  static State s_;
};

}  // namespace rt
