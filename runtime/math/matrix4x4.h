/*
 * Stores a transform that multiplies column vectors from the left, so in a * b the right-hand
 * matrix acts first. The first three columns carry the rotated and scaled axes and the fourth the
 * translation. A default matrix is the identity.
 */
#pragma once
// 4x4 matrix, column-major storage; m[row][col] reads through operator().
#include "runtime/math/quaternion.h"

namespace rt {

struct Matrix4x4 {
  // Column-major: c[col][row].
  float c[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static const Matrix4x4 identity;
  static Matrix4x4 zero();

  float operator()(int row, int col) const { return c[col][row]; }
  // Swaps the indices for the column-major storage: m(0, 3) is c[3][0], the x translation.
  float& operator()(int row, int col) { return c[col][row]; }

  static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
  static Matrix4x4 Translate(Vector3 t);
  static Matrix4x4 Rotate(Quaternion r);
  static Matrix4x4 Scale(Vector3 s);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  // The view looks down -z: depth -zNear maps to -1 and -zFar to 1 after the divide.
  static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar);

  Matrix4x4 inverse() const;
  Matrix4x4 transpose() const;
  Vector4 GetColumn(int i) const { return {c[i][0], c[i][1], c[i][2], c[i][3]}; }
  Vector4 GetRow(int i) const { return {c[0][i], c[1][i], c[2][i], c[3][i]}; }
  void SetColumn(int i, Vector4 v) {
    c[i][0] = v.x;
    c[i][1] = v.y;
    c[i][2] = v.z;
    c[i][3] = v.w;
  }
  Vector3 GetPosition() const { return {c[3][0], c[3][1], c[3][2]}; }
  Quaternion rotation() const;
  // Column lengths, so mirrored axes lose their sign.
  Vector3 lossyScale() const;

  // Full projective transform (divides by w).
  Vector3 MultiplyPoint(Vector3 p) const;
  // Affine transform (ignores the projective row).
  Vector3 MultiplyPoint3x4(Vector3 p) const;
  Vector3 MultiplyVector(Vector3 v) const;
  Vector4 operator*(Vector4 v) const;
  Matrix4x4 operator*(const Matrix4x4& o) const;
  bool operator==(const Matrix4x4& o) const;
};

}  // namespace rt
