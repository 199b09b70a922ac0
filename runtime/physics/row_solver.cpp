#include "runtime/physics/row_solver.h"

#include <emmintrin.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "runtime/physics/room.h"

namespace rt::physics_detail {

namespace {

using Body = RowSolver::Body;
using Row = RowSolver::Row;
using Run = RowSolver::Run;
using RunKind = RowSolver::RunKind;
using RunStep = RowSolver::RunStep;

static_assert(sizeof(Body) == 64 && sizeof(Row) == 192 && sizeof(Run) == 64);

// The numbers from the applied push impulse to the penetration's rhs lie in the same order in both.
constexpr size_t kNumbers = offsetof(Row, rhsPenetration) + sizeof(float) - offsetof(Row, appliedPush);
static_assert(offsetof(btSolverConstraint, m_rhsPenetration) + sizeof(float) -
                      offsetof(btSolverConstraint, m_appliedPushImpulse) ==
                  kNumbers &&
              offsetof(btSolverConstraint, m_friction) - offsetof(btSolverConstraint, m_appliedPushImpulse) ==
                  offsetof(Row, friction) - offsetof(Row, appliedPush) &&
              offsetof(btSolverConstraint, m_lowerLimit) - offsetof(btSolverConstraint, m_appliedPushImpulse) ==
                  offsetof(Row, lower) - offsetof(Row, appliedPush) &&
              sizeof(btSolverConstraint::m_appliedImpulse) == sizeof(float));

inline __m128 Load(const float* v) { return _mm_load_ps(v); }
inline void Store(float* v, __m128 x) { _mm_store_ps(v, x); }

inline float Max(float a, float b) { return a > b ? a : b; }

// What a row is solved as: which limits, which velocities, and where its bounds come from. A joint
// row takes part in as many iterations as its joint asks; kEveryJoint is a joint row of a run whose
// rows all take part in this one.
enum class Kind { kJoint, kEveryJoint, kContact, kFriction, kRolling, kPush };

// One row on the pair's velocities x, y, z (by axis: A linear, A angular, B linear, B angular):
// the impulse change clamped to [lower, upper] (or only below), applied to both bodies; returns
// the change weighted by the row's effective mass, in double as the stock code has it.
template <RunKind kRun, bool kUpperLimit, bool kPush>
[[gnu::always_inline]] inline float Solve(Row& r, __m128& x, __m128& y, __m128& z, __m128 mask, float lower,
                                          float upper) {
  float& applied = kPush ? r.appliedPush : r.applied;
  // All four dots at once, each summed x, y, then z; then linear plus angular per body.
  const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Load(r.jacobian[0]), x), _mm_mul_ps(Load(r.jacobian[1]), y)),
                              _mm_mul_ps(Load(r.jacobian[2]), z));
  const __m128 t = _mm_add_ps(s, _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 3, 0, 1)));
  const float va = _mm_cvtss_f32(t);
  const float vb = _mm_cvtss_f32(_mm_movehl_ps(t, t));
  float delta = (kPush ? r.rhsPenetration : r.rhs) - applied * r.cfm;
  delta -= va * r.jacDiagABInv;
  delta -= vb * r.jacDiagABInv;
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
  // linear += (normal * invMass * impulse) * linearFactor; angular += component * (impulse *
  // angularFactor): the first product is impulse times (normal * invMass, angularFactor), the
  // second that times (linearFactor, component). With all factors one, only impulse times
  // (normal * invMass, component) is left.
  const __m128 impulse = _mm_set1_ps(delta);
  __m128 inc[3];
  for (int i = 0; i < 3; ++i) {
    inc[i] = _mm_mul_ps(impulse, Load(r.first[i]));
    if (kRun != RunKind::kPlain) inc[i] = _mm_and_ps(_mm_mul_ps(inc[i], Load(r.second[i])), mask);
  }
  if (kRun == RunKind::kSelf) {
    // One body on both sides: A's half first, then B's, as two increments of the same velocities.
    __m128* v[3] = {&x, &y, &z};
    for (int i = 0; i < 3; ++i) {
      const __m128 u = _mm_add_ps(_mm_add_ps(*v[i], inc[i]), _mm_movehl_ps(inc[i], inc[i]));
      *v[i] = _mm_movelh_ps(u, u);
    }
  } else {
    x = _mm_add_ps(x, inc[0]);
    y = _mm_add_ps(y, inc[1]);
    z = _mm_add_ps(z, inc[2]);
  }
  return float(double(delta) * r.inverseJac);
}

