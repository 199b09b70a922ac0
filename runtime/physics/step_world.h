#pragma once
// Internal to the physics layer: Bullet's discrete dynamics world with two of its per-body passes
// done for less. Integration splits the bodies over the worker pool: each body's new pose depends
// on that body alone, so every bit stays as the serial pass leaves it. Predictive contacts are
// made only for bodies that sweep for continuous collision; without one the pass only resets the
// hit fractions, where Bullet also predicts every body's pose and throws it away.
//
// A step with a sweeping body keeps Bullet's own passes: its sweep reads the other bodies.
#include <btBulletDynamicsCommon.h>

namespace rt::physics_detail {

class WorkerPool;

class StepWorld final : public btDiscreteDynamicsWorld {
 public:
  StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
            btCollisionConfiguration* config, WorkerPool& pool);

  // Integrations split over threads so far.
  long parallelPasses() const { return parallelPasses_; }

  // Fewer bodies than this integrate serially: the hand-off would cost more than it saves.
  static constexpr int kMinParallelBodies = 16;

 protected:
  void integrateTransforms(btScalar timeStep) override;
  void createPredictiveContacts(btScalar timeStep) override;

 private:
  // Whether a body may sweep against the world this step.
  bool AnySweeps() const;

  WorkerPool& pool_;
  long parallelPasses_ = 0;
};

}  // namespace rt::physics_detail
