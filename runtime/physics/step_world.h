#pragma once
// Internal to the physics layer: Bullet's discrete dynamics world with two of its per-body passes
// done for less. With the islands solved on the worker pool, each island's bodies are integrated
// right after their group is solved, on the same thread, while their data is still in its cache:
// a body's new pose depends on that body alone, and no other group reads it, so every bit stays
// as the serial pass leaves it. Predictive contacts are made only for bodies that sweep for
// continuous collision; without one the pass only resets the hit fractions, where Bullet also
// predicts every body's pose and throws it away.
//
// A step with a sweeping body keeps Bullet's own passes: its sweep reads the other bodies.
//
// Motion prediction skips Bullet's damping of bodies without damping: it multiplies their velocities
// by pow(1, dt), which is 1, at the cost of two pow calls per body and step.
//
// The bound update boxes the game's common shapes inline and reuses a body's box for its predicted
// pose when that is the same pose (between steps, where queries refresh the bounds).
//
// Each dynamic body's activation (sleep timer, wish to sleep) is updated by its island's job after
// its integration: Bullet's pass does it body by body from that body's own velocities and state.
//
// The islands are found while the workers run the narrow phase: Bullet's island pass reads the
// pairs of the broad phase (not their contacts), the objects' flags and the joints, and writes
// island tags, companion ids and hit fractions, none of which the narrow phase reads or writes.
//
// The constraint solve is walked by our IslandWalk, whose lists are sized from the world's counts
// where Bullet's grow as islands merge mid-fight.
#include <btBulletDynamicsCommon.h>

#include <vector>

#include "runtime/physics/island_walk.h"

namespace rt::physics_detail {

class IslandSolver;
class StepBroadphase;
class StepDispatcher;
class WorkerPool;

class StepWorld final : public btDiscreteDynamicsWorld {
 public:
  StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, IslandSolver& solver,
            btCollisionConfiguration* config, WorkerPool& pool);

  void solveConstraints(btContactSolverInfo& info) override;
  // Bullet's bound update, the same bits, with the common shapes boxed without virtual calls.
  void updateAabbs() override;

  const IslandWalk& islandWalk() const { return walk_; }
  // Off: Bullet's own walk, whose lists grow as islands merge (for comparisons).
  void SetWalkIslands(bool on) { walkIslands_ = on; }
  // Off: Bullet's own motion prediction, damping every body (for comparisons).
  void SetSkipZeroDamping(bool on) { skipZeroDamping_ = on; }

  // The rotation of an active body's pose after this step's integration, when its island's job
  // worked it out (btTransform::getRotation of the new pose); null otherwise.
  const btQuaternion* SolvedRotation(const btCollisionObject* body) const {
    const int i = body->getWorldArrayIndex();
    if (!inIslands_ || i < 0 || size_t(i) >= integrated_.size() || !(integrated_[size_t(i)] & kRotated)) return nullptr;
    return &rotations_[size_t(i)];
  }
  // The body's pose changed after its island's job: the write-back reads the pose itself.
  void ForgetSolvedRotation(const btCollisionObject* body) {
    const int i = body->getWorldArrayIndex();
    if (i >= 0 && size_t(i) < integrated_.size()) integrated_[size_t(i)] &= char(~kRotated);
  }

  int stepSimulation(btScalar timeStep, int maxSubSteps = 1,
                     btScalar fixedTimeStep = btScalar(1.) / btScalar(60.)) override;

  // Steps so far whose bodies were integrated (some or all) in the islands' jobs.
  long stepsIntegratedInIslands() const { return stepsIntegratedInIslands_; }

 protected:
  void internalSingleStepSimulation(btScalar timeStep) override;
  void integrateTransforms(btScalar timeStep) override;
  void createPredictiveContacts(btScalar timeStep) override;
  void predictUnconstraintMotion(btScalar timeStep) override;
  void updateActivationState(btScalar timeStep) override;
  void calculateSimulationIslands() override;

 private:
  // Whether a body may sweep against the world this step.
  bool AnySweeps() const;
  static void IntegrateSolved(void* self, btCollisionObject** bodies, int count);
  // The serial integration of a step with sweeping bodies.
  void IntegrateWithSweeps(btScalar timeStep);
  // Bullet's activation update of one body after the step.
  static void UpdateActivation(btRigidBody* body, btScalar timeStep);
  static void IslandsBesideNarrowPhase(void* self);
  // The islands' solve: our walk, or Bullet's where ours does not reproduce it.
  void SolveIslands(btContactSolverInfo& info);

  IslandSolver& islands_;
  WorkerPool& pool_;
  StepBroadphase* ownBroadphase_;  // the broad phase when it is ours: called without the virtual hop
  StepDispatcher* ownDispatcher_;  // the dispatcher when it is ours: it may run the islands' pass
  btScalar timeStep_ = 0;
  bool inIslands_ = false;  // this step integrates in the islands' jobs
  bool sweeps_ = false;     // a body may sweep this step (AnySweeps at the step's start)
  // Per collision object, what its island's job did this step (threads write their own): it
  // integrated the body, left the rotation of its new pose in `rotations_` (the pose write-back
  // reads it), updated its activation.
  static constexpr char kIntegrated = 1, kRotated = 2, kActivated = 4;
  std::vector<char> integrated_;
  std::vector<btQuaternion> rotations_;
  std::vector<btCollisionObject*> statics_;  // a sweeping step's static objects
  long stepsIntegratedInIslands_ = 0;
  IslandWalk walk_;
  bool walkIslands_ = true;
  bool skipZeroDamping_ = true;
};

}  // namespace rt::physics_detail
