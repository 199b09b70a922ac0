#include "runtime/physics/joint_rows.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <emmintrin.h>

#include <cstddef>
#include <typeinfo>
#include <utility>

#include "runtime/physics/row_solver.h"

namespace rt::physics_detail::joint_rows {

namespace {

using Spring2 = btGeneric6DofSpring2Constraint;

// The constraint's protected state, reached through member pointers formed in a derived class.
struct Access : Spring2 {
  static btTransform& FrameA(Spring2& c) { return c.*(&Access::m_frameInA); }
  static btTransform& FrameB(Spring2& c) { return c.*(&Access::m_frameInB); }
  static btTransform& TransformA(Spring2& c) { return c.*(&Access::m_calculatedTransformA); }
  static btTransform& TransformB(Spring2& c) { return c.*(&Access::m_calculatedTransformB); }
  static btVector3& AngleDiff(Spring2& c) { return c.*(&Access::m_calculatedAxisAngleDiff); }
  static btVector3* Axes(Spring2& c) { return c.*(&Access::m_calculatedAxis); }
  static btVector3& LinearDiff(Spring2& c) { return c.*(&Access::m_calculatedLinearDiff); }
  static btScalar& FactA(Spring2& c) { return c.*(&Access::m_factA); }
  static btScalar& FactB(Spring2& c) { return c.*(&Access::m_factB); }
  static bool& HasStaticBody(Spring2& c) { return c.*(&Access::m_hasStaticBody); }
  static int Flags(const Spring2& c) { return c.*(&Access::m_flags); }
  static btScalar MotorFactor(Spring2& c, btScalar pos, btScalar lo, btScalar hi, btScalar vel, btScalar timeFact) {
    return (c.*(&Access::getMotorFactor))(pos, lo, hi, vel, timeFact);
  }
};

// A limit's state for a coordinate: free (lower above upper), fixed, or a range.
template <class Store>
inline void TestLimit(btScalar lo, btScalar hi, btScalar value, Store&& store) {
  if (lo > hi)
    store(0, btScalar(0.f), nullptr);
  else if (lo == hi)
    store(3, value - lo, nullptr);
  else {
    const btScalar errorHi = value - hi;
    store(4, value - lo, &errorHi);
  }
}

inline void TestLimit(btRotationalLimitMotor2& m, btScalar value) {
  TestLimit(m.m_loLimit, m.m_hiLimit, value, [&](int limit, btScalar error, const btScalar* errorHi) {
    m.m_currentLimitError = error;
    if (errorHi) m.m_currentLimitErrorHi = *errorHi;
    m.m_currentLimit = limit;
  });
}

inline void TestLimit(btTranslationalLimitMotor2& m, int i, btScalar value) {
  TestLimit(m.m_lowerLimit[i], m.m_upperLimit[i], value, [&](int limit, btScalar error, const btScalar* errorHi) {
    m.m_currentLimitError[i] = error;
    if (errorHi) m.m_currentLimitErrorHi[i] = *errorHi;
    m.m_currentLimit[i] = limit;
  });
}

// Bullet's scalar matrix and transform products (its Linux build has no vector paths) in lanes:
// each lane forms the same products and sums them in the same order, so the bits are the same.
struct Basis {
  __m128 r[3];  // rows (or columns, where said); the fourth lane is not kept
};
struct Frame {
  Basis basis;
  __m128 origin;
  void StoreTo(btTransform& t) const;
};

inline __m128 Splat(__m128 v, int lane) {
  switch (lane) {
    case 0:
      return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1:
      return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    default:
      return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
  }
}

// (m[0] * x + m[1] * y) + m[2] * z, lane by lane.
inline __m128 Combine(const Basis& m, __m128 x, __m128 y, __m128 z) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.r[0], x), _mm_mul_ps(m.r[1], y)), _mm_mul_ps(m.r[2], z));
}
// A matrix (as its columns) times a vector: each row's dot summed x, y, then z.
inline __m128 Combine(const Basis& columns, __m128 v) {
  return Combine(columns, Splat(v, 0), Splat(v, 1), Splat(v, 2));
}

inline Basis Load(const btMatrix3x3& m) {
  return {{_mm_loadu_ps(m[0].m_floats), _mm_loadu_ps(m[1].m_floats), _mm_loadu_ps(m[2].m_floats)}};
}
inline Basis Transposed(const Basis& m) {
  __m128 x = m.r[0], y = m.r[1], z = m.r[2], w = _mm_setzero_ps();
  _MM_TRANSPOSE4_PS(x, y, z, w);
  return {{x, y, z}};
}

// Bullet's vectors keep a zero fourth lane.
inline void StoreVector(btVector3& to, __m128 v) {
  _mm_storeu_ps(to.m_floats, _mm_and_ps(v, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))));
}

void Frame::StoreTo(btTransform& t) const {
  for (int i = 0; i < 3; ++i) StoreVector(t.getBasis()[i], basis.r[i]);
  StoreVector(t.getOrigin(), origin);
}

