#include "runtime/physics/row_solver.h"

#include <emmintrin.h>

#include <cstring>
#include <typeinfo>

namespace rt::physics_detail {

namespace {

using Body = RowSolver::Body;
using Row = RowSolver::Row;

static_assert(sizeof(Body) == 128 && sizeof(Row) == 128);

inline __m128 Load(const float* v) { return _mm_load_ps(v); }
inline void Store(float* v, __m128 x) { _mm_store_ps(v, x); }
inline void Copy(float* to, const btVector3& v) { _mm_store_ps(to, _mm_loadu_ps(v.m_floats)); }
inline void Copy(btVector3& to, const float* v) { _mm_storeu_ps(to.m_floats, _mm_load_ps(v)); }

// The fourth lane of a vector is padding (here it holds constants): increments leave it (nearly) alone.
inline __m128 Xyz(__m128 v) {
  return _mm_and_ps(v, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
}

inline float Max(float a, float b) { return a > b ? a : b; }

// A joint row's iteration count, or a friction row's contact, kept in a padding lane.
inline int32_t Limit(const Row& r) {
  int32_t v;
  std::memcpy(&v, &r.angular2[3], 4);
  return v;
}
inline void SetLimit(Row& r, int32_t v) { std::memcpy(&r.angular2[3], &v, 4); }

// normal . linear + cross . angular for both bodies, each dot summed x, y, then z: the four
// products transposed so that one add sums one axis of all four dots.
inline void RelativeVelocities(const Row& r, const float* aLin, const float* aAng, const float* bLin,
                               const float* bAng, float& va, float& vb) {
  const __m128 al = _mm_mul_ps(Load(r.normal1), Load(aLin));
  const __m128 aa = _mm_mul_ps(Load(r.cross1), Load(aAng));
  const __m128 bl = _mm_mul_ps(Load(r.normal2), Load(bLin));
  const __m128 ba = _mm_mul_ps(Load(r.cross2), Load(bAng));
  const __m128 lo0 = _mm_unpacklo_ps(al, aa);  // al.x aa.x al.y aa.y
  const __m128 lo1 = _mm_unpacklo_ps(bl, ba);
  const __m128 hi0 = _mm_unpackhi_ps(al, aa);  // al.z aa.z
  const __m128 hi1 = _mm_unpackhi_ps(bl, ba);
  const __m128 x = _mm_movelh_ps(lo0, lo1);
  const __m128 y = _mm_movehl_ps(lo1, lo0);
  const __m128 z = _mm_movelh_ps(hi0, hi1);
  const __m128 dots = _mm_add_ps(_mm_add_ps(x, y), z);                                        // al aa bl ba
  const __m128 sums = _mm_add_ps(dots, _mm_shuffle_ps(dots, dots, _MM_SHUFFLE(2, 3, 0, 1)));  // a . b .
  va = _mm_cvtss_f32(sums);
  vb = _mm_cvtss_f32(_mm_movehl_ps(sums, sums));
}

// linear += normal * invMass * impulse * linearFactor; angular += component * (impulse * angularFactor),
// multiplied in that order.
inline void Apply(Body& body, float* lin, float* ang, const float* normal, const float* component, __m128 impulse) {
  if (!body.moves) return;
  // The padding lane is cleared in the factors that do not wait for the impulse.
  const __m128 l = _mm_mul_ps(_mm_mul_ps(Xyz(_mm_mul_ps(Load(normal), Load(body.invMass))), impulse),
                              Load(body.linearFactor));
  const __m128 a = _mm_mul_ps(Xyz(Load(component)), _mm_mul_ps(impulse, Load(body.angularFactor)));
  Store(lin, _mm_add_ps(Load(lin), l));
  Store(ang, _mm_add_ps(Load(ang), a));
}

// A row against the bodies' velocity deltas (or, for pushes, their split-impulse velocities):
// the impulse change clamped to the row's limits, applied to both bodies; returns the change
// weighted by the row's effective mass, in double as the stock code has it.
template <bool kUpperLimit, bool kPush>
[[gnu::always_inline]] inline float Solve(Body* bodies, Row& r, float lower, float upper) {
  Body& A = bodies[r.a];
  Body& B = bodies[r.b];
  float* aLin = kPush ? A.push : A.linear;
  float* aAng = kPush ? A.turn : A.angular;
  float* bLin = kPush ? B.push : B.linear;
  float* bAng = kPush ? B.turn : B.angular;
  float& applied = kPush ? r.appliedPush : r.applied;
  const float jac = r.normal2[3];
  float va, vb;
  RelativeVelocities(r, aLin, aAng, bLin, bAng, va, vb);
  float delta = (kPush ? r.cross2[3] : r.normal1[3]) - applied * r.cross1[3];
  delta -= va * jac;
  delta -= vb * jac;
  const float sum = applied + delta;
  if (sum < lower) {
    delta = lower - applied;
    applied = lower;
  } else if (kUpperLimit && sum > upper) {
    delta = upper - applied;
    applied = upper;
  } else {
    applied = sum;
  }
  const __m128 impulse = _mm_set1_ps(delta);
  Apply(A, aLin, aAng, r.normal1, r.angular1, impulse);
  Apply(B, bLin, bAng, r.normal2, r.angular2, impulse);
  return float(double(delta) * r.inverseJac);
}

inline float Push(Body* bodies, Row& r) {
  // Rows without penetration push nothing (the stock code counts the others in a global nobody reads).
  if (r.cross2[3]) return Solve<false, true>(bodies, r, r.lower, r.upper);
  return float(0. * r.inverseJac);
}

void CopyBody(Body& to, const btSolverBody& from) {
  Copy(to.linear, from.m_deltaLinearVelocity);
  Copy(to.angular, from.m_deltaAngularVelocity);
  Copy(to.push, from.m_pushVelocity);
  Copy(to.turn, from.m_turnVelocity);
  Copy(to.invMass, from.m_invMass);
  Copy(to.linearFactor, from.m_linearFactor);
  Copy(to.angularFactor, from.m_angularFactor);
  to.moves = from.m_originalBody != nullptr;
}

void CopyBodyBack(btSolverBody& to, const Body& from) {
  Copy(to.m_deltaLinearVelocity, from.linear);
  Copy(to.m_deltaAngularVelocity, from.angular);
  Copy(to.m_pushVelocity, from.push);
  Copy(to.m_turnVelocity, from.turn);
}

void CopyRow(Row& to, const btSolverConstraint& c, int a, int b, int32_t limit) {
  Copy(to.normal1, c.m_contactNormal1);
  Copy(to.cross1, c.m_relpos1CrossNormal);
  Copy(to.normal2, c.m_contactNormal2);
  Copy(to.cross2, c.m_relpos2CrossNormal);
  Copy(to.angular1, c.m_angularComponentA);
  Copy(to.angular2, c.m_angularComponentB);
  to.normal1[3] = c.m_rhs;
  to.cross1[3] = c.m_cfm;
  to.normal2[3] = c.m_jacDiagABInv;
  to.cross2[3] = c.m_rhsPenetration;
  to.angular1[3] = c.m_friction;
  SetLimit(to, limit);
  to.lower = c.m_lowerLimit;
  to.upper = c.m_upperLimit;
  to.applied = c.m_appliedImpulse;
  to.appliedPush = c.m_appliedPushImpulse;
  to.a = a;
  to.b = b;
  to.inverseJac = 1. / double(c.m_jacDiagABInv);
}

// One row on copies of its bodies (one copy when both are the same), written back after.
template <bool kUpperLimit, bool kPush>
btScalar SolveCopy(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  Body bodies[2];
  CopyBody(bodies[0], a);
  const int bi = &a == &b ? 0 : 1;
  CopyBody(bodies[bi], b);
  Row r;
  CopyRow(r, c, 0, bi, 0);
  const float residual = kPush ? Push(bodies, r) : Solve<kUpperLimit, false>(bodies, r, r.lower, r.upper);
  CopyBodyBack(b, bodies[bi]);
  CopyBodyBack(a, bodies[0]);
  c.m_appliedImpulse = r.applied;
  c.m_appliedPushImpulse = r.appliedPush;
  return residual;
}

// Constraints whose rows are all there is to them: the stock ones but the cone twist, which may
// solve itself between the rows.
bool RowsOnly(const btTypedConstraint& c) {
  const std::type_info& t = typeid(c);
  return t == typeid(btGeneric6DofSpring2Constraint) || t == typeid(btFixedConstraint) ||
         t == typeid(btGeneric6DofConstraint) || t == typeid(btGeneric6DofSpringConstraint) ||
         t == typeid(btHingeConstraint) || t == typeid(btPoint2PointConstraint) || t == typeid(btSliderConstraint);
}

}  // namespace

RowSolver::RowSolver() : stockPush_(m_resolveSplitPenetrationImpulse) {}

btScalar RowSolver::SolveGeneric(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return SolveCopy<true, false>(a, b, c);
}

btScalar RowSolver::SolveLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return SolveCopy<false, false>(a, b, c);
}

btScalar RowSolver::SolvePush(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return SolveCopy<false, true>(a, b, c);
}

void RowSolver::ReserveIterationRoom(int bodies, int rows) {
  bodies_.reserve(size_t(bodies));
  rows_.reserve(size_t(rows));
  contactSlot_.reserve(size_t(rows));
}

bool RowSolver::Reproduces(const btContactSolverInfo& info, btTypedConstraint** constraints, int numConstraints) {
  if ((info.m_solverMode & (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS)) ||
      m_resolveSingleConstraintRowGeneric != getScalarConstraintRowSolverGeneric() ||
      m_resolveSingleConstraintRowLowerLimit != getScalarConstraintRowSolverLowerLimit() ||
      m_resolveSplitPenetrationImpulse != stockPush_)
    return false;
  for (int j = 0; j < numConstraints; ++j)
    if (constraints[j]->isEnabled() && !RowsOnly(*constraints[j])) return false;
  return true;
}

void RowSolver::CopyIn() {
  const int numBodies = m_tmpSolverBodyPool.size();
  bodies_.resize(size_t(numBodies));
  for (int i = 0; i < numBodies; ++i) CopyBody(bodies_[size_t(i)], m_tmpSolverBodyPool[i]);

  joints_ = m_tmpSolverNonContactConstraintPool.size();
  contacts_ = m_tmpSolverContactConstraintPool.size();
  frictions_ = m_tmpSolverContactFrictionConstraintPool.size();
  rolling_ = m_tmpSolverContactRollingFrictionConstraintPool.size();
  rows_.resize(size_t(joints_ + contacts_ + frictions_ + rolling_));
  contactSlot_.resize(size_t(contacts_));
  Row* row = rows_.data();
  for (int j = 0; j < joints_; ++j) {
    const btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[j]];
    CopyRow(*row++, c, c.m_solverBodyIdA, c.m_solverBodyIdB, c.m_overrideNumSolverIterations);
  }
  for (int j = 0; j < contacts_; ++j) {
    const int index = m_orderTmpConstraintPool[j];
    const btSolverConstraint& c = m_tmpSolverContactConstraintPool[index];
    contactSlot_[size_t(index)] = j;
    CopyRow(*row++, c, c.m_solverBodyIdA, c.m_solverBodyIdB, 0);
  }
  for (int j = 0; j < frictions_; ++j) {
    const btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
    CopyRow(*row++, c, c.m_solverBodyIdA, c.m_solverBodyIdB, contactSlot_[size_t(c.m_frictionIndex)]);
  }
  for (int j = 0; j < rolling_; ++j) {
    const btSolverConstraint& c = m_tmpSolverContactRollingFrictionConstraintPool[j];
    CopyRow(*row++, c, c.m_solverBodyIdA, c.m_solverBodyIdB, contactSlot_[size_t(c.m_frictionIndex)]);
  }
}