// A run's pair of bodies in registers, by axis: (A linear, A angular, B linear, B angular).
struct Lanes {
  __m128 x, y, z, mask;
  float (*a)[4], (*b)[4];
};

template <RunKind kRun, bool kPush>
[[gnu::always_inline]] inline Lanes Open(Body* bodies, const Run& run) {
  Lanes l;
  l.a = kPush ? bodies[run.a].push : bodies[run.a].velocity;
  l.b = kPush ? bodies[run.b].push : bodies[run.b].velocity;
  const __m128 a0 = Load(l.a[0]), b0 = Load(l.b[0]);
  l.x = _mm_movelh_ps(a0, b0);
  l.y = _mm_movehl_ps(b0, a0);
  l.z = _mm_movelh_ps(Load(l.a[1]), Load(l.b[1]));
  l.mask = Load(run.mask);
  return l;
}

template <RunKind kRun>
[[gnu::always_inline]] inline void Close(const Lanes& l) {
  Store(l.a[0], _mm_movelh_ps(l.x, l.y));
  Store(l.a[1], l.z);
  if (kRun != RunKind::kSelf) {
    Store(l.b[0], _mm_movehl_ps(l.y, l.x));
    Store(l.b[1], _mm_movehl_ps(l.z, l.z));
  }
}

// One row of a run, if it takes part this time round; r gets its residual.
template <RunKind kRun, Kind kKind>
[[gnu::always_inline]] inline bool Step(Row& row, Lanes& l, const Row* contacts, int iteration, float& r) {
  if constexpr (kKind == Kind::kJoint || kKind == Kind::kEveryJoint) {
    if (kKind == Kind::kJoint && iteration >= row.limit) return false;
    r = Solve<kRun, true, false>(row, l.x, l.y, l.z, l.mask, row.lower, row.upper);
  } else if constexpr (kKind == Kind::kContact) {
    r = Solve<kRun, false, false>(row, l.x, l.y, l.z, l.mask, row.lower, row.upper);
  } else if constexpr (kKind == Kind::kPush) {
    // Rows without penetration push nothing (the stock code counts the others in a global nobody reads).
    r = row.rhsPenetration ? Solve<kRun, false, true>(row, l.x, l.y, l.z, l.mask, row.lower, row.upper)
                           : float(0. * row.inverseJac);
  } else {
    // Friction bounded by friction times the contact's impulse (rolling friction by friction too).
    const float total = contacts[row.limit].applied;
    if (!(total > 0.f)) return false;
    float magnitude = row.friction * total;
    if (kKind == Kind::kRolling && magnitude > row.friction) magnitude = row.friction;
    row.lower = -magnitude;
    row.upper = magnitude;
    r = Solve<kRun, true, false>(row, l.x, l.y, l.z, l.mask, row.lower, row.upper);
  }
  return true;
}

// A run's rows, with the pair's velocities loaded once and stored back after. Returns the largest
// squared residual so far; rowResidual, where given, gets the last row's.
template <RunKind kRun, Kind kKind>
[[gnu::always_inline]] inline float SolveRun(Body* bodies, const Run& run, Row* row, const Row* contacts, int iteration,
                                             float residual, float* rowResidual = nullptr) {
  Lanes l = Open<kRun, kKind == Kind::kPush>(bodies, run);
  for (Row* end = row + run.count; row != end; ++row) {
    float r;
    if (!Step<kRun, kKind>(*row, l, contacts, iteration, r)) continue;
    if (rowResidual) *rowResidual = r;
    residual = Max(residual, r * r);
  }
  Close<kRun>(l);
  return residual;
}

