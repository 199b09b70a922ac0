#pragma once
// Bullet's sequential-impulse solver with its iterations run here: the same rows in the same order
// with the same float operations, so every bit of the result is Bullet's, but each row is solved
// inline with its products and sums in SSE lanes, where the stock build calls scalar code through
// a function pointer per row.
//
// Products are lane-wise (exact) and every sum keeps Bullet's order, ((x + y) + z) then linear
// plus angular; the file is built without floating-point contraction. Solver modes this class
// does not reproduce (random row order, friction interleaved with contacts) and replaced row
// functions go to Bullet's own code.
#include <btBulletDynamicsCommon.h>

namespace rt::physics_detail {

class RowSolver : public btSequentialImpulseConstraintSolver {
 public:
  RowSolver();

  // One row, as the stock scalar row functions solve it: both limits (joints, friction), the lower
  // limit only (contacts), and the split-impulse push of a contact.
  static btScalar SolveGeneric(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
  static btScalar SolveLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
  static btScalar SolvePush(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);

  // Iterations (velocity and split-impulse ones) this class solved itself rather than Bullet.
  long iterationsSolved() const { return iterationsSolved_; }

 protected:
  btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                int numConstraints, const btContactSolverInfo& info,
                                btIDebugDraw* debugDrawer) override;
  void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                     btPersistentManifold** manifolds, int numManifolds,
                                                     btTypedConstraint** constraints, int numConstraints,
                                                     const btContactSolverInfo& info,
                                                     btIDebugDraw* debugDrawer) override;

 private:
  // True when the rows are the stock scalar ones and the mode is one reproduced here.
  bool Reproduces(const btContactSolverInfo& info);

  btSingleConstraintRowSolver stockPush_;
  long iterationsSolved_ = 0;
};

}  // namespace rt::physics_detail
