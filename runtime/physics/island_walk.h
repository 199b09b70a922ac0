#pragma once
// Internal to the physics layer: the constraint solve of a step, walked as Bullet's discrete world
// walks it — joints sorted by island, the islands of the union-find in order, each island's
// bodies, contact manifolds and joints handed to the solver, small islands gathered into batches
// — but with every list in arrays of ours, sized from the world's counts. Bullet keeps these lists
// in members of its island manager and of its world's island callback that grow to the biggest
// island and the most manifolds seen so far, so they allocate in the middle of a fight when
// islands merge. Bullet's own pass still decides which islands sleep.
#include <btBulletDynamicsCommon.h>

#include "runtime/physics/bullet_memory.h"

#include <vector>

namespace rt::physics_detail {

class IslandWalk {
 public:
  // Whether the walk reproduces Bullet's for this world: islands split (Bullet's default), pairs
  // not sorted for determinism across platforms (that pass sorts manifolds by other keys).
  static bool Handles(btCollisionWorld& world, btSimulationIslandManager& islands);

  // What btDiscreteDynamicsWorld::solveConstraints does, given the world's pieces.
  void Solve(btCollisionWorld& world, const btAlignedObjectArray<btTypedConstraint*>& constraints,
             btSimulationIslandManager& islands, btConstraintSolver& solver, btContactSolverInfo& info,
             btIDebugDraw* debugDrawer);

  // Bytes the walk's lists hold.
  size_t ReservedBytes() const;

 private:
  void Reserve(int objects, int manifolds, int constraints);
  void ProcessIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                     int islandId);
  void SolveBatch();

  // An item with its island, looked up once: Bullet's sort compares islands, so sorting these
  // with its sort on the same input gives its order without two pointer hops per comparison.
  template <class T>
  struct Keyed {
    int island;
    T* item;
  };
  // Bullet's arrays where its sort runs on them, and the sorted items and islands apart.
  btAlignedObjectArray<Keyed<btTypedConstraint>> sortedKeyed_;
  btAlignedObjectArray<Keyed<btPersistentManifold>> manifoldsKeyed_;
  RoomVector<btTypedConstraint*> sorted_;
  RoomVector<int> sortedIslands_;
  RoomVector<btPersistentManifold*> manifolds_;
  RoomVector<int> manifoldIslands_;
  RoomVector<btCollisionObject*> islandBodies_;
  RoomVector<btCollisionObject*> batchBodies_;
  RoomVector<btPersistentManifold*> batchManifolds_;
  RoomVector<btTypedConstraint*> batchConstraints_;

  // Of the solve in progress.
  btConstraintSolver* solver_ = nullptr;
  const btContactSolverInfo* info_ = nullptr;
  btIDebugDraw* debugDrawer_ = nullptr;
  btDispatcher* dispatcher_ = nullptr;
};

}  // namespace rt::physics_detail