void RowSolver::CopyOut() {
  const int numBodies = int(bodies_.size());
  for (int i = 0; i < numBodies; ++i) CopyBodyBack(m_tmpSolverBodyPool[i], bodies_[size_t(i)]);
  const Row* row = rows_.data();
  for (int j = 0; j < joints_; ++j, ++row)
    m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[j]].m_appliedImpulse = row->applied;
  for (int j = 0; j < contacts_; ++j, ++row) {
    btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
    c.m_appliedImpulse = row->applied;
    c.m_appliedPushImpulse = row->appliedPush;
  }
  // Friction rows keep the bounds their last solve set.
  for (int j = 0; j < frictions_; ++j, ++row) {
    btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
    c.m_appliedImpulse = row->applied;
    c.m_lowerLimit = row->lower;
    c.m_upperLimit = row->upper;
  }
  for (int j = 0; j < rolling_; ++j, ++row) {
    btSolverConstraint& c = m_tmpSolverContactRollingFrictionConstraintPool[j];
    c.m_appliedImpulse = row->applied;
    c.m_lowerLimit = row->lower;
    c.m_upperLimit = row->upper;
  }
}

void RowSolver::SplitImpulseIterations(const btContactSolverInfo& info) {
  if (!info.m_splitImpulse) return;
  Body* bodies = bodies_.data();
  Row* contacts = rows_.data() + joints_;
  for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
    ++iterationsSolved_;
    float residual = 0.f;
    for (int j = 0; j < contacts_; ++j) {
      const float r = Push(bodies, contacts[j]);
      residual = Max(residual, r * r);
    }
    if (residual <= info.m_leastSquaresResidualThreshold || iteration >= info.m_numIterations - 1) break;
  }
}