// A lead run and its partner, their rows interleaved. The residual takes the lead's rows; the
// partner's are folded apart (see Run::partnerFold) until its own place in the order.
template <RunKind kRun1, RunKind kRun2, Kind kKind>
[[gnu::always_inline]] inline float SolvePaired(Body* bodies, const Run& run1, Run& run2, Row* rows,
                                                const Row* contacts, int iteration, float residual) {
  constexpr bool kPush = kKind == Kind::kPush;
  Lanes l1 = Open<kRun1, kPush>(bodies, run1), l2 = Open<kRun2, kPush>(bodies, run2);
  Row* row1 = rows + run1.row;
  Row* row2 = rows + run2.row;
  const int n1 = run1.count, n2 = run2.count, both = n1 < n2 ? n1 : n2;
  int m = 0;
  float fold = std::numeric_limits<float>::quiet_NaN(), sum = 0.f;
  auto later = [&](float r) {
    const float square = r * r;
    fold = Max(fold, square);
    sum += square;
    ++m;
  };
  float r;
  for (int i = 0; i < both; ++i) {
    if (Step<kRun1, kKind>(row1[i], l1, contacts, iteration, r)) residual = Max(residual, r * r);
    if (Step<kRun2, kKind>(row2[i], l2, contacts, iteration, r)) later(r);
  }
  for (int i = both; i < n1; ++i)
    if (Step<kRun1, kKind>(row1[i], l1, contacts, iteration, r)) residual = Max(residual, r * r);
  for (int i = both; i < n2; ++i)
    if (Step<kRun2, kKind>(row2[i], l2, contacts, iteration, r)) later(r);
  Close<kRun1>(l1);
  Close<kRun2>(l2);
  run2.waiting = m;
  run2.partnerFold = fold;
  run2.partnerSum = sum;
  return residual;
}

template <Kind kKind>
[[gnu::always_inline]] inline float SolveLead(Body* bodies, Run& run, Run& partner, Row* rows, const Row* contacts,
                                              int iteration, float residual) {
  constexpr RunKind kPlain = RunKind::kPlain, kFactors = RunKind::kFactors;
  const int combo = (run.kind == kFactors ? 2 : 0) + (partner.kind == kFactors ? 1 : 0);
  if (combo == 0) return SolvePaired<kPlain, kPlain, kKind>(bodies, run, partner, rows, contacts, iteration, residual);
  if (combo == 1)
    return SolvePaired<kPlain, kFactors, kKind>(bodies, run, partner, rows, contacts, iteration, residual);
  if (combo == 2)
    return SolvePaired<kFactors, kPlain, kKind>(bodies, run, partner, rows, contacts, iteration, residual);
  return SolvePaired<kFactors, kFactors, kKind>(bodies, run, partner, rows, contacts, iteration, residual);
}

template <Kind kKind>
[[gnu::always_inline]] inline float SolveAlone(Body* bodies, const Run& run, Row* rows, const Row* contacts,
                                               int iteration, float residual) {
  Row* row = rows + run.row;
  switch (run.kind) {
    case RunKind::kPlain:
      return SolveRun<RunKind::kPlain, kKind>(bodies, run, row, contacts, iteration, residual);
    case RunKind::kFactors:
      return SolveRun<RunKind::kFactors, kKind>(bodies, run, row, contacts, iteration, residual);
    case RunKind::kSelf:
      break;
  }
  return SolveRun<RunKind::kSelf, kKind>(bodies, run, row, contacts, iteration, residual);
}

template <Kind kKind>
inline float SolveRuns(Body* bodies, Run* runs, int count, Row* rows, const Row* contacts, int iteration,
                       float residual) {
  for (Run *run = runs, *end = runs + count; run != end; ++run) {
    if (run->step == RunStep::kPartner) {
      // Solved with its lead: its residuals now, in their place. Folding them one by one would
      // give the largest of them and the residual so far, unless one was NaN: then the fold
      // restarts after the last NaN, as the fold that began at NaN did.
      if (run->waiting > 0)
        residual = run->partnerSum != run->partnerSum ? run->partnerFold : Max(residual, run->partnerFold);
      continue;
    }
    if constexpr (kKind == Kind::kJoint) {
      // Runs whose rows all take part skip the per-row test (the common case: one joint, one limit).
      if (run->step == RunStep::kLead) {
        Run& partner = runs[run->partner];
        residual = iteration < run->everyUntil && iteration < partner.everyUntil
                       ? SolveLead<Kind::kEveryJoint>(bodies, *run, partner, rows, contacts, iteration, residual)
                       : SolveLead<kKind>(bodies, *run, partner, rows, contacts, iteration, residual);
      } else {
        residual = iteration < run->everyUntil
                       ? SolveAlone<Kind::kEveryJoint>(bodies, *run, rows, contacts, iteration, residual)
                       : SolveAlone<kKind>(bodies, *run, rows, contacts, iteration, residual);
      }
    } else if (run->step == RunStep::kLead) {
      residual = SolveLead<kKind>(bodies, *run, runs[run->partner], rows, contacts, iteration, residual);
    } else {
      residual = SolveAlone<kKind>(bodies, *run, rows, contacts, iteration, residual);
    }
  }
  return residual;
}

