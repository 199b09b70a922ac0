/*
 * Holds the vector operations that need a square root, an angle or a degenerate case. They split a
 * vector into length and direction, and test for a tiny length or squared length before dividing
 * by it. Cosines are clamped to [-1, 1] before acos, since rounding can push them just outside and
 * acos would then return NaN.
 */
#include "runtime/math/vector.h"

namespace rt {

Vector2 Vector2::normalized() const {
  float m = magnitude();
  // A vector too short to have a reliable direction becomes zero rather than a unit vector.
  return m > 1e-5f ? *this / m : zero;
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
  Vector2 d = target - current;
  float sq = d.sqrMagnitude();
  // The zero test avoids dividing by zero below. A negative delta skips the arrival test and moves
  // away from the target. From (0, 0) to (3, 4) with delta 2, 25 exceeds 4 and the step is (1.2,
  // 1.6).
  if (sq == 0 || (maxDistanceDelta >= 0 && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
  return current + d / std::sqrt(sq) * maxDistanceDelta;
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
  float sq = v.sqrMagnitude();
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
  float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0;
  return std::acos(Math::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Math::Rad2Deg;
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
  float a = Angle(from, to);
  // The sign is that of the 2D cross product: (1, 0) to (0, 1) gives 90, the reverse -90.
  return (from.x * to.y - from.y * to.x) >= 0 ? a : -a;
}

Vector3 Vector3::normalized() const {
  float m = magnitude();
  return m > 1e-5f ? *this / m : zero;
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  Vector3 d = target - current;
  float sq = d.sqrMagnitude();
  if (sq == 0 || (maxDistanceDelta >= 0 && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
  return current + d / std::sqrt(sq) * maxDistanceDelta;
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  float sq = v.sqrMagnitude();
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
  float sq = Dot(onNormal, onNormal);
  if (sq < Math::Epsilon) return zero;
  return onNormal * (Dot(v, onNormal) / sq);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
  float sq = Dot(planeNormal, planeNormal);
  // With no usable normal there is no plane, so v comes back whole, where Project returns zero.
  if (sq < Math::Epsilon) return v;
  return v - planeNormal * (Dot(v, planeNormal) / sq);
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0;
  return std::acos(Math::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Math::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  float a = Angle(from, to);
  return Dot(axis, Cross(from, to)) >= 0 ? a : -a;
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
  t = Math::Clamp01(t);
  float ma = a.magnitude(), mb = b.magnitude();
  if (ma < 1e-6f || mb < 1e-6f) return Lerp(a, b, t);
  Vector3 na = a / ma, nb = b / mb;
  float d = Math::Clamp(Dot(na, nb), -1.0f, 1.0f);
  float theta = std::acos(d) * t;
  // The part of nb at right angles to na; with na it spans the plane of rotation. From (1, 0, 0)
  // to (0, 3, 0) at t 0.5, theta is 45 degrees, m is 2 and the result is about (1.41, 1.41, 0).
  Vector3 rel = nb - na * d;
  if (rel.sqrMagnitude() < 1e-12f) return Lerp(a, b, t);
  rel = rel.normalized();
  float m = Math::LerpUnclamped(ma, mb, t);
  return (na * std::cos(theta) + rel * std::sin(theta)) * m;
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta) {
  float mc = current.magnitude(), mt = target.magnitude();
  if (mc < 1e-6f || mt < 1e-6f) return MoveTowards(current, target, maxMagnitudeDelta);
  Vector3 nc = current / mc, nt = target / mt;
  float d = Math::Clamp(Dot(nc, nt), -1.0f, 1.0f);
  float angle = std::acos(d);
  // Length moves by its own limit, independently of the turn.
  float m = Math::MoveTowards(mc, mt, maxMagnitudeDelta);
  if (angle <= maxRadiansDelta || angle < 1e-6f) return nt * m;
  Vector3 rel = (nt - nc * d);
  if (rel.sqrMagnitude() < 1e-12f) {
    // Opposite directions define no turning plane, so a perpendicular is made from an axis that is
    // not nearly parallel to nc.
    rel = Cross(nc, std::fabs(nc.x) < 0.9f ? right : up).normalized();
  } else {
    rel = rel.normalized();
  }
  return (nc * std::cos(maxRadiansDelta) + rel * std::sin(maxRadiansDelta)) * m;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
  smoothTime = Math::Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // Approximates exp(-x) with a polynomial, so large time steps still decay rather than overshoot
  // wildly.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector3 change = current - target;
  Vector3 originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  // Caps the distance considered: maxSpeed 10 with smoothTime 0.5 treats the target as at most 5
  // units away.
  change = ClampMagnitude(change, maxChange);
  target = current - change;
  Vector3 temp = (currentVelocity + change * omega) * deltaTime;
  currentVelocity = (currentVelocity - temp * omega) * e;
  Vector3 output = target + (change + temp) * e;
  // A positive dot product means the output has passed the real target, so it is pinned there and
  // the velocity drops to zero.
  if (Dot(originalTo - current, output - originalTo) > 0) {
    output = originalTo;
    currentVelocity = (output - originalTo) / deltaTime;
  }
  return output;
}

}  // namespace rt
