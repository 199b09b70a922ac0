#include "runtime/physics/step_world.h"

#include <algorithm>

#include "runtime/physics/worker_pool.h"

namespace rt::physics_detail {

StepWorld::StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                     btCollisionConfiguration* config, WorkerPool& pool)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), pool_(pool) {}

bool StepWorld::AnySweeps() const {
  if (!getDispatchInfo().m_useContinuous) return false;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) return true;
  return false;
}

void StepWorld::integrateTransforms(btScalar timeStep) {
  const int n = m_nonStaticRigidBodies.size();
  if (pool_.threadCount() <= 1 || n < kMinParallelBodies || m_applySpeculativeContactRestitution || AnySweeps()) {
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    return;
  }
  BT_PROFILE("integrateTransforms");
  ++parallelPasses_;
  const int per = (n + pool_.threadCount() - 1) / pool_.threadCount();
  pool_.ParallelFor((n + per - 1) / per, [&](int run, int) {
    const int begin = run * per;
    integrateTransformsInternal(&m_nonStaticRigidBodies[begin], std::min(n - begin, per), timeStep);
  });
}

void StepWorld::createPredictiveContacts(btScalar timeStep) {
  if (AnySweeps()) {
    btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
    return;
  }
  BT_PROFILE("createPredictiveContacts");
  releasePredictiveContacts();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1.f);
}

}  // namespace rt::physics_detail
