#include "runtime/physics/step_world.h"

#include "runtime/physics/island_solver.h"
#include "runtime/physics/physics_world.h"
#include "runtime/physics/room.h"
#include "runtime/physics/shape_bounds.h"
#include "runtime/physics/step_broadphase.h"
#include "runtime/physics/step_dispatcher.h"
#include "runtime/physics/warm_lines.h"
#include "runtime/physics/worker_pool.h"

namespace rt::physics_detail {

namespace {

// The sweep of a fast body: the first static surface it would pass into on its way. Other bodies
// are left to the contacts: a limb stopped short on another fighter while its chain flies on
// would tear at its joints.
struct StaticSweep final : btCollisionWorld::ClosestConvexResultCallback {
  StaticSweep(btCollisionObject* me, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), me_(me) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (other == me_ || !other->isStaticObject() || !other->hasContactResponse()) return false;
    const PhysObject* a = ObjOf(me_);
    const PhysObject* b = ObjOf(other);
    World* w = World::Get();
    return a && b && w && w->ShouldPair(a, b);
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    // Leaving a surface is no hit.
    const btVector3 n = normalInWorldSpace
                            ? r.m_hitNormalLocal
                            : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if ((m_convexToWorld - m_convexFromWorld).dot(n) >= -allowedPenetration) return 1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }

  btScalar allowedPenetration = 0;

 private:
  btCollisionObject* me_;
};

}  // namespace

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
  statics_.reserve(256);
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
    if (sweeps_)
      IntegrateWithSweeps(timeStep);
    else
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

void StepWorld::IntegrateWithSweeps(btScalar timeStep) {
  BT_PROFILE("integrateTransforms");
  // Bullet's integration, with the continuous sweep of a fast body against static geometry only:
  // the body stops where its sweep sphere meets the surface, and the contact takes it from there.
  // The static objects are walked directly: a broad-phase query inside the step would disturb
  // what the broad phase keeps for the next one.
  statics_.clear();
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btCollisionObject* co = m_collisionObjects[i];
    if (co->isStaticObject() && co->hasContactResponse() && co->getBroadphaseHandle()) statics_.push_back(co);
  }
  btTransform predicted;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    body->setHitFraction(1.f);
    if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
    body->predictIntegratedTransform(timeStep, predicted);
    const btVector3& from = body->getWorldTransform().getOrigin();
    const btScalar motion2 = (predicted.getOrigin() - from).length2();
    const btScalar threshold2 = body->getCcdSquareMotionThreshold();
    if (threshold2 != 0 && threshold2 < motion2) {
      const btScalar radius = body->getCcdSweptSphereRadius();
      btSphereShape sphere(radius);
      StaticSweep sweep(body, from, predicted.getOrigin());
      sweep.allowedPenetration = getDispatchInfo().m_allowedCcdPenetration;
      btTransform to = predicted;
      to.setBasis(body->getWorldTransform().getBasis());
      btVector3 lo = from, hi = from;
      lo.setMin(predicted.getOrigin());
      hi.setMax(predicted.getOrigin());
      lo -= btVector3(radius, radius, radius);
      hi += btVector3(radius, radius, radius);
      for (btCollisionObject* co : statics_) {
        const btBroadphaseProxy* proxy = co->getBroadphaseHandle();
        if (!TestAabbAgainstAabb2(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax)) continue;
        if (!sweep.needsCollision(co->getBroadphaseHandle())) continue;
        objectQuerySingle(&sphere, body->getWorldTransform(), to, co, co->getCollisionShape(), co->getWorldTransform(),
                          sweep, sweep.allowedPenetration);
      }
      if (sweep.hasHit() && sweep.m_closestHitFraction < 1.f) {
        body->setHitFraction(sweep.m_closestHitFraction);
        body->predictIntegratedTransform(timeStep * body->getHitFraction(), predicted);
        body->setHitFraction(0);
      }
    }
    body->proceedToTransform(predicted);
  }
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
    if (!ObjectBounds(co, continuous, mn, mx))
      updateSingleAabb(co);  // Bullet's own: it disables the object and reports it
    else if (ownBroadphase_)
      ownBroadphase_->setAabb(co->getBroadphaseHandle(), mn, mx, m_dispatcher1);
    else
      m_broadphasePairCache->setAabb(co->getBroadphaseHandle(), mn, mx, m_dispatcher1);
  }
}

void StepWorld::createPredictiveContacts(btScalar) {
  // No predictive contacts, also for sweeping bodies: their sweep in the integration stops them
  // at static surfaces, and between bodies the ordinary contacts act.
  BT_PROFILE("createPredictiveContacts");
  releasePredictiveContacts();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1.f);
}

}  // namespace rt::physics_detail