// a * b: the bases' product, and b's origin through a.
inline Frame Times(const btTransform& a, const btTransform& b) {
  const Basis left = Load(a.getBasis()), right = Load(b.getBasis());
  Frame out;
  for (int i = 0; i < 3; ++i)
    out.basis.r[i] = Combine(right, Splat(left.r[i], 0), Splat(left.r[i], 1), Splat(left.r[i], 2));
  // Each component is the origin dotted with a row of a's basis: through its columns here.
  out.origin =
      _mm_add_ps(Combine(Transposed(left), _mm_loadu_ps(b.getOrigin().m_floats)), _mm_loadu_ps(a.getOrigin().m_floats));
  return out;
}

// a.cross(b) for whole vectors, as btVector3::cross orders its products.
inline __m128 CrossLanes(__m128 a, __m128 b) {
  const __m128 a1 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)), b2 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
  const __m128 a2 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2)), b1 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
  return _mm_sub_ps(_mm_mul_ps(a1, b2), _mm_mul_ps(a2, b1));
}

// The inverse of a basis (given by its rows) as its columns: btMatrix3x3::inverse's cofactors,
// determinant and scaling. Column k of the inverse is the cross product of the other two rows.
inline Basis InverseColumns(const Basis& m) {
  const __m128 co = CrossLanes(m.r[1], m.r[2]);
  alignas(16) float r0[4], c[4];
  _mm_store_ps(r0, m.r[0]);
  _mm_store_ps(c, co);
  const btScalar det = r0[0] * c[0] + r0[1] * c[1] + r0[2] * c[2];
  const __m128 s = _mm_set1_ps(btScalar(1.0) / det);
  return {{_mm_mul_ps(co, s), _mm_mul_ps(CrossLanes(m.r[2], m.r[0]), s), _mm_mul_ps(CrossLanes(m.r[0], m.r[1]), s)}};
}

inline btScalar Elem(const float (&m)[3][4], int index) { return m[index % 3][index / 3]; }

// Euler angles of the frames' relative rotation (its rows), as the constraint reads them.
inline void EulerXYZ(const float (&m)[3][4], btVector3& xyz) {
  const btScalar fi = Elem(m, 2);
  if (fi < btScalar(1.0f)) {
    if (fi > btScalar(-1.0f)) {
      xyz[0] = btAtan2(-Elem(m, 5), Elem(m, 8));
      xyz[1] = btAsin(Elem(m, 2));
      xyz[2] = btAtan2(-Elem(m, 1), Elem(m, 0));
    } else {
      xyz[0] = -btAtan2(Elem(m, 3), Elem(m, 4));
      xyz[1] = -SIMD_HALF_PI;
      xyz[2] = btScalar(0.0);
    }
  } else {
    xyz[0] = btAtan2(Elem(m, 3), Elem(m, 4));
    xyz[1] = SIMD_HALF_PI;
    xyz[2] = 0.0;
  }
}

// Zeroes what follows a row's six vectors (each row's axis writes those: Count leaves every limit
// state 0, 3 or 4, so each counted row is one of an axis' rows) in vector stores,
// written out: as a loop the compiler makes it a string store, which costs more than the rest of
// the row here.
template <size_t... I>
inline void ClearChunks(float* p, std::index_sequence<I...>) {
  const __m128 zero = _mm_setzero_ps();
  (_mm_storeu_ps(p + 4 * I, zero), ...);
}
inline void ClearScalars(btSolverConstraint& r) {
  static_assert(offsetof(btSolverConstraint, m_appliedPushImpulse) == 6 * sizeof(btVector3));
  static_assert(sizeof(btSolverConstraint) % 16 == 0);
  ClearChunks(reinterpret_cast<float*>(&r.m_appliedPushImpulse),
              std::make_index_sequence<(sizeof(btSolverConstraint) - 6 * sizeof(btVector3)) / 16>());
}

int RowsOf(int limit, bool motor, bool spring) {
  return (limit == 4 ? 2 : limit != 0 ? 1 : 0) + (motor ? 1 : 0) + (spring ? 1 : 0);
}

// One coordinate's limit, motor and spring, as the constraint's rows for it read them.
struct Motor {
  btScalar bounce, stopErp, stopCfm, motorErp, motorCfm;
  bool enableMotor;
  btScalar targetVelocity, maxMotorForce;
  bool enableSpring;
  btScalar stiffness;
  bool stiffnessLimited;
  btScalar damping;
  bool dampingLimited;
  btScalar equilibrium, limitError, limitErrorHi, position, lo, hi;
  int limit;
};

// Everything the rows of one joint read.
struct JointState {
  Spring2& c;
  const btRigidBody& rbA;
  const btRigidBody& rbB;
  const btTransform& transA;
  const btTransform& transB;
  const btVector3& linVelA;
  const btVector3& linVelB;
  const btVector3& angVelA;
  const btVector3& angVelB;
  const btTransform& frameA;  // the calculated frames
  const btTransform& frameB;
  const btMatrix3x3& inertiaA;  // world inverse inertia
  const btMatrix3x3& inertiaB;
  btScalar invMassA, invMassB;
  btScalar fps;
  bool hasStaticBody;
  btScalar factA, factB;
  bool infiniteError;
  // Spring terms that depend on the joint alone: masses, anchor distances, the step.
  btScalar massA, massB, rrA, rrB, dt;
  // The velocities the rows' right-hand sides hold back: the bodies' own with their solver
  // bodies' external impulses.
  btVector3 solverLinA, solverAngA, solverLinB, solverAngB;
  btScalar damping;
};

