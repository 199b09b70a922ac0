#pragma once
// The map record's vector: a plain record of three floats.
#include "runtime/engine/type_registry.h"

namespace Serializable {
struct Vector3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vector3&) const = default;
};
}  // namespace Serializable
