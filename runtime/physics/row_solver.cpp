#include "runtime/physics/row_solver.h"

#include <emmintrin.h>

namespace rt::physics_detail {

namespace {

// Solver bodies are 248 bytes apart in Bullet's pool: only every other one is 16-byte aligned.
inline __m128 Load(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }
inline void Store(btVector3& v, __m128 x) { _mm_storeu_ps(v.m_floats, x); }

// The fourth lane of a vector is padding: increments leave it (nearly) alone.
inline __m128 Xyz(__m128 v) {
  return _mm_and_ps(v, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
}

inline float Max(float a, float b) { return a > b ? a : b; }

// One body's side of a row: the velocity deltas the row reads and moves.
struct Side {
  btVector3& linear;
  btVector3& angular;
};

inline Side Velocities(btSolverBody& b) { return {b.m_deltaLinearVelocity, b.m_deltaAngularVelocity}; }
inline Side Pushes(btSolverBody& b) { return {b.m_pushVelocity, b.m_turnVelocity}; }

// normal . linear + relpos x normal . angular for both bodies, each dot summed x, y, then z: the
// four products transposed so that one add sums one axis of all four dots.
inline void RelativeVelocities(const btSolverConstraint& c, const Side& a, const Side& b, float& va, float& vb) {
  const __m128 al = _mm_mul_ps(Load(c.m_contactNormal1), Load(a.linear));
  const __m128 aa = _mm_mul_ps(Load(c.m_relpos1CrossNormal), Load(a.angular));
  const __m128 bl = _mm_mul_ps(Load(c.m_contactNormal2), Load(b.linear));
  const __m128 ba = _mm_mul_ps(Load(c.m_relpos2CrossNormal), Load(b.angular));
  const __m128 lo0 = _mm_unpacklo_ps(al, aa);  // al.x aa.x al.y aa.y
  const __m128 lo1 = _mm_unpacklo_ps(bl, ba);
  const __m128 hi0 = _mm_unpackhi_ps(al, aa);  // al.z aa.z
  const __m128 hi1 = _mm_unpackhi_ps(bl, ba);
  const __m128 x = _mm_movelh_ps(lo0, lo1);
  const __m128 y = _mm_movehl_ps(lo1, lo0);
  const __m128 z = _mm_movelh_ps(hi0, hi1);
  const __m128 dots = _mm_add_ps(_mm_add_ps(x, y), z);                                 // al aa bl ba
  const __m128 sums = _mm_add_ps(dots, _mm_shuffle_ps(dots, dots, _MM_SHUFFLE(2, 3, 0, 1)));  // a . b .
  va = _mm_cvtss_f32(sums);
  vb = _mm_cvtss_f32(_mm_movehl_ps(sums, sums));
}

// linear += normal * invMass * impulse * linearFactor; angular += component * (impulse * angularFactor),
// multiplied in that order. The fixed body (no original body) never moves.
inline void Apply(btSolverBody& body, const Side& side, const btVector3& normal, const btVector3& component,
                  __m128 impulse) {
  if (!body.m_originalBody) return;
  // The padding lane is cleared in the factors that do not wait for the impulse.
  const __m128 lin = _mm_mul_ps(_mm_mul_ps(Xyz(_mm_mul_ps(Load(normal), Load(body.m_invMass))), impulse),
                                Load(body.m_linearFactor));
  const __m128 ang = _mm_mul_ps(Xyz(Load(component)), _mm_mul_ps(impulse, Load(body.m_angularFactor)));
  Store(side.linear, _mm_add_ps(Load(side.linear), lin));
  Store(side.angular, _mm_add_ps(Load(side.angular), ang));
}

// A row against the bodies' velocity deltas (or, for pushes, their split-impulse velocities):
// the impulse change clamped to the row's limits, applied to both bodies; returns the change
// weighted by the row's effective mass, in double as the stock code has it.
template <bool kUpperLimit, bool kPush>
[[gnu::always_inline]] inline btScalar Row(btSolverBody& bodyA, btSolverBody& bodyB, const btSolverConstraint& c) {
  btScalar& applied = kPush ? c.m_appliedPushImpulse : c.m_appliedImpulse;
  const Side a = kPush ? Pushes(bodyA) : Velocities(bodyA);
  const Side b = kPush ? Pushes(bodyB) : Velocities(bodyB);
  float va, vb;
  RelativeVelocities(c, a, b, va, vb);
  btScalar delta = (kPush ? c.m_rhsPenetration : c.m_rhs) - applied * c.m_cfm;
  delta -= va * c.m_jacDiagABInv;
  delta -= vb * c.m_jacDiagABInv;
  const btScalar sum = applied + delta;
  if (sum < c.m_lowerLimit) {
    delta = c.m_lowerLimit - applied;
    applied = c.m_lowerLimit;
  } else if (kUpperLimit && sum > c.m_upperLimit) {
    delta = c.m_upperLimit - applied;
    applied = c.m_upperLimit;
  } else {
    applied = sum;
  }
  const __m128 impulse = _mm_set1_ps(delta);
  Apply(bodyA, a, c.m_contactNormal1, c.m_angularComponentA, impulse);
  Apply(bodyB, b, c.m_contactNormal2, c.m_angularComponentB, impulse);
  return btScalar(double(delta) * (1. / double(c.m_jacDiagABInv)));
}

inline btScalar Push(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  // Rows without penetration push nothing (the stock code counts the others in a global nobody reads).
  if (c.m_rhsPenetration) return Row<false, true>(a, b, c);
  return btScalar(0. * (1. / double(c.m_jacDiagABInv)));
}

}  // namespace

RowSolver::RowSolver() : stockPush_(m_resolveSplitPenetrationImpulse) {}

btScalar RowSolver::SolveGeneric(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return Row<true, false>(a, b, c);
}

btScalar RowSolver::SolveLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return Row<false, false>(a, b, c);
}

btScalar RowSolver::SolvePush(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) { return Push(a, b, c); }

bool RowSolver::Reproduces(const btContactSolverInfo& info) {
  return !(info.m_solverMode & (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS)) &&
         m_resolveSingleConstraintRowGeneric == getScalarConstraintRowSolverGeneric() &&
         m_resolveSingleConstraintRowLowerLimit == getScalarConstraintRowSolverLowerLimit() &&
         m_resolveSplitPenetrationImpulse == stockPush_;
}

void RowSolver::solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                              btPersistentManifold** manifolds, int numManifolds,
                                                              btTypedConstraint** constraints, int numConstraints,
                                                              const btContactSolverInfo& info,
                                                              btIDebugDraw* debugDrawer) {
  if (!Reproduces(info)) {
    btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySplitImpulseIterations(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    return;
  }
  if (!info.m_splitImpulse) return;
  const int count = m_tmpSolverContactConstraintPool.size();
  for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
    ++iterationsSolved_;
    btScalar residual = 0.f;
    for (int j = 0; j < count; ++j) {
      const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
      const btScalar r = Push(m_tmpSolverBodyPool[c.m_solverBodyIdA], m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
      residual = Max(residual, r * r);
    }
    if (residual <= info.m_leastSquaresResidualThreshold || iteration >= info.m_numIterations - 1) break;
  }
}

btScalar RowSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                         btPersistentManifold** manifolds, int numManifolds,
                                         btTypedConstraint** constraints, int numConstraints,
                                         const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
  if (!Reproduces(info))
    return btSequentialImpulseConstraintSolver::solveSingleIteration(
        iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);

  ++iterationsSolved_;
  btScalar residual = 0.f;
  // Joint rows, each for as many iterations as its constraint asks.
  const int joints = m_tmpSolverNonContactConstraintPool.size();
  for (int j = 0; j < joints; ++j) {
    const btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[j]];
    if (iteration < c.m_overrideNumSolverIterations) {
      const btScalar r = Row<true, false>(m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                          m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
      residual = Max(residual, r * r);
    }
  }
  if (iteration >= info.m_numIterations) return residual;

  // Constraints that solve themselves (a no-op for all but old-style ones). Their bodies were all
  // converted in the set-up, so the lookup is the body's solver index.
  for (int j = 0; j < numConstraints; ++j) {
    btTypedConstraint* constraint = constraints[j];
    if (!constraint->isEnabled()) continue;
    btCollisionObject& ra = constraint->getRigidBodyA();
    btCollisionObject& rb = constraint->getRigidBodyB();
    const int a = ra.getCompanionId() >= 0 ? ra.getCompanionId() : getOrInitSolverBody(ra, info.m_timeStep);
    const int b = rb.getCompanionId() >= 0 ? rb.getCompanionId() : getOrInitSolverBody(rb, info.m_timeStep);
    constraint->solveConstraintObsolete(m_tmpSolverBodyPool[a], m_tmpSolverBodyPool[b], info.m_timeStep);
  }

  // Contacts, then their friction bounded by friction times the contact's impulse.
  const int contacts = m_tmpSolverContactConstraintPool.size();
  for (int j = 0; j < contacts; ++j) {
    const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
    const btScalar r = Row<false, false>(m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                         m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
    residual = Max(residual, r * r);
  }
  const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
  for (int j = 0; j < frictions; ++j) {
    btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
    const btScalar total = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
    if (total > btScalar(0)) {
      c.m_lowerLimit = -(c.m_friction * total);
      c.m_upperLimit = c.m_friction * total;
      const btScalar r = Row<true, false>(m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                          m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
      residual = Max(residual, r * r);
    }
  }
  const int rolling = m_tmpSolverContactRollingFrictionConstraintPool.size();
  for (int j = 0; j < rolling; ++j) {
    btSolverConstraint& c = m_tmpSolverContactRollingFrictionConstraintPool[j];
    const btScalar total = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
    if (total > btScalar(0)) {
      btScalar magnitude = c.m_friction * total;
      if (magnitude > c.m_friction) magnitude = c.m_friction;
      c.m_lowerLimit = -magnitude;
      c.m_upperLimit = magnitude;
      const btScalar r = Row<true, false>(m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                          m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
      residual = Max(residual, r * r);
    }
  }
  return residual;
}

}  // namespace rt::physics_detail