// What every row along one axis shares: its Jacobian (angular rows turn both bodies; linear ones
// move them and turn each about its anchor, scaled by the mass shares when one body is static
// and turning is not allowed), the inertia products and the diagonal.
struct AxisPart {
  btVector3 normal1, cross1, normal2, cross2;
  btVector3 inertiaCrossA;  // inverse inertia of A times cross1
  btVector3 angularA, angularB;
  btScalar jacDiagABInv;
  btScalar velocityImpulse;  // the velocity part of the rows' right-hand sides
};

// The shared parts of three axes at once, a lane per axis: Bullet's operations for one axis, in
// its order, in each lane. rotAllowed: per axis (linear axes only).
struct Lanes {
  __m128 x, y, z;  // one component of each axis' vector
};

inline Lanes Negated(const Lanes& v) {
  const __m128 sign = _mm_set1_ps(-0.f);
  return {_mm_xor_ps(v.x, sign), _mm_xor_ps(v.y, sign), _mm_xor_ps(v.z, sign)};
}

// m * v for each lane's v: rows dotted (x, y, then z) as btMatrix3x3 * btVector3 does.
inline Lanes Times(const btMatrix3x3& m, const Lanes& v) {
  auto row = [&](int k) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[k][0]), v.x), _mm_mul_ps(_mm_set1_ps(m[k][1]), v.y)),
                      _mm_mul_ps(_mm_set1_ps(m[k][2]), v.z));
  };
  return {row(0), row(1), row(2)};
}

inline __m128 Dot(const Lanes& a, const Lanes& b) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}

// r.cross(v) for a fixed r and each lane's v.
inline Lanes Cross(const btVector3& r, const Lanes& v) {
  const __m128 rx = _mm_set1_ps(r[0]), ry = _mm_set1_ps(r[1]), rz = _mm_set1_ps(r[2]);
  return {_mm_sub_ps(_mm_mul_ps(ry, v.z), _mm_mul_ps(rz, v.y)), _mm_sub_ps(_mm_mul_ps(rz, v.x), _mm_mul_ps(rx, v.z)),
          _mm_sub_ps(_mm_mul_ps(rx, v.y), _mm_mul_ps(ry, v.x))};
}

// Back to one vector per axis (the fourth component zero).
inline void Store(const Lanes& v, btVector3 AxisPart::*field, AxisPart (&out)[3]) {
  __m128 x = v.x, y = v.y, z = v.z, w = _mm_setzero_ps();
  _MM_TRANSPOSE4_PS(x, y, z, w);
  _mm_storeu_ps((out[0].*field).m_floats, x);
  _mm_storeu_ps((out[1].*field).m_floats, y);
  _mm_storeu_ps((out[2].*field).m_floats, z);
}

