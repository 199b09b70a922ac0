#pragma once
// Bullet's sequential-impulse solver with its iterations run here: the same rows in the same order
// with the same float operations, so every bit of the result is Bullet's, where the stock build
// calls scalar code through a function pointer per row on bodies 248 bytes apart.
//
// The iterations run on copies made once per solve. Consecutive rows of one pair of bodies (a
// joint's rows, a manifold's contacts and their friction) form a run: the pair's velocities stay
// in registers through it, laid out by axis — (A linear, A angular, B linear, B angular) per x, y
// and z — so that one product and two adds give all four dots of a row and one or two products its
// increments, with no transposes on the chain from one row to the next. Each row keeps its
// Jacobian and its increment factors in that layout. Runs that share no moving body are solved
// side by side (see RunStep): every body still sees its rows in Bullet's order.
//
// Products are lane-wise (exact) and every sum keeps Bullet's order, ((x + y) + z) then linear
// plus angular; the file is built without floating-point contraction. Solver modes this class
// does not reproduce (random row order, friction interleaved with contacts), replaced row
// functions and constraints that solve themselves between the rows go to Bullet's own code.
#include <btBulletDynamicsCommon.h>

#include "runtime/physics/bullet_memory.h"

#include <cstdint>
#include <vector>

namespace rt::physics_detail {

class RowSolver : public btSequentialImpulseConstraintSolver {
 public:
  RowSolver();

  // One row, as the stock scalar row functions solve it: both limits (joints, friction), the lower
  // limit only (contacts), and the split-impulse push of a contact. They run the iterations' own
  // code on copies of the row and the bodies.
  static btScalar SolveGeneric(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
  static btScalar SolveLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
  static btScalar SolvePush(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);

  // Solves (velocity and split-impulse iterations together) this class ran itself rather than Bullet.
  long iterationsSolved() const { return iterationsSolved_; }

  // The iterations' copies of the bodies and rows, laid out for the row kernel.
  // A body's velocities by axis: (linear x, angular x, linear y, angular y), (linear z, angular z, -, -).
  struct alignas(16) Body {
    float velocity[2][4];  // velocity deltas
    float push[2][4];      // split-impulse push and turn velocities
  };
  struct alignas(16) Row {
    float jacobian[3][4];  // per axis: (normal 1, cross 1, normal 2, cross 2)
    // Increments per axis: impulse * first (* second); the second only for runs with factors.
    float first[3][4];
    float second[3][4];
    // The row's numbers in the order Bullet's rows keep them, copied in one go.
    float appliedPush, applied, friction, jacDiagABInv, rhs, cfm, lower, upper, rhsPenetration;
    int32_t limit;      // joints: iterations the row takes part in; friction: its contact's row
    double inverseJac;  // 1 / jacDiagABInv, for the residual
  };
  enum class RunKind : uint8_t {
    kPlain,    // two moving bodies whose factors are all one: increment = impulse * first
    kFactors,  // (impulse * first) * second, lanes of a body that never moves masked off
    kSelf,     // a row of one body with itself: both halves apply, one after the other
  };
  // How a run is solved. A lead run and its partner (a later run that shares no moving body with
  // the lead nor with any run in between) have their rows solved interleaved, two chains the
  // processor can overlap; the partner's residuals are folded apart and joined to the residual
  // at its own place in the order, as Bullet's order would have it.
  enum class RunStep : uint8_t { kAlone, kLead, kPartner };
  struct alignas(16) Run {
    int32_t a, b, count;
    int32_t row;  // its first row
    RunKind kind;
    RunStep step;
    uint16_t pad;
    int32_t partner;     // kLead: the partner's index in the section
    int32_t waiting;     // kPartner: rows that took part in its solve with the lead
    int32_t everyUntil;  // joint runs: iterations all its rows take part in (the least of their limits)
    // kPartner: its squared residuals folded as the residual is, from NaN (so from the first of
    // them), and their sum (NaN when one was NaN).
    float partnerFold, partnerSum;
    alignas(16) float mask[4];
  };
  static constexpr int kPartnerWindow = 24;  // runs looked ahead for a partner
 protected:
  btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                             btPersistentManifold** manifolds, int numManifolds,
                                             btTypedConstraint** constraints, int numConstraints,
                                             const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;

  // Room for the copies of an island this big, so that later solves do not allocate.
  void ReserveIterationRoom(int bodies, int constraints, int rows);
  // Joint rows by our own code where it reproduces the joint type (joint_rows.cpp).
  void convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) override;

 private:
  // True when the rows are the stock scalar ones, the mode is one reproduced here and no
  // constraint solves itself between the rows.
  bool Reproduces(const btContactSolverInfo& info, btTypedConstraint** constraints, int numConstraints);
  void CopyIn();
  void CopyOut();
  enum class Pool { kJoints, kContacts, kFriction, kRolling };
  // A pool's rows in solve order (its order array, or its own order), and their runs; returns
  // the number of runs.
  template <Pool kPool>
  int AddRows(const btAlignedObjectArray<btSolverConstraint>& pool, const btAlignedObjectArray<int>* order);
  void SplitImpulseIterations(const btContactSolverInfo& info);
  btScalar VelocityIteration(int iteration, const btContactSolverInfo& info);

  btSingleConstraintRowSolver stockPush_;
  long iterationsSolved_ = 0;
  RoomVector<Body> bodies_;
  RoomVector<uint8_t> plain_;     // per body: moves, factors all one
  RoomVector<uint8_t> moving_;    // per body: moves (has a rigid body of its own)
  RoomVector<Row> rows_;          // joint rows, contacts, friction, rolling friction, in solve order (room for more)
  RoomVector<Run> runs_;          // the same, in runs (room for more)
  RoomVector<int> contactSlot_;   // contact pool index -> its row among the contacts
  RoomVector<uint32_t> blocked_;  // per body: the look-ahead that last found it in use
  uint32_t lookAhead_ = 0;
  int usedRows_ = 0, usedRuns_ = 0;
  int jointRows_ = 0, contactRows_ = 0;
  int jointRuns_ = 0, contactRuns_ = 0, frictionRuns_ = 0, rollingRuns_ = 0;
  RoomVector<char> ours_;  // per constraint of the solve: rows built by our code
};

}  // namespace rt::physics_detail
