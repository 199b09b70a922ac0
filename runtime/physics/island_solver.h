#pragma once
// The world's constraint solver: Bullet's sequential-impulse solver, with the simulation islands
// solved apart on the worker pool when it has more than one thread.
//
// Solving islands apart gives the same bits as the batched solve: the rows of one island touch
// only that island's solver bodies, besides the fixed body and kinematic bodies, whose inverse mass
// and inertia are zero so their deltas stay zero; the early stop (a residual of exactly zero)
// only ends an island whose rows changed nothing, so going on with it changes nothing either.
// What is shared is handled here: a kinematic body (or any body of another island) that several
// islands reference gets its solver index written by each of their solves, so islands sharing one
// run on one thread, in island order. Which thread runs which island does not change the result:
// each solve starts from the bodies alone.
#include <btBulletDynamicsCommon.h>

#include "runtime/physics/bullet_memory.h"
#include "runtime/physics/room.h"

#include <memory>
#include <vector>

namespace rt::physics_detail {

class WorkerPool;
class RowSolver;
class SizedSolver;

class IslandSolver final : public btConstraintSolver {
 public:
  explicit IslandSolver(WorkerPool& pool);
  ~IslandSolver() override;

  // Takes room for solves of that size (floors included) in the solvers the next steps use, before
  // they run: a fight whose islands merge then solves in room taken when its bodies and joints
  // came. Cheap when the room is there already. Each step also counts its contact points.
  void Reserve(const StepRoom& room);
  // Rows a joint may bring at most, from its configuration.
  static int MaxRows(btTypedConstraint& c);
  // Bytes the solvers' buffers and the island lists hold.
  size_t ReservedBytes() const;

  // Picks the serial or the parallel path for the next step and sets the world's solver info to
  // match (islands batched as Bullet does by default, or handed over one by one).
  void Configure(btContactSolverInfo& info);

  void prepareSolve(int numBodies, int numManifolds) override;
  btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                      btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                      btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override;
  void allSolved(const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;
  void reset() override;
  btConstraintSolverType getSolverType() const override { return BT_SEQUENTIAL_IMPULSE_SOLVER; }

  // Called with each island's bodies, on the thread that solved it, once every island of its group
  // is solved (no other group reads them then). Only the parallel path calls it; null: none.
  using SolvedFn = void (*)(void* ctx, btCollisionObject** bodies, int count);
  void SetSolvedHook(SolvedFn fn, void* ctx) {
    solvedFn_ = fn;
    solvedCtx_ = ctx;
  }

  // Islands the last parallel step solved, and the thread-bound groups they formed.
  int lastIslandCount() const { return int(jobs_.size()); }
  int lastGroupCount() const { return int(groups_.size()); }

 private:
  // One island's lists, as ranges into the copies below (the island callback reuses its arrays).
  struct Job {
    int bodies, numBodies;
    int manifolds, numManifolds;
    int constraints, numConstraints;
    int root;  // union-find parent among jobs: jobs sharing a body run together
  };
  struct Group {
    int first, count;  // into order_
    int cost;
  };
  int Root(int job);
  void Unite(int a, int b);
  // Bodies a solve converts that are not the island's own: they tie jobs together.
  void NoteForeign(const btCollisionObject* body, int island, int job);
  void FormGroups();
  void SolveJob(RowSolver& solver, const Job& job);
  void ReportSolved(const Job& job);
  // Brings the solvers of the current path and the island lists up to room_.
  void TakeRoom();

  WorkerPool& pool_;
  SolvedFn solvedFn_ = nullptr;
  void* solvedCtx_ = nullptr;
  bool deferring_ = false;
  int defaultBatchSize_ = 0;
  bool twoFrictionDirections_ = false;
  StepRoom room_;
  // Counts of the step being solved, until its first solve counts the contact points.
  bool countContacts_ = false;
  int stepBodies_ = 0, stepManifolds_ = 0;
  std::unique_ptr<SizedSolver> serial_;
  std::vector<std::unique_ptr<SizedSolver>> solvers_;  // one per worker
  const btContactSolverInfo* info_ = nullptr;
  btIDebugDraw* debugDrawer_ = nullptr;
  btDispatcher* dispatcher_ = nullptr;

  RoomVector<btCollisionObject*> bodies_;
  RoomVector<btPersistentManifold*> manifolds_;
  RoomVector<btTypedConstraint*> constraints_;
  RoomVector<Job> jobs_;
  RoomVector<std::pair<const btCollisionObject*, int>> foreign_;  // body, job
  RoomVector<int> order_;                                         // jobs by group, island order within a group
  RoomVector<Group> groups_;
};

}  // namespace rt::physics_detail