template <bool kRotational>
inline void Axes(const JointState& s, const btVector3 (&ax)[3], const int (&rotAllowed)[3], AxisPart (&out)[3]) {
  // The axes' components in lanes (lane 3 zero).
  __m128 x = _mm_loadu_ps(ax[0].m_floats), y = _mm_loadu_ps(ax[1].m_floats), z = _mm_loadu_ps(ax[2].m_floats);
  __m128 w = _mm_setzero_ps();
  _MM_TRANSPOSE4_PS(x, y, z, w);
  const __m128 keep = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const Lanes along{_mm_and_ps(x, keep), _mm_and_ps(y, keep), _mm_and_ps(z, keep)};
  const Lanes against = Negated(along);
  const Lanes zero{_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
  Lanes normal1, normal2, cross1, cross2;
  if (kRotational) {
    normal1 = zero;
    normal2 = zero;
    cross1 = along;
    cross2 = against;
  } else {
    normal1 = along;
    normal2 = against;
    const btVector3 relB = s.frameB.getOrigin() - s.transB.getOrigin();
    const btVector3 relA = s.frameA.getOrigin() - s.transA.getOrigin();
    Lanes tmpA = Cross(relA, along);
    Lanes tmpB = Cross(relB, along);
    if (s.hasStaticBody) {
      // Scaled by the mass shares where turning is not allowed.
      const __m128 scaled =
          _mm_castsi128_ps(_mm_set_epi32(0, rotAllowed[2] ? 0 : -1, rotAllowed[1] ? 0 : -1, rotAllowed[0] ? 0 : -1));
      auto scale = [&](Lanes& t, btScalar f) {
        const __m128 fv = _mm_set1_ps(f);
        for (__m128* c : {&t.x, &t.y, &t.z})
          *c = _mm_or_ps(_mm_and_ps(scaled, _mm_mul_ps(*c, fv)), _mm_andnot_ps(scaled, *c));
      };
      scale(tmpA, s.factA);
      scale(tmpB, s.factB);
    }
    cross1 = tmpA;
    cross2 = Negated(tmpB);
  }
  // The solver's part of the rows: inertia products and the inverse of J M^-1 J^T.
  const Lanes iMJaA = Times(s.inertiaA, cross1);
  const Lanes iMJaB = Times(s.inertiaB, cross2);
  const btVector3& fa = s.rbA.getAngularFactor();
  const btVector3& fb = s.rbB.getAngularFactor();
  const Lanes angularA{_mm_mul_ps(iMJaA.x, _mm_set1_ps(fa[0])), _mm_mul_ps(iMJaA.y, _mm_set1_ps(fa[1])),
                       _mm_mul_ps(iMJaA.z, _mm_set1_ps(fa[2]))};
  const Lanes angularB{_mm_mul_ps(iMJaB.x, _mm_set1_ps(fb[0])), _mm_mul_ps(iMJaB.y, _mm_set1_ps(fb[1])),
                       _mm_mul_ps(iMJaB.z, _mm_set1_ps(fb[2]))};
  const __m128 ima = _mm_set1_ps(s.invMassA), imb = _mm_set1_ps(s.invMassB);
  const Lanes iMJlA{_mm_mul_ps(normal1.x, ima), _mm_mul_ps(normal1.y, ima), _mm_mul_ps(normal1.z, ima)};
  const Lanes iMJlB{_mm_mul_ps(normal2.x, imb), _mm_mul_ps(normal2.y, imb), _mm_mul_ps(normal2.z, imb)};
  __m128 sum = Dot(iMJlA, normal1);
  sum = _mm_add_ps(sum, Dot(iMJaA, cross1));
  sum = _mm_add_ps(sum, Dot(iMJlB, normal2));
  sum = _mm_add_ps(sum, Dot(iMJaB, cross2));
  const __m128 fsum = _mm_andnot_ps(_mm_set1_ps(-0.f), sum);
  const __m128 invertible = _mm_cmpgt_ps(fsum, _mm_set1_ps(SIMD_EPSILON));
  const __m128 jac = _mm_and_ps(invertible, _mm_div_ps(_mm_set1_ps(1.f), sum));
  // The solver's finish of the right-hand sides: the velocity along the axis (the bodies' own with
  // their external impulses), damped, times the diagonal; the same for every row of the axis.
  auto dotted = [](const Lanes& axis, const btVector3& v) {
    return Dot(axis, {_mm_set1_ps(v[0]), _mm_set1_ps(v[1]), _mm_set1_ps(v[2])});
  };
  const __m128 vel1Dotn = _mm_add_ps(dotted(normal1, s.solverLinA), dotted(cross1, s.solverAngA));
  const __m128 vel2Dotn = _mm_add_ps(dotted(normal2, s.solverLinB), dotted(cross2, s.solverAngB));
  const __m128 relVel = _mm_add_ps(vel1Dotn, vel2Dotn);
  const __m128 restitution = _mm_setzero_ps();
  const __m128 velocityError = _mm_sub_ps(restitution, _mm_mul_ps(relVel, _mm_set1_ps(s.damping)));
  alignas(16) float jacs[4], velocityImpulses[4];
  _mm_store_ps(jacs, jac);
  _mm_store_ps(velocityImpulses, _mm_mul_ps(velocityError, jac));

  Store(normal1, &AxisPart::normal1, out);
  Store(normal2, &AxisPart::normal2, out);
  Store(cross1, &AxisPart::cross1, out);
  Store(cross2, &AxisPart::cross2, out);
  Store(iMJaA, &AxisPart::inertiaCrossA, out);
  Store(angularA, &AxisPart::angularA, out);
  Store(angularB, &AxisPart::angularB, out);
  for (int i = 0; i < 3; ++i) {
    out[i].jacDiagABInv = jacs[i];
    out[i].velocityImpulse = velocityImpulses[i];
  }
}

// The rows of one coordinate at `r`: their right-hand sides (the position part), limits and
// mixing; returns how many. The axis' shared part is written by the caller.
template <bool kRotational>
int MotorRows(const JointState& s, const Motor& m, btSolverConstraint* r, const btVector3& ax1, const AxisPart& axis) {
  constexpr btScalar kSign = kRotational ? -1 : 1;
  btSolverConstraint* const first = r;
  if (m.limit == 4) {
    const btScalar vel =
        kRotational ? s.angVelA.dot(ax1) - s.angVelB.dot(ax1) : s.linVelA.dot(ax1) - s.linVelB.dot(ax1);
    r->m_rhs = s.fps * m.stopErp * m.limitError * kSign;
    if (kRotational) {
      if (r->m_rhs - vel * m.stopErp > 0) {
        const btScalar bounceError = -m.bounce * vel;
        if (bounceError > r->m_rhs) r->m_rhs = bounceError;
      }
    } else {
      if (r->m_rhs - vel * m.stopErp < 0) {
        const btScalar bounceError = -m.bounce * vel;
        if (bounceError < r->m_rhs) r->m_rhs = bounceError;
      }
    }
    r->m_lowerLimit = kRotational ? 0 : -SIMD_INFINITY;
    r->m_upperLimit = kRotational ? SIMD_INFINITY : 0;
    r->m_cfm = m.stopCfm;
    ++r;

    r->m_rhs = s.fps * m.stopErp * m.limitErrorHi * kSign;
    if (kRotational) {
      if (r->m_rhs - vel * m.stopErp < 0) {
        const btScalar bounceError = -m.bounce * vel;
        if (bounceError < r->m_rhs) r->m_rhs = bounceError;
      }
    } else {
      if (r->m_rhs - vel * m.stopErp > 0) {
        const btScalar bounceError = -m.bounce * vel;
        if (bounceError > r->m_rhs) r->m_rhs = bounceError;
      }
    }
    r->m_lowerLimit = kRotational ? -SIMD_INFINITY : 0;
    r->m_upperLimit = kRotational ? 0 : SIMD_INFINITY;
    r->m_cfm = m.stopCfm;
    ++r;
  } else if (m.limit == 3) {
    r->m_rhs = s.fps * m.stopErp * m.limitError * kSign;
    r->m_lowerLimit = -SIMD_INFINITY;
    r->m_upperLimit = SIMD_INFINITY;
    r->m_cfm = m.stopCfm;
    ++r;
  }

  if (m.enableMotor) {
    const btScalar targetVelocity = kRotational ? m.targetVelocity : -m.targetVelocity;
    const btScalar factor = Access::MotorFactor(s.c, m.position, m.lo, m.hi, targetVelocity, s.fps * m.motorErp);
    r->m_rhs = factor * m.targetVelocity;
    r->m_lowerLimit = -m.maxMotorForce / s.fps;
    r->m_upperLimit = m.maxMotorForce / s.fps;
    r->m_cfm = m.motorCfm;
    ++r;
  }

  if (m.enableSpring) {
    const btScalar error = m.position - m.equilibrium;
    const btScalar dt = s.dt;
    btScalar kd = m.damping;
    btScalar ks = m.stiffness;
    btScalar vel;
    if (kRotational) {
      vel = s.angVelA.dot(ax1) - s.angVelB.dot(ax1);
    } else {
      const btVector3 tanVelA = s.angVelA.cross(s.frameA.getOrigin() - s.transA.getOrigin());
      const btVector3 tanVelB = s.angVelB.cross(s.frameB.getOrigin() - s.transB.getOrigin());
      vel = (s.linVelA + tanVelA).dot(ax1) - (s.linVelB + tanVelB).dot(ax1);
    }
    btScalar mA = s.massA;
    btScalar mB = s.massB;
    if (kRotational) {
      // (The inertia product along the axis is the row's own.)
      if (s.invMassA) mA = mA * s.rrA + 1 / axis.inertiaCrossA.length();
      if (s.invMassB) mB = mB * s.rrB + 1 / (s.inertiaB * ax1).length();
    }
    btScalar mass;
    if (s.invMassA == 0)
      mass = mB;
    else if (s.invMassB == 0)
      mass = mA;
    else
      mass = mA * mB / (mA + mB);
    const btScalar angularFreq = btSqrt(ks / mass);
    // A spring is not sampled faster than a quarter of its frequency, nor damped past its mass.
    if (m.stiffnessLimited && 0.25 < angularFreq * dt) ks = BT_ONE / dt / dt / btScalar(16.0) * mass;
    if (m.dampingLimited && kd * dt > mass) kd = mass / dt;
    const btScalar fs = ks * error * dt;
    const btScalar fd = -kd * (vel)*kSign * dt;
    const btScalar f = (fs + fd);
    // The spring's velocity target: its impulse over the mass, or unbounded in its direction when
    // the joint's flags ask so. (That flag shares its bit with the fifth axis' stop-CFM flag, so
    // every joint with a stop CFM set on that axis has it: kept, as the bits must be Bullet's.)
    r->m_rhs = s.infiniteError ? (f < 0 ? -SIMD_INFINITY : SIMD_INFINITY) * kSign : vel + f / mass * kSign;
    const btScalar minf = f < fd ? f : fd;
    const btScalar maxf = f < fd ? fd : f;
    if (!kRotational) {
      r->m_lowerLimit = minf > 0 ? 0 : minf;
      r->m_upperLimit = maxf < 0 ? 0 : maxf;
    } else {
      r->m_lowerLimit = -maxf > 0 ? 0 : -maxf;
      r->m_upperLimit = -minf < 0 ? 0 : -minf;
    }
    r->m_cfm = BT_ZERO;
    ++r;
  }
  return int(r - first);
}

// Rows of one axis: the motor rows, then in each of them the axis' shared part, the solver's
// finish of its right-hand side, the breaking cap and the owner.
template <bool kRotational>
inline int AxisRows(const JointState& s, const Motor& m, btSolverConstraint* rows, const btVector3& ax1,
                    const AxisPart& axis, btScalar breaking) {
  const int count = MotorRows<kRotational>(s, m, rows, ax1, axis);
  const btScalar velocityImpulse = axis.velocityImpulse;
  for (int k = 0; k < count; ++k) {
    btSolverConstraint& r = rows[k];
    r.m_contactNormal1 = axis.normal1;
    r.m_relpos1CrossNormal = axis.cross1;
    r.m_contactNormal2 = axis.normal2;
    r.m_relpos2CrossNormal = axis.cross2;
    r.m_angularComponentA = axis.angularA;
    r.m_angularComponentB = axis.angularB;
    r.m_jacDiagABInv = axis.jacDiagABInv;
    const btScalar penetrationImpulse = r.m_rhs * axis.jacDiagABInv;
    r.m_rhs = penetrationImpulse + velocityImpulse;
    if (r.m_upperLimit >= breaking) r.m_upperLimit = breaking;
    if (r.m_lowerLimit <= -breaking) r.m_lowerLimit = -breaking;
    r.m_originalContactPoint = &s.c;
  }
  return count;
}

}  // namespace

