/*
 * Provides the scalar functions that the vector, colour and geometry code builds on. The angle
 * helpers work in degrees and rest on Repeat, which folds a value into one period; the
 * trigonometric wrappers take and return radians, so Deg2Rad and Rad2Deg bridge the two.
 */
#pragma once
// Scalar helpers with the engine's exact rules (Round halves to even, Sign of 0 is 1, ...).
#include <cmath>
#include <cstdint>
#include <limits>

namespace rt::Math {

inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
inline constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
// Smallest positive float (denormal), as the engine defines it.
inline constexpr float Epsilon = 1.401298e-45f;

inline float Abs(float f) { return std::fabs(f); }
inline int Abs(int v) { return v < 0 ? -v : v; }
// A comparison with NaN is false, so a NaN in either argument yields b; Max behaves the same way.
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
inline int Min(int a, int b) { return a < b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }
inline float Sqrt(float f) { return std::sqrt(f); }
inline float Pow(float f, float p) { return std::pow(f, p); }
inline float Exp(float p) { return std::exp(p); }
inline float Log(float f) { return std::log(f); }
inline float Log(float f, float b) { return std::log(f) / std::log(b); }
inline float Log10(float f) { return std::log10(f); }
inline float Sin(float f) { return std::sin(f); }
inline float Cos(float f) { return std::cos(f); }
inline float Tan(float f) { return std::tan(f); }
inline float Asin(float f) { return std::asin(f); }
inline float Acos(float f) { return std::acos(f); }
inline float Atan(float f) { return std::atan(f); }
inline float Atan2(float y, float x) { return std::atan2(y, x); }
inline float Floor(float f) { return std::floor(f); }
inline float Ceil(float f) { return std::ceil(f); }
// Floors before casting because the cast alone truncates toward zero: -1.5 gives -2, not -1.
inline int FloorToInt(float f) { return static_cast<int>(std::floor(f)); }
inline int CeilToInt(float f) { return static_cast<int>(std::ceil(f)); }
// Halves round to the even neighbour (banker's rounding).
inline float Round(float f) { return std::nearbyint(f); }
// 2.5 gives 2 and 3.5 gives 4 in the default rounding mode.
inline int RoundToInt(float f) { return static_cast<int>(std::nearbyint(f)); }
inline float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

// NaN fails both tests and passes through unchanged.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// The equality check avoids dividing by zero. a may exceed b: from 20 to 10, the value 15 still
// gives 0.5.
inline float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
inline float MoveTowards(float current, float target, float maxDelta) {
  if (Abs(target - current) <= maxDelta) return target;
  // A negative maxDelta moves away from the target.
  return current + Sign(target - current) * maxDelta;
}
inline float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  // Eases in and out with 3t² - 2t³: 0.25 becomes 0.15625.
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}
// The tolerance scales with the larger magnitude; the Epsilon term takes over near zero, where the
// relative part vanishes.
inline bool Approximately(float a, float b) { return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f); }
// Floor makes negative input wrap upward: Repeat(-30, 360) is 330. The clamp catches rounding that
// would land just outside the range.
inline float Repeat(float t, float length) { return Clamp(t - Floor(t / length) * length, 0.0f, length); }
inline float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  // With length 3, t = 4 folds back to 3 - 1 = 2.
  return length - Abs(t - length);
}
// Shortest signed turn, above -180 and up to 180: from 350 to 10 is 20, from 10 to 350 is -20.
inline float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}
inline float LerpAngle(float a, float b, float t) {
  float d = Repeat(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return a + d * Clamp01(t);
}
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
  float d = DeltaAngle(current, target);
  // Returns target as given, not the unrolled angle, so the result can jump by whole turns on
  // arrival.
  if (-maxDelta < d && d < maxDelta) return target;
  return MoveTowards(current, current + d, maxDelta);
}
// Critically damped spring toward target.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime);
float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                      float deltaTime);

// v & (v - 1) clears the lowest set bit: 8 leaves 0, 6 leaves 4.
inline bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }
int NextPowerOfTwo(int v);
int ClosestPowerOfTwo(int v);
inline bool IsFinite(float f) { return std::isfinite(f); }

}  // namespace rt::Math
