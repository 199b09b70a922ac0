#pragma once
// Bullet's sequential-impulse solver with its iterations run here: the same rows in the same order
// with the same float operations, so every bit of the result is Bullet's, but on compact copies of
// the rows and the solver bodies (16-byte aligned, only what the iterations read and write), each
// row solved inline with its products and sums in SSE lanes, where the stock build calls scalar
// code through a function pointer per row on bodies 248 bytes apart.
//
// Products are lane-wise (exact) and every sum keeps Bullet's order, ((x + y) + z) then linear
// plus angular; the file is built without floating-point contraction. Solver modes this class
// does not reproduce (random row order, friction interleaved with contacts), replaced row
// functions and constraints that solve themselves between the rows go to Bullet's own code.
#include <btBulletDynamicsCommon.h>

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

  // Joint rows built ahead of the next solve (rows of constraint i of the solve at
  // rows + i * joint_rows::kMaxRows, counts[i] of them, -1 where not built), or null.
  struct BuiltJoints {
    const int* counts;
    const btSolverConstraint* rows;
  };
  void UseBuiltJoints(const BuiltJoints* built) { built_ = built; }

  // The iterations' copies of the bodies and rows, laid out for the row kernel.
  struct alignas(16) Body {
    float linear[4], angular[4];  // velocity deltas
    float push[4], turn[4];       // split-impulse velocities
    float invMass[4], linearFactor[4], angularFactor[4];
    int32_t moves;  // has an original body: the fixed body never moves
    int32_t pad[3];
  };
  struct alignas(16) Row {
    // The Jacobian and the angular components, with constants in the padding lanes (the dots and
    // the increments never read them).
    float normal1[4];     // w: rhs
    float cross1[4];      // w: cfm
    float normal2[4];     // w: jacDiagABInv
    float cross2[4];      // w: rhsPenetration
    float angular1[4];    // w: friction
    float angular2[4];    // w: bits of `limit`
    float lower, upper, applied, appliedPush;
    int32_t a, b;         // body indices
    double inverseJac;    // 1 / jacDiagABInv, for the residual
  };

 protected:
  btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                             btPersistentManifold** manifolds, int numManifolds,
                                             btTypedConstraint** constraints, int numConstraints,
                                             const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;

  // Room for the copies of an island this big, so that later solves do not allocate.
  void ReserveIterationRoom(int bodies, int rows);
  // Joint rows by our own code where it reproduces the joint type (joint_rows.cpp).
  void convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) override;

 private:
  // True when the rows are the stock scalar ones, the mode is one reproduced here and no
  // constraint solves itself between the rows.
  bool Reproduces(const btContactSolverInfo& info, btTypedConstraint** constraints, int numConstraints);
  void CopyIn();
  void CopyOut();
  void SplitImpulseIterations(const btContactSolverInfo& info);
  btScalar VelocityIteration(int iteration, const btContactSolverInfo& info);

  btSingleConstraintRowSolver stockPush_;
  long iterationsSolved_ = 0;
  std::vector<Body> bodies_;
  std::vector<Row> rows_;  // joint rows, contacts, friction, rolling friction, in solve order
  std::vector<int> contactSlot_;  // contact pool index -> its row among the contacts
  int joints_ = 0, contacts_ = 0, frictions_ = 0, rolling_ = 0;
  const BuiltJoints* built_ = nullptr;
  std::vector<char> ours_;  // per constraint of the solve: rows built by our code
};

}  // namespace rt::physics_detail
