/*
 * Defines small value types for float vectors of two to four components and integer vectors of two
 * or three. Arithmetic works component by component and returns new values, while the compound
 * operators change the vector in place. The short operations are inline here; those with
 * degenerate cases are defined out of line. Implicit conversions link the sizes: going up fills
 * with zero, going down drops components. Integer vectors convert to float ones, but not back.
 */
#pragma once
// Engine vector types. Equality is approximate (squared distance below 1e-10), as the engine has it.
#include <cmath>
#include <functional>

#include "runtime/math/math.h"

namespace rt {

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  // Only declared here, because the type is incomplete inside its own braces; the constexpr
  // definitions follow the struct.
  static const Vector2 zero, one, up, down, left, right;

  // Indexes are not range checked: anything other than 0 reads y.
  float operator[](int i) const { return i == 0 ? x : y; }
  float& operator[](int i) { return i == 0 ? x : y; }
  float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector2 normalized() const;
  // A vector of length 1e-5 or less becomes zero, so the result is not always of unit length.
  void Normalize() { *this = normalized(); }
  void Set(float nx, float ny) {
    x = nx;
    y = ny;
  }

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vector2& operator-=(Vector2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  Vector2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  Vector2& operator/=(float s) {
    x /= s;
    y /= s;
    return *this;
  }
  // A gap of 0.000005 on one axis squares to 2.5e-11 and counts as equal; 0.00002 squares to 4e-10
  // and does not. Such equality is not transitive: a may equal b and b equal c while a differs
  // from c, so it does not suit keys or grouping.
  bool operator==(Vector2 o) const { return (*this - o).sqrMagnitude() < 9.99999944e-11f; }
  bool operator!=(Vector2 o) const { return !(*this == o); }

  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
    t = Math::Clamp01(t);
    return a + (b - a) * t;
  }
  // Extrapolates outside [0, 1]: from 0 to 10 at t 1.5 a component reaches 15, where Lerp stops at
  // 10.
  static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
  static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static Vector2 Min(Vector2 a, Vector2 b) { return {Math::Min(a.x, b.x), Math::Min(a.y, b.y)}; }
  static Vector2 Max(Vector2 a, Vector2 b) { return {Math::Max(a.x, b.x), Math::Max(a.y, b.y)}; }
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
  static Vector2 ClampMagnitude(Vector2 v, float maxLength);
  // A quarter turn counterclockwise with y up: (1, 0) becomes (0, 1). The length is kept.
  static Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
  // The normal must have unit length, as nothing here divides by it. With dir (1, -1) and normal
  // (0, 1) the dot product is -1 and the result is (1, 1).
  static Vector2 Reflect(Vector2 dir, Vector2 normal) { return dir - normal * (2.0f * Dot(dir, normal)); }
  // Unsigned angle in degrees.
  static float Angle(Vector2 from, Vector2 to);
  // In degrees, positive when the turn from one to the other is counterclockwise with y up.
  static float SignedAngle(Vector2 from, Vector2 to);
};
inline constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }
inline constexpr Vector2 Vector2::zero{0, 0};
inline constexpr Vector2 Vector2::one{1, 1};
inline constexpr Vector2 Vector2::up{0, 1};
inline constexpr Vector2 Vector2::down{0, -1};
inline constexpr Vector2 Vector2::left{-1, 0};
inline constexpr Vector2 Vector2::right{1, 0};