// Moving, with every factor one: the increments need no second product.
bool Plain(const btSolverBody& b) {
  for (int i = 0; i < 3; ++i)
    if (b.m_linearFactor[i] != 1.f || b.m_angularFactor[i] != 1.f) return false;
  return b.m_originalBody != nullptr;
}

RunKind KindOf(int a, int b, const uint8_t* plain) {
  if (a == b) return RunKind::kSelf;
  return plain[a] && plain[b] ? RunKind::kPlain : RunKind::kFactors;
}

void Interleave(float (&to)[2][4], const btVector3& linear, const btVector3& angular) {
  to[0][0] = linear[0];
  to[0][1] = angular[0];
  to[0][2] = linear[1];
  to[0][3] = angular[1];
  to[1][0] = linear[2];
  to[1][1] = angular[2];
  to[1][2] = 0.f;
  to[1][3] = 0.f;
}

void Deinterleave(btVector3& linear, btVector3& angular, const float (&from)[2][4]) {
  linear.m_floats[0] = from[0][0];
  angular.m_floats[0] = from[0][1];
  linear.m_floats[1] = from[0][2];
  angular.m_floats[1] = from[0][3];
  linear.m_floats[2] = from[1][0];
  angular.m_floats[2] = from[1][1];
}

void MakeBody(Body& to, const btSolverBody& from) {
  Interleave(to.velocity, from.m_deltaLinearVelocity, from.m_deltaAngularVelocity);
  Interleave(to.push, from.m_pushVelocity, from.m_turnVelocity);
}

void BodyBack(btSolverBody& to, const Body& from) {
  Deinterleave(to.m_deltaLinearVelocity, to.m_deltaAngularVelocity, from.velocity);
  Deinterleave(to.m_pushVelocity, to.m_turnVelocity, from.push);
}

// Four vectors' x, y and z lanes, by axis: out[axis] = (a, b, c, d)[axis].
inline void ByAxis(float (&out)[3][4], __m128 a, __m128 b, __m128 c, __m128 d) {
  _MM_TRANSPOSE4_PS(a, b, c, d);
  Store(out[0], a);
  Store(out[1], b);
  Store(out[2], c);
}

inline __m128 Loadu(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }

[[gnu::always_inline]] inline void MakeRow(Row& to, const btSolverConstraint& c, const btSolverBody& a,
                                           const btSolverBody& b, RunKind kind, int32_t limit) {
  const __m128 normal1 = Loadu(c.m_contactNormal1), normal2 = Loadu(c.m_contactNormal2);
  ByAxis(to.jacobian, normal1, Loadu(c.m_relpos1CrossNormal), normal2, Loadu(c.m_relpos2CrossNormal));
  // The linear components, normal * invMass, as the stock code forms them every time.
  const __m128 linearA = _mm_mul_ps(normal1, Loadu(a.m_invMass));
  const __m128 linearB = _mm_mul_ps(normal2, Loadu(b.m_invMass));
  const __m128 angularA = Loadu(c.m_angularComponentA), angularB = Loadu(c.m_angularComponentB);
  if (kind == RunKind::kPlain) {
    ByAxis(to.first, linearA, angularA, linearB, angularB);
  } else {
    ByAxis(to.first, linearA, Loadu(a.m_angularFactor), linearB, Loadu(b.m_angularFactor));
    ByAxis(to.second, Loadu(a.m_linearFactor), angularA, Loadu(b.m_linearFactor), angularB);
  }
  std::memcpy(&to.appliedPush, &c.m_appliedPushImpulse, kNumbers);
  to.limit = limit;
  to.inverseJac = 1. / double(c.m_jacDiagABInv);
}