bool Builds(const btTypedConstraint& c) {
  if (typeid(c) != typeid(Spring2)) return false;
  auto& s = const_cast<Spring2&>(static_cast<const Spring2&>(c));
  if (s.getRotationOrder() != RO_XYZ) return false;
  const btTranslationalLimitMotor2& lin = *s.getTranslationalLimitMotor();
  for (int i = 0; i < 3; ++i)
    if ((lin.m_enableMotor[i] && lin.m_servoMotor[i]) ||
        (s.getRotationalLimitMotor(i)->m_enableMotor && s.getRotationalLimitMotor(i)->m_servoMotor))
      return false;
  return true;
}

int Count(btTypedConstraint& constraint) {
  auto& c = static_cast<Spring2&>(constraint);
  const btRigidBody& rbA = c.getRigidBodyA();
  const btRigidBody& rbB = c.getRigidBodyB();
  btTransform& tA = Access::TransformA(c);
  btTransform& tB = Access::TransformB(c);
  const Frame frameA = Times(rbA.getCenterOfMassTransform(), Access::FrameA(c));
  const Frame frameB = Times(rbB.getCenterOfMassTransform(), Access::FrameB(c));
  frameA.StoreTo(tA);
  frameB.StoreTo(tB);

  // Where B's frame sits in A's (through the inverse of A's basis, as its columns).
  const Basis inverseA = InverseColumns(frameA.basis);
  btVector3& linearDiff = Access::LinearDiff(c);
  StoreVector(linearDiff, Combine(inverseA, _mm_sub_ps(frameB.origin, frameA.origin)));
  btTranslationalLimitMotor2& lin = *c.getTranslationalLimitMotor();
  for (int i = 0; i < 3; i++) {
    lin.m_currentLinearDiff[i] = linearDiff[i];
    TestLimit(lin, i, linearDiff[i]);
  }

  // B's frame turned in A's, and the axes the angular rows act along.
  alignas(16) float relative[3][4];
  for (int i = 0; i < 3; ++i) {
    const __m128 row = Combine(frameB.basis, Splat(inverseA.r[0], i), Splat(inverseA.r[1], i), Splat(inverseA.r[2], i));
    _mm_store_ps(relative[i], row);
  }
  btVector3& angles = Access::AngleDiff(c);
  EulerXYZ(relative, angles);
  btVector3* axes = Access::Axes(c);
  const btVector3 axis0 = tB.getBasis().getColumn(0);
  const btVector3 axis2 = tA.getBasis().getColumn(2);
  axes[1] = axis2.cross(axis0);
  axes[0] = axes[1].cross(axis2);
  axes[2] = axis0.cross(axes[1]);
  axes[0].normalize();
  axes[1].normalize();
  axes[2].normalize();

  const btScalar miA = rbA.getInvMass();
  const btScalar miB = rbB.getInvMass();
  Access::HasStaticBody(c) = (miA < SIMD_EPSILON) || (miB < SIMD_EPSILON);
  const btScalar miS = miA + miB;
  btScalar& factA = Access::FactA(c);
  factA = miS > btScalar(0.f) ? miB / miS : btScalar(0.5f);
  Access::FactB(c) = btScalar(1.0f) - factA;

  int rows = 0;
  for (int i = 0; i < 3; i++) rows += RowsOf(lin.m_currentLimit[i], lin.m_enableMotor[i], lin.m_enableSpring[i]);
  for (int i = 0; i < 3; i++) {
    btRotationalLimitMotor2& m = *c.getRotationalLimitMotor(i);
    const btScalar angle = btAdjustAngleToLimits(angles[i], m.m_loLimit, m.m_hiLimit);
    m.m_currentPosition = angle;
    TestLimit(m, angle);
    rows += RowsOf(m.m_currentLimit, m.m_enableMotor, m.m_enableSpring);
  }
  return rows;
}