// Three floats with y as up and z as forward. It converts to and from Vector2 without a cast, so a
// Vector3 passed where a Vector2 is expected compiles and loses its z.
struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0) {}
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: the engine converts implicitly
  constexpr operator Vector2() const { return {x, y}; }   // NOLINT

  static const Vector3 zero, one, up, down, left, right, forward, back, positiveInfinity, negativeInfinity;

  // As in Vector2 there is no range check: an index other than 0 or 1 reads z.
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector3 normalized() const;
  void Normalize() { *this = normalized(); }
  void Set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
  }

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vector3& operator-=(Vector3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  Vector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  Vector3& operator/=(float s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }
  bool operator==(Vector3 o) const { return (*this - o).sqrMagnitude() < 9.99999944e-11f; }
  bool operator!=(Vector3 o) const { return !(*this == o); }
  // False when any component is infinite or NaN.
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Perpendicular to both inputs, with length zero when they are parallel. Order matters: right
  // cross up gives forward, and swapping them gives back.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  static float Magnitude(Vector3 v) { return v.magnitude(); }
  // Enough for comparing lengths without a square root, provided the limit is squared too: within
  // 5 units means at most 25.
  static float SqrMagnitude(Vector3 v) { return v.sqrMagnitude(); }
  static Vector3 Normalize(Vector3 v) { return v.normalized(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    t = Math::Clamp01(t);
    return a + (b - a) * t;
  }
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  // Turns the direction at an even rate and interpolates the length separately; t is clamped to
  // [0, 1].
  static Vector3 Slerp(Vector3 a, Vector3 b, float t);
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vector3 Min(Vector3 a, Vector3 b) { return {Math::Min(a.x, b.x), Math::Min(a.y, b.y), Math::Min(a.z, b.z)}; }
  static Vector3 Max(Vector3 a, Vector3 b) { return {Math::Max(a.x, b.x), Math::Max(a.y, b.y), Math::Max(a.z, b.z)}; }
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
  // The turn is in radians, unlike Angle and SignedAngle, which return degrees.
  static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta);
  static Vector3 ClampMagnitude(Vector3 v, float maxLength);
  // Project and ProjectOnPlane split v into the part along the normal and the rest, so the two add
  // up to v. Both divide by the normal's squared length, so it need not be a unit vector, as it
  // must be for Reflect.
  static Vector3 Project(Vector3 v, Vector3 onNormal);
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
  static Vector3 Reflect(Vector3 dir, Vector3 normal) { return dir - normal * (2.0f * Dot(dir, normal)); }
  // Unsigned angle in degrees.
  static float Angle(Vector3 from, Vector3 to);
  // The axis only picks the sign: positive when the cross product of from and to does not point
  // against it.
  static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
  // currentVelocity is both read and written: the caller keeps it between steps and passes the
  // same variable each time, or the motion loses its smoothness. A smoothTime below 0.0001 is
  // raised to that.
  static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime);
};
inline constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }
inline constexpr Vector3 Vector3::zero{0, 0, 0};
inline constexpr Vector3 Vector3::one{1, 1, 1};
inline constexpr Vector3 Vector3::up{0, 1, 0};
inline constexpr Vector3 Vector3::down{0, -1, 0};
inline constexpr Vector3 Vector3::left{-1, 0, 0};
inline constexpr Vector3 Vector3::right{1, 0, 0};
inline constexpr Vector3 Vector3::forward{0, 0, 1};
inline constexpr Vector3 Vector3::back{0, 0, -1};
// IsFinite is false for both infinity constants.
inline constexpr Vector3 Vector3::positiveInfinity{Math::Infinity, Math::Infinity, Math::Infinity};
inline constexpr Vector3 Vector3::negativeInfinity{Math::NegativeInfinity, Math::NegativeInfinity,
                                                   Math::NegativeInfinity};

// Adds a w component that takes part in length, dot product and equality like the others.
struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  // w defaults to 0, also when a Vector3 converts implicitly; a caller that needs 1 there must
  // pass it.
  constexpr Vector4(Vector3 v, float w_ = 0) : x(v.x), y(v.y), z(v.z), w(w_) {}  // NOLINT
  // Drops w without dividing by it: (2, 4, 6, 2) becomes (2, 4, 6), not (1, 2, 3).
  constexpr operator Vector3() const { return {x, y, z}; }                       // NOLINT

  static const Vector4 zero, one;
  // An index outside 0 to 2 reads w.
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  constexpr Vector4 operator+(Vector4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Vector4 operator-(Vector4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
  bool operator==(Vector4 o) const { return (*this - o).sqrMagnitude() < 9.99999944e-11f; }
  bool operator!=(Vector4 o) const { return !(*this == o); }
  static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static Vector4 Lerp(Vector4 a, Vector4 b, float t) {
    t = Math::Clamp01(t);
    return a + (b - a) * t;
  }
};
inline constexpr Vector4 Vector4::zero{0, 0, 0, 0};
inline constexpr Vector4 Vector4::one{1, 1, 1, 1};

// Integer pair whose equality is exact, unlike that of the float vectors.
struct Vector2Int {
  int x = 0, y = 0;
  constexpr Vector2Int() = default;
  constexpr Vector2Int(int x_, int y_) : x(x_), y(y_) {}
  constexpr bool operator==(const Vector2Int&) const = default;
  constexpr Vector2Int operator+(Vector2Int o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2Int operator-(Vector2Int o) const { return {x - o.x, y - o.y}; }
  // Floats hold whole numbers exactly up to 16777216; beyond that neighbours can merge, as
  // 16777217 becomes 16777216.
  constexpr operator Vector2() const { return {float(x), float(y)}; }  // NOLINT
};

struct Vector3Int {
  int x = 0, y = 0, z = 0;
  constexpr Vector3Int() = default;
  constexpr Vector3Int(int x_, int y_, int z_) : x(x_), y(y_), z(z_) {}
  constexpr bool operator==(const Vector3Int&) const = default;
  constexpr Vector3Int operator+(Vector3Int o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3Int operator-(Vector3Int o) const { return {x - o.x, y - o.y, z - o.z}; }
  // The same float precision limit applies to each component here.
  constexpr operator Vector3() const { return {float(x), float(y), float(z)}; }  // NOLINT
};

}  // namespace rt