void MakeRun(Run& run, int a, int b, RunKind kind, const btSolverBody& bodyA, const btSolverBody& bodyB) {
  run.a = a;
  run.b = b;
  run.count = 0;
  run.kind = kind;
  run.step = RunStep::kAlone;
  run.pad = 0;
  run.partner = run.waiting = run.everyUntil = 0;
  run.partnerFold = run.partnerSum = 0.f;
  // A body that never moves (the fixed body) keeps its velocities: its lanes are masked off.
  const int32_t ma = bodyA.m_originalBody ? -1 : 0, mb = bodyB.m_originalBody ? -1 : 0;
  const int32_t lanes[4] = {ma, ma, kind == RunKind::kSelf ? ma : mb, kind == RunKind::kSelf ? ma : mb};
  std::memcpy(run.mask, lanes, sizeof lanes);
}

// One row on copies of its bodies (one copy when both are the same), written back after.
template <Kind kKind>
btScalar SolveCopy(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  Body bodies[2];
  const int bi = &a == &b ? 0 : 1;
  const uint8_t plain[2] = {Plain(a), Plain(b)};
  const RunKind kind = KindOf(0, bi, plain);
  MakeBody(bodies[0], a);
  MakeBody(bodies[bi], b);
  Row row;
  MakeRow(row, c, a, b, kind, INT_MAX);
  Run run;
  MakeRun(run, 0, bi, kind, a, b);
  run.count = 1;
  float residual = 0.f;
  switch (kind) {
    case RunKind::kPlain:
      SolveRun<RunKind::kPlain, kKind>(bodies, run, &row, nullptr, 0, 0.f, &residual);
      break;
    case RunKind::kFactors:
      SolveRun<RunKind::kFactors, kKind>(bodies, run, &row, nullptr, 0, 0.f, &residual);
      break;
    case RunKind::kSelf:
      SolveRun<RunKind::kSelf, kKind>(bodies, run, &row, nullptr, 0, 0.f, &residual);
      break;
  }
  BodyBack(b, bodies[bi]);
  BodyBack(a, bodies[0]);
  c.m_appliedImpulse = row.applied;
  c.m_appliedPushImpulse = row.appliedPush;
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
  return SolveCopy<Kind::kJoint>(a, b, c);
}

btScalar RowSolver::SolveLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return SolveCopy<Kind::kContact>(a, b, c);
}

btScalar RowSolver::SolvePush(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return SolveCopy<Kind::kPush>(a, b, c);
}

