#include "runtime/physics/step_world.h"

#include "runtime/physics/island_solver.h"
#include "runtime/physics/room.h"
#include "runtime/physics/shape_bounds.h"
#include "runtime/physics/step_broadphase.h"
#include "runtime/physics/step_dispatcher.h"
#include "runtime/physics/warm_lines.h"
#include "runtime/physics/worker_pool.h"

namespace rt::physics_detail {

StepWorld::StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, IslandSolver& solver,
                     btCollisionConfiguration* config, WorkerPool& pool)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, &solver, config),
      islands_(solver),
      pool_(pool),
      ownBroadphase_(dynamic_cast<StepBroadphase*>(broadphase)),
      ownDispatcher_(dynamic_cast<StepDispatcher*>(dispatcher)) {
  // Room for a busy scene, so that steps do not grow the list as objects come and go.
  integrated_.reserve(256);
  rotations_.reserve(256);
}

int StepWorld::stepSimulation(btScalar timeStep, int maxSubSteps, btScalar fixedTimeStep) {
  inIslands_ = false;  // until a step's solve says otherwise
  return btDiscreteDynamicsWorld::stepSimulation(timeStep, maxSubSteps, fixedTimeStep);
}

bool StepWorld::AnySweeps() const {
  if (!getDispatchInfo().m_useContinuous) return false;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) return true;
  return false;
}

void StepWorld::internalSingleStepSimulation(btScalar timeStep) {
  timeStep_ = timeStep;
  // Predictive contacts of sweeping bodies join islands too: the pass then waits for them.
  // Nothing in the step changes who sweeps: asked once.
  sweeps_ = AnySweeps();
  if (ownDispatcher_ && !sweeps_) ownDispatcher_->SetSideJob(&IslandsBesideNarrowPhase, this);
  btDiscreteDynamicsWorld::internalSingleStepSimulation(timeStep);
}

void StepWorld::IslandsBesideNarrowPhase(void* self) {
  static_cast<StepWorld*>(self)->btDiscreteDynamicsWorld::calculateSimulationIslands();
}

void StepWorld::calculateSimulationIslands() {
  const bool done = ownDispatcher_ && ownDispatcher_->TakeSideJob();
  if (!done) btDiscreteDynamicsWorld::calculateSimulationIslands();
}

void StepWorld::solveConstraints(btContactSolverInfo& info) {
  inIslands_ = pool_.threadCount() > 1 && !m_applySpeculativeContactRestitution && !sweeps_;
  if (!inIslands_) {
    SolveIslands(info);
    return;
  }
  GrowTo(integrated_, m_collisionObjects.size());
  GrowTo(rotations_, m_collisionObjects.size());
  integrated_.assign(size_t(m_collisionObjects.size()), 0);
  if (rotations_.size() < integrated_.size()) rotations_.resize(integrated_.size());
  islands_.SetSolvedHook(&IntegrateSolved, this);
  SolveIslands(info);
  islands_.SetSolvedHook(nullptr, nullptr);
}

void StepWorld::SolveIslands(btContactSolverInfo& info) {
  if (!walkIslands_ || !IslandWalk::Handles(*getCollisionWorld(), *m_islandManager)) {
    btDiscreteDynamicsWorld::solveConstraints(info);
    return;
  }
  walk_.Solve(*getCollisionWorld(), m_constraints, *m_islandManager, *m_constraintSolver, info, m_debugDrawer);
}

void StepWorld::IntegrateSolved(void* ctx, btCollisionObject** bodies, int count) {
  auto* self = static_cast<StepWorld*>(ctx);
  for (int i = 0; i < count; ++i) {
    btRigidBody* body = btRigidBody::upcast(bodies[i]);
    if (!body) continue;
    self->integrateTransformsInternal(&body, 1, self->timeStep_);
    // Objects of other jobs have other indices: no two threads write one entry.
    const size_t at = size_t(body->getWorldArrayIndex());
    self->integrated_[at] = kIntegrated;
    // The write-back's rotation, while the pose is in this thread's cache.
    if (body->isActive()) {
      self->rotations_[at] = body->getWorldTransform().getRotation();
      self->integrated_[at] |= kRotated;
    }
    // A kinematic body may sit in several groups' lists: the serial pass updates it.
    if (!body->isStaticOrKinematicObject()) {
      UpdateActivation(body, self->timeStep_);
      self->integrated_[at] |= kActivated;
    }
  }
}

