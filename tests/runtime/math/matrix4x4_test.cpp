/*
 * Checks 4x4 transforms: storage layout, composition from translation, rotation and scale,
 * inverse, transpose, projection and equality. Matrices act on column vectors, so in a product the
 * right-hand factor applies first. Most tests compare with hand-worked points within a tolerance.
 * The lane test is stricter: it rebuilds the same results with plain scalar arithmetic and
 * compares them bit by bit over random and special inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>

#include "runtime/math/matrix4x4.h"
#include "tests/runtime/math/math_test_helpers.h"

namespace rt {
namespace {

using rt_test::Near;
using rt_test::SameRotation;

// The tolerance is absolute and applies to each element, so large entries get no more slack than
// small ones.
bool MatrixNear(const Matrix4x4& a, const Matrix4x4& b, float tol = 1e-4f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a(r, c) - b(r, c)) > tol) return false;
  return true;
}

TEST(Matrix4x4Layout, ColumnMajorWithTranslationInLastColumn) {
  Matrix4x4 m = Matrix4x4::Translate({1, 2, 3});
  EXPECT_EQ(m(0, 3), 1.0f);
  EXPECT_EQ(m(1, 3), 2.0f);
  EXPECT_EQ(m(2, 3), 3.0f);
  // The call operator takes row then column, while the array takes column then row, so m(0, 3) and
  // c[3][0] are the same element.
  EXPECT_EQ(m.c[3][0], 1.0f);  // storage is column first
  EXPECT_EQ(m.c[3][2], 3.0f);
  EXPECT_TRUE(m.GetColumn(3) == Vector4(1, 2, 3, 1));
  // The first row is the identity row with the x translation in its last place.
  EXPECT_TRUE(m.GetRow(0) == Vector4(1, 0, 0, 1));
  EXPECT_TRUE(Near(m.GetPosition(), {1, 2, 3}));
  Matrix4x4 s;
  s.SetColumn(1, {5, 6, 7, 8});
  EXPECT_EQ(s(2, 1), 7.0f);
  EXPECT_EQ(s(3, 1), 8.0f);
}

TEST(Matrix4x4Identity, LeavesEverythingAlone) {
  const Vector3 p{1.5f, -2, 9};
  EXPECT_TRUE(Near(Matrix4x4::identity.MultiplyPoint(p), p));
  EXPECT_TRUE(Near(Matrix4x4::identity.MultiplyVector(p), p));
  // A default-constructed matrix is the identity, which the scalar reference below relies on for
  // its bottom row.
  EXPECT_TRUE(Matrix4x4() == Matrix4x4::identity);
  EXPECT_FALSE(Matrix4x4::zero() == Matrix4x4::identity);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Matrix4x4::identity(r, c), r == c ? 1.0f : 0.0f);
}

TEST(Matrix4x4TRS, ScalesThenRotatesThenTranslates) {
  struct Case {
    Vector3 t;
    Quaternion r;
    Vector3 s;
    Vector3 in, point, vector;
  };
  // In the first row (1, 0, 0) scales to (2, 0, 0), a 90 degree turn about y takes it to (0, 0,
  // -2), and the translation gives (1, 2, 1). The vector result leaves the translation out. In the
  // second row, turning before scaling would give (0, 1, 0), since the y scale is 1.
  const Case cases[] = {
      {{1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2}, {1, 0, 0}, {1, 2, 1}, {0, 0, -2}},
      // Non-uniform scale is applied before the turn.
      {{0, 0, 0}, Quaternion::Euler(0, 0, 90), {2, 1, 1}, {1, 0, 0}, {0, 2, 0}, {0, 2, 0}},
      {{-5, 0, 0}, Quaternion::identity, {1, 3, 1}, {1, 1, 1}, {-4, 3, 1}, {1, 3, 1}},
      {{0, 10, 0}, Quaternion::Euler(90, 0, 0), {1, 1, 1}, {0, 0, 1}, {0, 9, 0}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    Matrix4x4 m = Matrix4x4::TRS(c.t, c.r, c.s);
    EXPECT_TRUE(Near(m.MultiplyPoint3x4(c.in), c.point));
    EXPECT_TRUE(Near(m.MultiplyPoint(c.in), c.point));
    EXPECT_TRUE(Near(m.MultiplyVector(c.in), c.vector));
    // A w of 1 brings in the translation, and the affine bottom row hands it through unchanged.
    Vector4 h = m * Vector4(c.in, 1);
    EXPECT_TRUE(Near(Vector3(h), c.point));
    EXPECT_NEAR(h.w, 1, 1e-6f);
    // TRS is the product of its parts.
    Matrix4x4 parts = Matrix4x4::Translate(c.t) * Matrix4x4::Rotate(c.r) * Matrix4x4::Scale(c.s);
    EXPECT_TRUE(MatrixNear(m, parts));
  }
}

TEST(Matrix4x4TRS, DecomposesBackToRotationAndScale) {
  Quaternion r = Quaternion::Euler(20, 130, -40);
  Matrix4x4 m = Matrix4x4::TRS({3, -1, 2}, r, {2, 0.5f, 3});
  // Compared as rotations because q and -q produce the same matrix, so the sign of r cannot be
  // recovered.
  EXPECT_TRUE(SameRotation(m.rotation(), r, 1e-4f));
  EXPECT_TRUE(Near(m.lossyScale(), {2, 0.5f, 3}));
  EXPECT_TRUE(Near(m.GetPosition(), {3, -1, 2}));
}

TEST(Matrix4x4Inverse, UndoesTransform) {
  // The perspective matrix has a bottom row other than (0, 0, 0, 1), so an inverse that handles
  // just affine transforms would fail on it.
  const Matrix4x4 ms[] = {Matrix4x4::TRS({3, -1, 2}, Quaternion::Euler(20, 130, -40), {2, 0.5f, 3}),
                          Matrix4x4::Translate({-7, 0, 1}), Matrix4x4::Scale({4, 4, 0.25f}),
                          Matrix4x4::Perspective(60, 1.5f, 0.3f, 100)};
  // With z = -4 the point lies between the near and far planes, 0.3 and 100, so the perspective
  // divide has a nonzero w.
  const Vector3 p{0.5f, -1.5f, -4};
  for (const Matrix4x4& m : ms) {
    Matrix4x4 inv = m.inverse();
    EXPECT_TRUE(MatrixNear(m * inv, Matrix4x4::identity));
    EXPECT_TRUE(MatrixNear(inv * m, Matrix4x4::identity));
    EXPECT_TRUE(m * inv == Matrix4x4::identity);
    EXPECT_TRUE(Near(inv.MultiplyPoint(m.MultiplyPoint(p)), p, 1e-3f));
  }
}

TEST(Matrix4x4Transpose, SwapsRowsAndColumns) {
  Matrix4x4 m;
  // Each element gets its own value from 0 to 15, so a misplaced one shows: (1, 2) holds 6, which
  // must move to (2, 1).
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m(r, c) = static_cast<float>(r * 4 + c);
  Matrix4x4 t = m.transpose();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t(r, c), m(c, r));
  EXPECT_TRUE(t.transpose() == m);
  // A pure rotation is orthonormal: its transpose is its inverse.
  Matrix4x4 rot = Matrix4x4::Rotate(Quaternion::Euler(10, 70, 200));
  EXPECT_TRUE(MatrixNear(rot.transpose(), rot.inverse()));
}

TEST(Matrix4x4Multiply, ProductMatchesSequentialApplication) {
  Matrix4x4 a = Matrix4x4::TRS({1, 0, 0}, Quaternion::Euler(0, 90, 0), {1, 2, 1});
  Matrix4x4 b = Matrix4x4::TRS({0, 0, 5}, Quaternion::Euler(45, 0, 0), {3, 1, 1});
  const Vector3 p{1, 2, 3};
  // a * b applies b first and then a. The matrices must not commute, or a swapped order would
  // pass, and the last check confirms that.
  EXPECT_TRUE(Near((a * b).MultiplyPoint3x4(p), a.MultiplyPoint3x4(b.MultiplyPoint3x4(p)), 1e-3f));
  EXPECT_TRUE(Near((b * a).MultiplyPoint3x4(p), b.MultiplyPoint3x4(a.MultiplyPoint3x4(p)), 1e-3f));
  EXPECT_FALSE(MatrixNear(a * b, b * a));
}

// The rotation matrix, TRS and the affine point product as plain scalar sums: what the lane-wise
// forms must reproduce bit for bit (transform chains and everything built on them depend on it).
Matrix4x4 ScalarTRS(Vector3 t, Quaternion r, Vector3 s) {
  // Starts as the identity, and the code below fills the upper three rows, so the bottom row stays
  // (0, 0, 0, 1).
  Matrix4x4 m;
  // The columns of a rotation matrix are the rotated unit axes, and scaling column k by the k-th
  // scale puts scale before rotation.
  const Vector3 axes[3] = {r * Vector3::right, r * Vector3::up, r * Vector3::forward};
  const float scale[3] = {s.x, s.y, s.z};
  for (int k = 0; k < 3; ++k) {
    m.c[k][0] = axes[k].x * scale[k];
    m.c[k][1] = axes[k].y * scale[k];
    m.c[k][2] = axes[k].z * scale[k];
  }
  m.c[3][0] = t.x;
  m.c[3][1] = t.y;
  m.c[3][2] = t.z;
  return m;
}
Vector3 ScalarPoint(const Matrix4x4& m, Vector3 p) {
  // The order of the additions matters: float addition is not associative, so adding the
  // translation first could change the last bit.
  return {m.c[0][0] * p.x + m.c[1][0] * p.y + m.c[2][0] * p.z + m.c[3][0],
          m.c[0][1] * p.x + m.c[1][1] * p.y + m.c[2][1] * p.z + m.c[3][1],
          m.c[0][2] * p.x + m.c[1][2] * p.y + m.c[2][2] * p.z + m.c[3][2]};
}

// Same bits, or NaN on both sides (a NaN's sign and payload follow the compiler's operand order,
// which neither form fixes).
bool SameBits(const float* a, const float* b, int n) {
  // memcmp tells 0 from -0, which == would treat as equal.
  for (int i = 0; i < n; ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0 && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
  return true;
}

TEST(Matrix4x4Lanes, RotateTrsAndPointProductKeepTheScalarBits) {
  // A fixed seed repeats the same inputs on each run with a given standard library, so the index
  // printed on failure leads back to the failing case.
  std::mt19937 gen(20261227);
  std::uniform_real_distribution<float> unit(-1.f, 1.f), wide(-1e4f, 1e4f);
  // Signed zeros, tiny and huge values, infinities and NaN go through the same operations.
  const float special[] = {0.f, -0.f, 1.f, -1.f, 1e-30f, -3e38f, INFINITY, -INFINITY, NAN};
  // A special value is returned when the index is a multiple of 7. Callers add different offsets
  // so that specials reach different components in different rounds: at i = 4, i + 3 makes sc.x
  // special.
  auto pick = [&](int i, bool big) {
    if (i % 7 == 0) return special[gen() % std::size(special)];
    return big ? wide(gen) : unit(gen);
  };
  for (int i = 0; i < 4000; ++i) {
    // Two rounds in three use a normalised quaternion; the third keeps raw components, with w
    // possibly in the thousands. Braced lists evaluate left to right, so the order of the random
    // draws is fixed.
    const Quaternion q = i % 3 ? Quaternion::Normalize({pick(i, false), unit(gen), unit(gen), unit(gen)})
                               : Quaternion{pick(i, false), pick(i + 1, false), unit(gen), pick(i, true)};
    const Vector3 t{pick(i, true), wide(gen), pick(i + 2, true)};
    const Vector3 sc{pick(i + 3, false), unit(gen) * 4, pick(i, false)};
    const Vector3 p{pick(i + 5, true), unit(gen), pick(i, true)};
    const Matrix4x4 trs = Matrix4x4::TRS(t, q, sc), want = ScalarTRS(t, q, sc);
    // Reads the matrix as 16 consecutive floats, so the columns must be stored without gaps.
    ASSERT_TRUE(SameBits(&trs.c[0][0], &want.c[0][0], 16)) << i;
    const Matrix4x4 rot = Matrix4x4::Rotate(q), wantRot = ScalarTRS(Vector3::zero, q, Vector3::one);
    ASSERT_TRUE(SameBits(&rot.c[0][0], &wantRot.c[0][0], 16)) << i;
    // Both sides use the same matrix, so a mismatch here comes from the point product alone.
    const Vector3 got = trs.MultiplyPoint3x4(p), ref = ScalarPoint(trs, p);
    ASSERT_TRUE(SameBits(&got.x, &ref.x, 3)) << i;
  }
}

TEST(Matrix4x4Projection, MultiplyPointDividesByW) {
  // Camera looks down -z; near plane maps to -1 and far to +1.
  Matrix4x4 p = Matrix4x4::Perspective(90, 1, 1, 10);
  EXPECT_TRUE(Near(p.MultiplyPoint({0, 0, -1}), {0, 0, -1}));
  EXPECT_TRUE(Near(p.MultiplyPoint({0, 0, -10}), {0, 0, 1}));
  EXPECT_TRUE(Near(p.MultiplyPoint({1, 0, -1}), {1, 0, -1}));
  // Depth does not map linearly, so the expected z is taken from the point on the axis at the same
  // depth.
  EXPECT_TRUE(Near(p.MultiplyPoint({4, -4, -4}), {1, -1, p.MultiplyPoint({0, 0, -4}).z}));
  // The affine variant ignores the projective row, so it does not divide.
  Vector3 affine = p.MultiplyPoint3x4({2, 0, -2});
  // x stays 2 here, while the full product divides by w = 2 and gives 1.
  EXPECT_NEAR(affine.x, 2, 1e-5f);
  EXPECT_TRUE(Near(p.MultiplyPoint({2, 0, -2}), {1, 0, p.MultiplyPoint({0, 0, -2}).z}));

  // The arguments are left, right, bottom, top, near and far. The two points are opposite corners
  // of that box and must map to the ends of the -1 to 1 range.
  Matrix4x4 o = Matrix4x4::Ortho(-2, 2, -1, 1, 0.5f, 10.5f);
  EXPECT_TRUE(Near(o.MultiplyPoint({2, 1, -0.5f}), {1, 1, -1}));
  EXPECT_TRUE(Near(o.MultiplyPoint({-2, -1, -10.5f}), {-1, -1, 1}));
}

TEST(Matrix4x4Equality, ToleratesRoundingNoise) {
  Matrix4x4 a = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {1, 1, 1});
  Matrix4x4 b = a;
  // A rotation entry is at most 1 in size, where adding 1e-7 still changes the stored float, so
  // equality must tolerate a real difference.
  b(1, 2) += 1e-7f;
  EXPECT_TRUE(a == b);
  b(1, 2) += 0.01f;
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace rt