void RowSolver::ReserveIterationRoom(int bodies, int constraints, int rows) {
  GrowTo(bodies_, bodies);
  GrowTo(ours_, constraints);
  GrowTo(plain_, bodies);
  GrowTo(moving_, bodies);
  GrowTo(rows_, rows);
  GrowTo(runs_, rows);
  GrowTo(contactSlot_, rows);
  GrowTo(blocked_, bodies);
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

template <RowSolver::Pool kPool>
int RowSolver::AddRows(const btAlignedObjectArray<btSolverConstraint>& pool, const btAlignedObjectArray<int>* order) {
  const int count = pool.size();
  // Nothing to add: the room may not exist yet (no pointer into it may be formed).
  if (count == 0) return 0;
  Run* const firstRun = runs_.data() + usedRuns_;
  Run* run = firstRun - 1;
  Row* row = rows_.data() + usedRows_;
  // The bodies and kind of the current run: its later rows (a joint's rows, a manifold's) reuse them.
  const btSolverBody* bodyA = nullptr;
  const btSolverBody* bodyB = nullptr;
  RunKind runKind = RunKind::kPlain;
  for (int k = 0; k < count; ++k, ++row) {
    const int index = order ? (*order)[k] : k;
    const btSolverConstraint& c = pool[index];
    const int a = c.m_solverBodyIdA, b = c.m_solverBodyIdB;
    if (run < firstRun || run->a != a || run->b != b) {
      bodyA = &m_tmpSolverBodyPool[a];
      bodyB = &m_tmpSolverBodyPool[b];
      runKind = KindOf(a, b, plain_.data());
      MakeRun(*++run, a, b, runKind, *bodyA, *bodyB);
      run->row = int(row - rows_.data());
    }
    int32_t limit = 0;
    if constexpr (kPool == Pool::kJoints) {
      limit = c.m_overrideNumSolverIterations;
      if (run->count == 0 || limit < run->everyUntil) run->everyUntil = limit;
    } else if constexpr (kPool == Pool::kContacts) {
      contactSlot_[size_t(index)] = k;
    } else {
      limit = contactSlot_[size_t(c.m_frictionIndex)];
    }
    ++run->count;
    MakeRow(*row, c, *bodyA, *bodyB, runKind, limit);
  }
  usedRows_ += count;
  const int runs = int(run + 1 - firstRun);
  // Partners: for each run not yet taken, the first later run (within the window) sharing no
  // moving body with it nor with any run passed over on the way.
  const uint8_t* moving = moving_.data();
  auto moves = [&](int body) { return moving[body] != 0; };
  auto block = [&](const Run& r) {
    if (moves(r.a)) blocked_[size_t(r.a)] = lookAhead_;
    if (moves(r.b)) blocked_[size_t(r.b)] = lookAhead_;
  };
  auto free = [&](const Run& r) {
    return (!moves(r.a) || blocked_[size_t(r.a)] != lookAhead_) && (!moves(r.b) || blocked_[size_t(r.b)] != lookAhead_);
  };
  for (int k = 0; k < runs; ++k) {
    Run& lead = firstRun[k];
    if (lead.step == RunStep::kPartner || lead.kind == RunKind::kSelf) continue;
    ++lookAhead_;
    block(lead);
    const int last = k + kPartnerWindow < runs - 1 ? k + kPartnerWindow : runs - 1;
    for (int j = k + 1; j <= last; ++j) {
      Run& other = firstRun[j];
      // A partner already solved earlier shares nothing with what it passed over.
      if (other.step == RunStep::kPartner) continue;
      if (other.kind != RunKind::kSelf && free(other)) {
        lead.step = RunStep::kLead;
        lead.partner = j;
        other.step = RunStep::kPartner;
        break;
      }
      block(other);
    }
  }
  usedRuns_ += runs;
  return runs;
}

void RowSolver::CopyIn() {
  const int numBodies = m_tmpSolverBodyPool.size();
  GrowTo(bodies_, numBodies);
  GrowTo(plain_, numBodies);
  GrowTo(moving_, numBodies);
  bodies_.resize(size_t(numBodies));
  plain_.resize(size_t(numBodies));
  moving_.resize(size_t(numBodies));
  for (int i = 0; i < numBodies; ++i) {
    const btSolverBody& body = m_tmpSolverBodyPool[i];
    MakeBody(bodies_[size_t(i)], body);
    plain_[size_t(i)] = Plain(body);
    moving_[size_t(i)] = body.m_originalBody != nullptr;
  }
  // Room for every row, and a run each at most; grown only by a bigger island than any before.
  const size_t rows =
      size_t(m_tmpSolverNonContactConstraintPool.size() + m_tmpSolverContactConstraintPool.size() +
             m_tmpSolverContactFrictionConstraintPool.size() + m_tmpSolverContactRollingFrictionConstraintPool.size());
  GrowTo(rows_, int(rows));
  GrowTo(runs_, int(rows));
  GrowTo(contactSlot_, m_tmpSolverContactConstraintPool.size());
  GrowTo(blocked_, numBodies);
  blocked_.resize(size_t(numBodies));
  if (rows_.size() < rows) rows_.resize(rows);
  if (runs_.size() < rows) runs_.resize(rows);
  usedRows_ = usedRuns_ = 0;
  contactSlot_.resize(size_t(m_tmpSolverContactConstraintPool.size()));
  jointRows_ = m_tmpSolverNonContactConstraintPool.size();
  contactRows_ = m_tmpSolverContactConstraintPool.size();
  jointRuns_ = AddRows<Pool::kJoints>(m_tmpSolverNonContactConstraintPool, &m_orderNonContactConstraintPool);
  contactRuns_ = AddRows<Pool::kContacts>(m_tmpSolverContactConstraintPool, &m_orderTmpConstraintPool);
  frictionRuns_ = AddRows<Pool::kFriction>(m_tmpSolverContactFrictionConstraintPool, &m_orderFrictionConstraintPool);
  rollingRuns_ = AddRows<Pool::kRolling>(m_tmpSolverContactRollingFrictionConstraintPool, nullptr);
}

void RowSolver::CopyOut() {
  const int numBodies = int(bodies_.size());
  for (int i = 0; i < numBodies; ++i) BodyBack(m_tmpSolverBodyPool[i], bodies_[size_t(i)]);
  const Row* row = rows_.data();
  for (int j = 0; j < jointRows_; ++j, ++row)
    m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[j]].m_appliedImpulse = row->applied;
  for (int j = 0; j < contactRows_; ++j, ++row) {
    btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
    c.m_appliedImpulse = row->applied;
    c.m_appliedPushImpulse = row->appliedPush;
  }
  // Friction rows keep the bounds their last solve set.
  const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
  for (int j = 0; j < frictions; ++j, ++row) {
    btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
    c.m_appliedImpulse = row->applied;
    c.m_lowerLimit = row->lower;
    c.m_upperLimit = row->upper;
  }
  const int rolling = m_tmpSolverContactRollingFrictionConstraintPool.size();
  for (int j = 0; j < rolling; ++j, ++row) {
    btSolverConstraint& c = m_tmpSolverContactRollingFrictionConstraintPool[j];
    c.m_appliedImpulse = row->applied;
    c.m_lowerLimit = row->lower;
    c.m_upperLimit = row->upper;
  }
}