btScalar RowSolver::VelocityIteration(int iteration, const btContactSolverInfo& info) {
  ++iterationsSolved_;
  Body* bodies = bodies_.data();
  Row* row = rows_.data();
  float residual = 0.f;
  // Joint rows, each for as many iterations as its constraint asks.
  for (Row* end = row + joints_; row != end; ++row) {
    if (iteration < Limit(*row)) {
      const float r = Solve<true, false>(bodies, *row, row->lower, row->upper);
      residual = Max(residual, r * r);
    }
  }
  if (iteration >= info.m_numIterations) return residual;

  // Contacts, then their friction bounded by friction times the contact's impulse.
  Row* contacts = row;
  for (Row* end = row + contacts_; row != end; ++row) {
    const float r = Solve<false, false>(bodies, *row, row->lower, row->upper);
    residual = Max(residual, r * r);
  }
  for (Row* end = row + frictions_; row != end; ++row) {
    const float total = contacts[Limit(*row)].applied;
    if (total > 0.f) {
      const float friction = row->angular1[3];
      row->lower = -(friction * total);
      row->upper = friction * total;
      const float r = Solve<true, false>(bodies, *row, row->lower, row->upper);
      residual = Max(residual, r * r);
    }
  }
  for (Row* end = row + rolling_; row != end; ++row) {
    const float total = contacts[Limit(*row)].applied;
    if (total > 0.f) {
      const float friction = row->angular1[3];
      float magnitude = friction * total;
      if (magnitude > friction) magnitude = friction;
      row->lower = -magnitude;
      row->upper = magnitude;
      const float r = Solve<true, false>(bodies, *row, row->lower, row->upper);
      residual = Max(residual, r * r);
    }
  }
  return residual;
}

