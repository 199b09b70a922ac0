#include "runtime/math/matrix4x4.h"

#include <cmath>
#include <cstring>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

namespace rt {

const Matrix4x4 Matrix4x4::identity{};

Matrix4x4 Matrix4x4::zero() {
  Matrix4x4 m;
  for (auto& col : m.c)
    for (float& v : col) v = 0;
  return m;
}

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
  Matrix4x4 m;
  m.c[3][0] = t.x;
  m.c[3][1] = t.y;
  m.c[3][2] = t.z;
  return m;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
  Matrix4x4 m;
  m.c[0][0] = s.x;
  m.c[1][1] = s.y;
  m.c[2][2] = s.z;
  return m;
}

namespace {
typedef float Lanes __attribute__((vector_size(16)));

// The three rotated axes of Rotate in four-float lanes: lane i of column k is row i of q * axis k,
// summed as the scalar rotation sums it ((a vx + b vy) + c vz, with the axis's ones and zeros), so
// every value has the scalar's bits.
void RotatedAxes(Quaternion q, Lanes col[3]) {
  const float x2 = q.x * 2, y2 = q.y * 2, z2 = q.z * 2;
  const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2, xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  const Lanes a{1 - (yy + zz), xy + wz, xz - wy, 0};
  const Lanes b{xy - wz, 1 - (xx + zz), yz + wx, 0};
  const Lanes c{xz + wy, yz - wx, 1 - (xx + yy), 0};
  col[0] = a * 1.f + b * 0.f + c * 0.f;
  col[1] = a * 0.f + b * 1.f + c * 0.f;
  col[2] = a * 0.f + b * 0.f + c * 1.f;
}

void Store(float (&dst)[4], Lanes v, float w) {
  std::memcpy(dst, &v, sizeof dst);
  dst[3] = w;
}
}  // namespace

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion r, Vector3 s) {
  Lanes col[3];
  RotatedAxes(r, col);
  Matrix4x4 m;
  Store(m.c[0], col[0] * s.x, 0);
  Store(m.c[1], col[1] * s.y, 0);
  Store(m.c[2], col[2] * s.z, 0);
  m.c[3][0] = t.x;
  m.c[3][1] = t.y;
  m.c[3][2] = t.z;
  return m;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
  Lanes col[3];
  RotatedAxes(q, col);
  Matrix4x4 m;
  Store(m.c[0], col[0], 0);
  Store(m.c[1], col[1], 0);
  Store(m.c[2], col[2], 0);
  return m;
}

Matrix4x4 Matrix4x4::Ortho(float l, float r, float b, float t, float n, float f) {
  Matrix4x4 m;
  m(0, 0) = 2 / (r - l);
  m(1, 1) = 2 / (t - b);
  m(2, 2) = -2 / (f - n);
  m(0, 3) = -(r + l) / (r - l);
  m(1, 3) = -(t + b) / (t - b);
  m(2, 3) = -(f + n) / (f - n);
  return m;
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float n, float f) {
  Matrix4x4 m = zero();
  float cot = 1.0f / std::tan(fov * Math::Deg2Rad * 0.5f);
  m(0, 0) = cot / aspect;
  m(1, 1) = cot;
  m(2, 2) = -(f + n) / (f - n);
  m(2, 3) = -2 * f * n / (f - n);
  m(3, 2) = -1;
  return m;
}

Matrix4x4 Matrix4x4::inverse() const {
  glm::mat4 g;
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) g[col][row] = c[col][row];
  glm::mat4 inv = glm::inverse(g);
  Matrix4x4 m;
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) m.c[col][row] = inv[col][row];
  return m;
}

Matrix4x4 Matrix4x4::transpose() const {
  Matrix4x4 m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.c[i][j] = c[j][i];
  return m;
}

Quaternion Matrix4x4::rotation() const {
  Vector3 f{c[2][0], c[2][1], c[2][2]}, u{c[1][0], c[1][1], c[1][2]};
  return Quaternion::LookRotation(f, u);
}

Vector3 Matrix4x4::lossyScale() const {
  return {Vector3(c[0][0], c[0][1], c[0][2]).magnitude(), Vector3(c[1][0], c[1][1], c[1][2]).magnitude(),
          Vector3(c[2][0], c[2][1], c[2][2]).magnitude()};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  Vector4 r = *this * Vector4(p.x, p.y, p.z, 1);
  float w = r.w != 0 ? 1.0f / r.w : 1.0f;
  return {r.x * w, r.y * w, r.z * w};
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
  // Lane-wise in the scalar order (((c0 x + c1 y) + c2 z) + c3): the same bits.
  Lanes col[4];
  std::memcpy(col, c, sizeof col);
  const Lanes r = col[0] * p.x + col[1] * p.y + col[2] * p.z + col[3];
  return {r[0], r[1], r[2]};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  return {c[0][0] * v.x + c[1][0] * v.y + c[2][0] * v.z, c[0][1] * v.x + c[1][1] * v.y + c[2][1] * v.z,
          c[0][2] * v.x + c[1][2] * v.y + c[2][2] * v.z};
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
  Vector4 r;
  for (int row = 0; row < 4; ++row) r[row] = c[0][row] * v.x + c[1][row] * v.y + c[2][row] * v.z + c[3][row] * v.w;
  return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  // Four lanes at once, each summed in the scalar order (0 + a0 b0 + a1 b1 + a2 b2 + a3 b3), so
  // the result is the same to the bit.
  Lanes col[4];
  std::memcpy(col, c, sizeof col);
  Matrix4x4 m;
  for (int j = 0; j < 4; ++j) {
    const float* b = o.c[j];
    Lanes s = Lanes{0, 0, 0, 0} + col[0] * b[0];
    s = s + col[1] * b[1];
    s = s + col[2] * b[2];
    s = s + col[3] * b[3];
    std::memcpy(m.c[j], &s, sizeof s);
  }
  return m;
}

// Column-wise approximate, like the engine's vector equality.
bool Matrix4x4::operator==(const Matrix4x4& o) const {
  for (int i = 0; i < 4; ++i)
    if (GetColumn(i) != o.GetColumn(i)) return false;
  return true;
}

}  // namespace rt
