#pragma once
// The map record's vector: a plain record of three floats, convertible to and from the engine's.
#include "runtime/engine/type_registry.h"
#include "runtime/math/vector.h"

namespace Serializable {
struct Vector3 {
  float x = 0, y = 0, z = 0;

  Vector3() = default;
  Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  Vector3(const rt::Vector3& v) : x(v.x), y(v.y), z(v.z) {}  // NOLINT: implicit as the engine's
  operator rt::Vector3() const { return {x, y, z}; }         // NOLINT

  bool operator==(const Vector3&) const = default;
  Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator-() const { return {-x, -y, -z}; }
  Vector3 operator*(float f) const { return {x * f, y * f, z * f}; }
  Vector3 operator/(float f) const { return {x / f, y / f, z / f}; }
  friend Vector3 operator*(float f, const Vector3& v) { return v * f; }
};
}  // namespace Serializable