void Fill(btTypedConstraint& constraint, int numRows, const btContactSolverInfo& info, int iterations,
          btSolverConstraint* rows, int idA, int idB, const btSolverBody& a, const btSolverBody& b) {
  auto& c = static_cast<Spring2&>(constraint);
  for (int j = 0; j < numRows; j++) {
    btSolverConstraint& r = rows[j];
    ClearScalars(r);
    r.m_solverBodyIdA = idA;
    r.m_solverBodyIdB = idB;
    r.m_lowerLimit = -SIMD_INFINITY;
    r.m_upperLimit = SIMD_INFINITY;
    r.m_appliedImpulse = 0.f;
    r.m_appliedPushImpulse = 0.f;
    r.m_overrideNumSolverIterations = iterations;
  }
  rows[0].m_cfm = info.m_globalCfm;

  const btRigidBody& rbA = c.getRigidBodyA();
  const btRigidBody& rbB = c.getRigidBodyB();
  const btScalar fps = 1.f / info.m_timeStep;
  const btVector3 zero(0, 0, 0);
  const JointState s{c,
                     rbA,
                     rbB,
                     rbA.getCenterOfMassTransform(),
                     rbB.getCenterOfMassTransform(),
                     rbA.getLinearVelocity(),
                     rbB.getLinearVelocity(),
                     rbA.getAngularVelocity(),
                     rbB.getAngularVelocity(),
                     Access::TransformA(c),
                     Access::TransformB(c),
                     rbA.getInvInertiaTensorWorld(),
                     rbB.getInvInertiaTensorWorld(),
                     rbA.getInvMass(),
                     rbB.getInvMass(),
                     fps,
                     Access::HasStaticBody(c),
                     Access::FactA(c),
                     Access::FactB(c),
                     (Access::Flags(c) & BT_6DOF_FLAGS_USE_INFINITE_ERROR) != 0,
                     BT_ONE / rbA.getInvMass(),
                     BT_ONE / rbB.getInvMass(),
                     (Access::TransformA(c).getOrigin() - rbA.getCenterOfMassTransform().getOrigin()).length2(),
                     (Access::TransformB(c).getOrigin() - rbB.getCenterOfMassTransform().getOrigin()).length2(),
                     BT_ONE / fps,
                     rbA.getLinearVelocity() + (a.m_originalBody ? a.m_externalForceImpulse : zero),
                     rbA.getAngularVelocity() + (a.m_originalBody ? a.m_externalTorqueImpulse : zero),
                     rbB.getLinearVelocity() + (b.m_originalBody ? b.m_externalForceImpulse : zero),
                     rbB.getAngularVelocity() + (b.m_originalBody ? b.m_externalTorqueImpulse : zero),
                     info.m_damping};
  const btScalar breaking = c.getBreakingImpulseThreshold();
  const btScalar erp = info.m_erp;
  const int flagsAll = Access::Flags(c);
  const btVector3* axes = Access::Axes(c);

  // The axes' shared parts first, three at a time.
  const btTranslationalLimitMotor2& lin = *c.getTranslationalLimitMotor();
  const btVector3 linearAxes[3] = {s.frameA.getBasis().getColumn(0), s.frameA.getBasis().getColumn(1),
                                   s.frameA.getBasis().getColumn(2)};
  // Turning about the other axes is held back (with one static body) only when both of them are
  // outside their limits.
  auto violated = [](const btRotationalLimitMotor2& a) {
    constexpr double kThreshold = 1.0e-3;
    return a.m_currentLimit == 1 || a.m_currentLimit == 2 ||
           (a.m_currentLimit == 3 && (a.m_currentLimitError < -kThreshold || a.m_currentLimitError > kThreshold)) ||
           (a.m_currentLimit == 4 && (a.m_currentLimitError < -kThreshold || a.m_currentLimitErrorHi > kThreshold));
  };
  int rotAllowed[3];
  for (int i = 0; i < 3; i++)
    rotAllowed[i] =
        violated(*c.getRotationalLimitMotor((i + 1) % 3)) && violated(*c.getRotationalLimitMotor((i + 2) % 3)) ? 0 : 1;
  const btVector3 angularAxes[3] = {axes[0], axes[1], axes[2]};
  AxisPart angularParts[3], linearParts[3];
  Axes<true>(s, angularAxes, rotAllowed, angularParts);
  Axes<false>(s, linearAxes, rotAllowed, linearParts);

  // Angular rows first, as Bullet solves them; their parameters left unset take the defaults
  // (and stay in the joint, as Bullet keeps them).
  int row = 0;
  for (int i = 0; i < 3; i++) {
    btRotationalLimitMotor2& a = *c.getRotationalLimitMotor(i);
    if (!a.m_currentLimit && !a.m_enableMotor && !a.m_enableSpring) continue;
    const btVector3 axis = axes[i];
    const int flags = flagsAll >> ((i + 3) * BT_6DOF_FLAGS_AXIS_SHIFT2);
    if (!(flags & BT_6DOF_FLAGS_CFM_STOP2)) a.m_stopCFM = rows[0].m_cfm;
    if (!(flags & BT_6DOF_FLAGS_ERP_STOP2)) a.m_stopERP = erp;
    if (!(flags & BT_6DOF_FLAGS_CFM_MOTO2)) a.m_motorCFM = rows[0].m_cfm;
    if (!(flags & BT_6DOF_FLAGS_ERP_MOTO2)) a.m_motorERP = erp;
    const Motor m{a.m_bounce,
                  a.m_stopERP,
                  a.m_stopCFM,
                  a.m_motorERP,
                  a.m_motorCFM,
                  a.m_enableMotor,
                  a.m_targetVelocity,
                  a.m_maxMotorForce,
                  a.m_enableSpring,
                  a.m_springStiffness,
                  a.m_springStiffnessLimited,
                  a.m_springDamping,
                  a.m_springDampingLimited,
                  a.m_equilibriumPoint,
                  a.m_currentLimitError,
                  a.m_currentLimitErrorHi,
                  a.m_currentPosition,
                  a.m_loLimit,
                  a.m_hiLimit,
                  a.m_currentLimit};
    row += AxisRows<true>(s, m, rows + row, axis, angularParts[i], breaking);
  }

  for (int i = 0; i < 3; i++) {
    if (!lin.m_currentLimit[i] && !lin.m_enableMotor[i] && !lin.m_enableSpring[i]) continue;
    const btVector3& axis = linearAxes[i];
    const int flags = flagsAll >> (i * BT_6DOF_FLAGS_AXIS_SHIFT2);
    const Motor m{lin.m_bounce[i],
                  (flags & BT_6DOF_FLAGS_ERP_STOP2) ? lin.m_stopERP[i] : erp,
                  (flags & BT_6DOF_FLAGS_CFM_STOP2) ? lin.m_stopCFM[i] : rows[0].m_cfm,
                  (flags & BT_6DOF_FLAGS_ERP_MOTO2) ? lin.m_motorERP[i] : erp,
                  (flags & BT_6DOF_FLAGS_CFM_MOTO2) ? lin.m_motorCFM[i] : rows[0].m_cfm,
                  lin.m_enableMotor[i],
                  lin.m_targetVelocity[i],
                  lin.m_maxMotorForce[i],
                  lin.m_enableSpring[i],
                  lin.m_springStiffness[i],
                  lin.m_springStiffnessLimited[i],
                  lin.m_springDamping[i],
                  lin.m_springDampingLimited[i],
                  lin.m_equilibriumPoint[i],
                  lin.m_currentLimitError[i],
                  lin.m_currentLimitErrorHi[i],
                  lin.m_currentLinearDiff[i],
                  lin.m_lowerLimit[i],
                  lin.m_upperLimit[i],
                  lin.m_currentLimit[i]};
    row += AxisRows<false>(s, m, rows + row, axis, linearParts[i], breaking);
  }
}

}  // namespace rt::physics_detail::joint_rows