void StepWorld::integrateTransforms(btScalar timeStep) {
  if (!inIslands_) {
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    return;
  }
  BT_PROFILE("integrateTransforms");
  // The bodies no island's job took (asleep, kinematic), in Bullet's order.
  bool any = false;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (integrated_[size_t(body->getWorldArrayIndex())]) {
      any = true;
      continue;
    }
    integrateTransformsInternal(&body, 1, timeStep);
  }
  if (any) ++stepsIntegratedInIslands_;
}

void StepWorld::UpdateActivation(btRigidBody* body, btScalar timeStep) {
  body->updateDeactivation(timeStep);
  if (body->wantsSleeping()) {
    if (body->isStaticOrKinematicObject()) {
      body->setActivationState(ISLAND_SLEEPING);
    } else {
      if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
      if (body->getActivationState() == ISLAND_SLEEPING) {
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->setLinearVelocity(btVector3(0, 0, 0));
      }
    }
  } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
    body->setActivationState(ACTIVE_TAG);
  }
}

void StepWorld::updateActivationState(btScalar timeStep) {
  if (!inIslands_) {
    btDiscreteDynamicsWorld::updateActivationState(timeStep);
    return;
  }
  BT_PROFILE("updateActivationState");
  // The bodies no island's job updated, in Bullet's order.
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body && !(integrated_[size_t(body->getWorldArrayIndex())] & kActivated)) UpdateActivation(body, timeStep);
  }
}

void StepWorld::predictUnconstraintMotion(btScalar timeStep) {
  BT_PROFILE("predictUnconstraintMotion");
  const int n = m_nonStaticRigidBodies.size();
  for (int i = 0; i < n; ++i) {
    if (i + kWarmAhead < n) WarmBody(m_nonStaticRigidBodies[i + kWarmAhead]);
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject()) continue;
    // This layer never asks for Bullet's additional damping (its bodies keep the construction
    // info's default), so no damping leaves the velocities as they are.
    if (!skipZeroDamping_ || body->getLinearDamping() != 0 || body->getAngularDamping() != 0)
      body->applyDamping(timeStep);
    body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
  }
}

void StepWorld::updateAabbs() {
  BT_PROFILE("updateAabbs");
  const bool continuous = getDispatchInfo().m_useContinuous;
  const int n = m_collisionObjects.size();
  for (int i = 0; i < n; ++i) {
    if (i + kWarmAhead < n) WarmObject(m_collisionObjects[i + kWarmAhead]);
    // Only for the objects the pass will update: the leaf's address waits for the proxy's line,
    // and a run of resting objects passes too quickly for it to come.
    if (i + kWarmPointeesAhead < n) {
      const btCollisionObject* ahead = m_collisionObjects[i + kWarmPointeesAhead];
      if (m_forceUpdateAllAabbs || ahead->isActive()) WarmBoundsParts(ahead);
    }
    if (ownBroadphase_ && i + kWarmPointeesAhead / 2 < n) {
      const btCollisionObject* ahead = m_collisionObjects[i + kWarmPointeesAhead / 2];
      if (m_forceUpdateAllAabbs || ahead->isActive()) WarmTreeLeaf(ahead);
    }
    btCollisionObject* co = m_collisionObjects[i];
    if (!m_forceUpdateAllAabbs && !co->isActive()) continue;
    btVector3 mn, mx;
    if (!ObjectBounds(co, continuous, mn, mx)) updateSingleAabb(co);  // Bullet's own: it disables the object and reports it
    else if (ownBroadphase_) ownBroadphase_->setAabb(co->getBroadphaseHandle(), mn, mx, m_dispatcher1);
    else m_broadphasePairCache->setAabb(co->getBroadphaseHandle(), mn, mx, m_dispatcher1);
  }
}

void StepWorld::createPredictiveContacts(btScalar timeStep) {
  if (sweeps_) {
    btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
    return;
  }
  BT_PROFILE("createPredictiveContacts");
  releasePredictiveContacts();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1.f);
}

}  // namespace rt::physics_detail
