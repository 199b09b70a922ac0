#pragma once
// The solver rows of the world's 6-DoF spring joints, built here rather than through the
// constraint's virtual row queries: the same rows with the same float operations in the same
// order as Bullet 3.24 (its row count and row fill, then the solver's finishing of each row), so
// every bit is Bullet's. The joint's frames are computed once per step, rows are written straight
// into the solver's pool, and the Jacobian, inertia products and diagonal of the rows along one
// axis are computed once for all of them.
//
// A joint's rows read its two rigid bodies, their solver bodies and the joint itself. (Building
// all joints' rows ahead of the islands' solves on several threads was tried: the joint data
// crossing cores cost more than the big island's set-up it took off its thread.) The file is
// built without floating-point contraction.
#include <btBulletDynamicsCommon.h>

namespace rt::physics_detail::joint_rows {

// Whether this code builds the constraint's rows; any other goes to Bullet's own code. Built: the
// 6-DoF spring constraint itself (not a subclass) in XYZ order without servo motors.
bool Builds(const btTypedConstraint& c);

// Bullet's row count for a joint Builds() accepts: updates the joint's frames, angles and limit
// states as Bullet's own query does.
int Count(btTypedConstraint& c);

// The rows of a counted joint for the island's solver bodies a and b (indices idA, idB): rows
// [0, numRows) are written whole, as Bullet's query fills them and its solver finishes them
// (limits, Jacobians, inertia products, diagonal, the right-hand side with the bodies' external
// impulses, the breaking cap). Updates the joint's limit parameters as Bullet's query does.
void Fill(btTypedConstraint& c, int numRows, const btContactSolverInfo& info, int iterations, btSolverConstraint* rows,
          int idA, int idB, const btSolverBody& a, const btSolverBody& b);

}  // namespace rt::physics_detail::joint_rows