namespace rt::physics_detail {

// Bullet's joint conversion, step by step, with the rows of the joints reproduced here built by
// joint_rows and the others by Bullet's own queries.
void RowSolver::convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) {
  ours_.resize(size_t(numConstraints));
  for (int j = 0; j < numConstraints; j++) {
    btTypedConstraint* c = constraints[j];
    ours_[size_t(j)] = joint_rows::Builds(*c);
    if (!ours_[size_t(j)]) c->buildJacobian();  // (empty for the joints built here)
    c->internalSetAppliedImpulse(0.0f);
  }

  int totalRows = 0;
  m_tmpConstraintSizesPool.resizeNoInitialize(numConstraints);
  for (int i = 0; i < numConstraints; i++) {
    btTypedConstraint::btConstraintInfo1& info1 = m_tmpConstraintSizesPool[i];
    btTypedConstraint* c = constraints[i];
    if (btJointFeedback* fb = c->getJointFeedback()) {
      fb->m_appliedForceBodyA.setZero();
      fb->m_appliedTorqueBodyA.setZero();
      fb->m_appliedForceBodyB.setZero();
      fb->m_appliedTorqueBodyB.setZero();
    }
    if (!c->isEnabled()) {
      info1.m_numConstraintRows = 0;
      info1.nub = 0;
    } else if (!ours_[size_t(i)]) {
      c->getInfo1(&info1);
    } else {
      info1.nub = 0;
      info1.m_numConstraintRows = joint_rows::Count(*c);
    }
    totalRows += info1.m_numConstraintRows;
  }
  m_tmpSolverNonContactConstraintPool.resizeNoInitialize(totalRows);

  int currentRow = 0;
  for (int i = 0; i < numConstraints; i++) {
    const btTypedConstraint::btConstraintInfo1& info1 = m_tmpConstraintSizesPool[i];
    const int numRows = info1.m_numConstraintRows;
    if (numRows) {
      btSolverConstraint* rows = &m_tmpSolverNonContactConstraintPool[currentRow];
      btTypedConstraint* c = constraints[i];
      const int idA = getOrInitSolverBody(c->getRigidBodyA(), info.m_timeStep);
      const int idB = getOrInitSolverBody(c->getRigidBodyB(), info.m_timeStep);
      if (!ours_[size_t(i)]) {
        convertJoint(rows, c, info1, idA, idB, info);
      } else {
        const int iterations =
            c->getOverrideNumSolverIterations() > 0 ? c->getOverrideNumSolverIterations() : info.m_numIterations;
        if (iterations > m_maxOverrideNumSolverIterations) m_maxOverrideNumSolverIterations = iterations;
        joint_rows::Fill(*c, numRows, info, iterations, rows, idA, idB, m_tmpSolverBodyPool[idA],
                         m_tmpSolverBodyPool[idB]);
      }
    }
    currentRow += numRows;
  }
}

}  // namespace rt::physics_detail