void RowSolver::SplitImpulseIterations(const btContactSolverInfo& info) {
  if (!info.m_splitImpulse) return;
  Run* runs = runs_.data() + jointRuns_;
  for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
    ++iterationsSolved_;
    const float residual = SolveRuns<Kind::kPush>(bodies_.data(), runs, contactRuns_, rows_.data(), nullptr, 0, 0.f);
    if (residual <= info.m_leastSquaresResidualThreshold || iteration >= info.m_numIterations - 1) break;
  }
}

btScalar RowSolver::VelocityIteration(int iteration, const btContactSolverInfo& info) {
  ++iterationsSolved_;
  Body* bodies = bodies_.data();
  Row* rows = rows_.data();
  Run* run = runs_.data();
  // Joint rows, each for as many iterations as its constraint asks.
  float residual = SolveRuns<Kind::kJoint>(bodies, run, jointRuns_, rows, nullptr, iteration, 0.f);
  if (iteration >= info.m_numIterations) return residual;
  run += jointRuns_;

  // Contacts, then their friction.
  const Row* contacts = rows + jointRows_;
  residual = SolveRuns<Kind::kContact>(bodies, run, contactRuns_, rows, nullptr, iteration, residual);
  run += contactRuns_;
  residual = SolveRuns<Kind::kFriction>(bodies, run, frictionRuns_, rows, contacts, iteration, residual);
  run += frictionRuns_;
  return SolveRuns<Kind::kRolling>(bodies, run, rollingRuns_, rows, contacts, iteration, residual);
}

btScalar RowSolver::solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                                      btPersistentManifold** manifolds, int numManifolds,
                                                      btTypedConstraint** constraints, int numConstraints,
                                                      const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
  if (!Reproduces(info, constraints, numConstraints))
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);

  const int maxIterations =
      m_maxOverrideNumSolverIterations > info.m_numIterations ? m_maxOverrideNumSolverIterations : info.m_numIterations;
  // The stock iterations look every enabled constraint's bodies up each time round; the first
  // look-up may add a body that no row touches (a joint without rows this step), and the rest
  // find the same ones. A body with a solver index is found without adding anything.
  if (maxIterations > 0 && info.m_numIterations > 0)
    for (int j = 0; j < numConstraints; ++j) {
      btTypedConstraint* constraint = constraints[j];
      if (!constraint->isEnabled()) continue;
      for (btRigidBody* body : {&constraint->getRigidBodyA(), &constraint->getRigidBodyB()})
        if (body->getCompanionId() < 0) getOrInitSolverBody(*body, info.m_timeStep);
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
