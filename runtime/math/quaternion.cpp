/*
 * Builds rotations from angles, axes and directions, converts them back, and interpolates between
 * them. Input without a usable direction or length falls back to identity instead of dividing by
 * zero. Since q and -q are the same rotation, the interpolation and angle code picks signs so that
 * the shorter way is taken.
 */
#include "runtime/math/quaternion.h"

#include <cmath>

namespace rt {
namespace {
// The axis must already have unit length. A quarter turn about y gives (0, 0.7071, 0, 0.7071),
// because a quaternion holds the half angle.
Quaternion AxisQ(float rad, float ax, float ay, float az) {
  float s = std::sin(rad * 0.5f), c = std::cos(rad * 0.5f);
  return {ax * s, ay * s, az * s, c};
}
float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // fmod keeps the sign, so -30 becomes 330. A tiny negative plus 360 can round to 360 itself,
  // which this turns into 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}
}  // namespace

Quaternion Quaternion::Euler(float ex, float ey, float ez) {
  // Applied z first, then x, then y: q = qy * qx * qz.
  Quaternion qx = AxisQ(ex * Math::Deg2Rad, 1, 0, 0);
  Quaternion qy = AxisQ(ey * Math::Deg2Rad, 0, 1, 0);
  Quaternion qz = AxisQ(ez * Math::Deg2Rad, 0, 0, 1);
  return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 n = axis.normalized();
  if (n.sqrMagnitude() == 0) return identity;
  return AxisQ(degrees * Math::Deg2Rad, n.x, n.y, n.z);
}

Quaternion Quaternion::Normalize(Quaternion q) {
  float m = std::sqrt(Dot(q, q));
  if (m < Math::Epsilon) return identity;
  return {q.x / m, q.y / m, q.z / m, q.w / m};
}

bool Quaternion::IsFinite() const {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

Vector3 Quaternion::eulerAngles() const {
  Quaternion q = Normalize(*this);
  // Rotation matrix entries of R = Ry * Rx * Rz.
  float m02 = 2 * (q.x * q.z + q.w * q.y);
  float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  float m12 = 2 * (q.y * q.z - q.w * q.x);
  float m10 = 2 * (q.x * q.y + q.w * q.z);
  float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  // m12 is -sin(x). Rounding can push it slightly past 1, where asin would return NaN.
  float sx = Math::Clamp(-m12, -1.0f, 1.0f);
  float ex, ey, ez;
  // Near a pitch of 90 degrees cos(x) vanishes, and it is a factor in both arguments of each atan2
  // below, leaving y and z undetermined.
  if (std::fabs(sx) < 0.9999995f) {
    ex = std::asin(sx);
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Gimbal lock: fold z into y.
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    ex = sx > 0 ? Math::PI / 2 : -Math::PI / 2;
    ey = std::atan2(-m20, m00);
    ez = 0;
  }
  return {Wrap360(ex * Math::Rad2Deg), Wrap360(ey * Math::Rad2Deg), Wrap360(ez * Math::Rad2Deg)};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
  Quaternion q = Normalize(*this);
  // Flipping the sign keeps the rotation and limits the angle to 0..180.
  if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
  degrees = 2.0f * std::acos(Math::Clamp(q.w, -1.0f, 1.0f)) * Math::Rad2Deg;
  float s = std::sqrt(1 - q.w * q.w);
  // s is the sine of the half angle. With almost no rotation the axis is arbitrary, so right
  // stands in.
  axis = s < 1e-6f ? Vector3::right : Vector3(q.x / s, q.y / s, q.z / s);
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.normalized();
  if (f.sqrMagnitude() == 0) return identity;
  // up need not be perpendicular to forward; the second cross product rebuilds it.
  Vector3 r = Vector3::Cross(up, f);
  if (r.sqrMagnitude() < 1e-12f) {
    // Up parallel to forward: pick any perpendicular right.
    return FromToRotation(Vector3::forward, f);
  }
  r = r.normalized();
  Vector3 u = Vector3::Cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // Each branch divides by four times a component chosen to be large, which avoids a near-zero s.
  // Looking along -z with up at +y gives a trace of -1 and takes the m11 branch: s = 4 and the
  // result is (0, 1, 0, 0).
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return Normalize(q);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.normalized(), b = to.normalized();
  if (a.sqrMagnitude() == 0 || b.sqrMagnitude() == 0) return identity;
  float d = Vector3::Dot(a, b);
  if (d > 0.999999f) return identity;
  // Opposite directions leave no usable cross product, so any perpendicular axis serves for the
  // half turn. up replaces right when a lies along right.
  if (d < -0.999999f) {
    Vector3 axis = Vector3::Cross(Vector3::right, a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up, a);
    axis = axis.normalized();
    return {axis.x, axis.y, axis.z, 0};
  }
  Vector3 c = Vector3::Cross(a, b);
  // Adding 1 to the cosine halves the angle without trigonometry: x to y gives (0, 0, 1, 1),
  // normalised to a quarter turn about z.
  return Normalize({c.x, c.y, c.z, 1 + d});
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float d = Dot(a, b);
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Close rotations make sin(theta) tiny, so the division below would lose accuracy.
  if (d > 0.9995f) return LerpUnclamped(a, b, t);
  float theta = std::acos(Math::Clamp(d, -1.0f, 1.0f));
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Math::Clamp01(t)); }

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
  if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) { return LerpUnclamped(a, b, Math::Clamp01(t)); }

float Quaternion::Angle(Quaternion a, Quaternion b) {
  float d = std::fabs(Dot(Normalize(a), Normalize(b)));
  // Differences under about 0.16 degrees count as zero, which also makes RotateTowards snap to its
  // goal.
  if (d > 0.999999f) return 0;
  return std::acos(Math::Min(d, 1.0f)) * 2.0f * Math::Rad2Deg;
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
  float angle = Angle(from, to);
  if (angle == 0) return to;
  // 90 degrees apart with a step of 30 gives t = 1/3. The cap at 1 prevents overshoot, while a
  // negative step turns away.
  return SlerpUnclamped(from, to, Math::Min(1.0f, maxDegreesDelta / angle));
}

}  // namespace rt