btScalar RowSolver::solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                                      btPersistentManifold** manifolds, int numManifolds,
                                                      btTypedConstraint** constraints, int numConstraints,
                                                      const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
  if (!Reproduces(info, constraints, numConstraints))
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);

  const int maxIterations = m_maxOverrideNumSolverIterations > info.m_numIterations
                                ? m_maxOverrideNumSolverIterations
                                : info.m_numIterations;
  // The stock iterations look every enabled constraint's bodies up each time round; the first
  // look-up may add a body that no row touches (a joint without rows this step), and the rest
  // find the same ones.
  if (maxIterations > 0 && info.m_numIterations > 0)
    for (int j = 0; j < numConstraints; ++j) {
      btTypedConstraint* constraint = constraints[j];
      if (!constraint->isEnabled()) continue;
      getOrInitSolverBody(constraint->getRigidBodyA(), info.m_timeStep);
      getOrInitSolverBody(constraint->getRigidBodyB(), info.m_timeStep);
    }

  CopyIn();
  SplitImpulseIterations(info);
  for (int iteration = 0; iteration < maxIterations; ++iteration) {
    m_leastSquaresResidual = VelocityIteration(iteration, info);
    if (m_leastSquaresResidual <= info.m_leastSquaresResidualThreshold || iteration >= maxIterations - 1) {
      m_analyticsData.m_numSolverCalls++;
      m_analyticsData.m_numIterationsUsed = iteration + 1;
      m_analyticsData.m_islandId = numBodies > 0 ? bodies[0]->getCompanionId() : -2;
      m_analyticsData.m_numBodies = numBodies;
      m_analyticsData.m_numContactManifolds = numManifolds;
      m_analyticsData.m_remainingLeastSquaresResidual = m_leastSquaresResidual;
      break;
    }
  }
  CopyOut();
  return 0.f;
}

}  // namespace rt::physics_detail
