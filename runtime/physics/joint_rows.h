#pragma once
// The solver rows of the world's 6-DoF spring joints, built here rather than through the
// constraint's virtual row queries: the same rows with the same float operations in the same
// order as Bullet 3.24 (its row count and row fill, then the solver's finishing of each row), so
// every bit is Bullet's. The joint's frames are computed once per step, rows are written straight
// into the solver's pool, and the Jacobian, inertia products and diagonal of the rows along one
// axis are computed once for all of them.
//
// A joint's rows read only its two rigid bodies and the joint itself; the two parts that need the
// island's solver bodies (their indices and external impulses) are done in Finish(). (Building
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

// The rows of a counted joint, all but the solver-body parts: rows [0, numRows) are written whole
// (Bullet's cleared rows, limits, Jacobians, inertia products and diagonal), with m_rhs holding the
// position error for Finish(). Updates the joint's limit parameters as Bullet's query does.
void Fill(btTypedConstraint& c, int numRows, const btContactSolverInfo& info, int iterations,
          btSolverConstraint* rows);

// Completes filled rows for the island's solver bodies a and b (indices idA, idB): the body
// indices and the right-hand side with the bodies' external impulses.
void Finish(const btTypedConstraint& c, btSolverConstraint* rows, int numRows, int idA, int idB,
            const btSolverBody& a, const btSolverBody& b, const btContactSolverInfo& info);

}  // namespace rt::physics_detail::joint_rows
