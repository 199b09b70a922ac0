// Joints: building their constraints, spring joints, breaking.
#include "runtime/physics/physics_world.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/engine/game_object.h"

namespace rt::physics_detail {

namespace {

// Euler angles (x, y, z) of a rotation matrix in the order the 6-DoF constraint uses.
btVector3 EulerXYZ(const btMatrix3x3& m) {
  btScalar fi = m[0][2];
  if (fi < 1 && fi > -1) return {std::atan2(-m[1][2], m[2][2]), std::asin(m[0][2]), std::atan2(-m[0][1], m[0][0])};
  if (fi <= -1) return {-std::atan2(m[1][0], m[1][1]), -SIMD_HALF_PI, 0};
  return {std::atan2(m[1][0], m[1][1]), SIMD_HALF_PI, 0};
}

}  // namespace

void World::ApplySpringJoints(float dt) {
  for (JointRec* r : springJoints) {
    auto* sj = static_cast<SpringJoint*>(r->joint);
    if (!r->a || r->broken) continue;
    btRigidBody* a = r->a->obj_ ? r->a->obj_->rb() : nullptr;
    if (!a) continue;
    Transform* ta = sj->transform();
    Vector3 pa = ta->TransformPoint(sj->anchor_);
    Vector3 pb = sj->connectedAnchor_;
    btRigidBody* b = nullptr;
    if (Rigidbody* cb = r->b) {
      if (!cb->obj_) continue;
      b = cb->obj_->rb();
      pb = cb->transform()->TransformPoint(sj->connectedAnchor_);
    }
    Vector3 d = pb - pa;
    float dist = d.magnitude();
    float stretch = dist > sj->maxDistance_   ? dist - sj->maxDistance_
                    : dist < sj->minDistance_ ? dist - sj->minDistance_
                                              : 0.f;
    Vector3 dir = dist > 1e-6f ? d / dist : Vector3::zero;
    btVector3 va = a->getVelocityInLocalPoint(ToBt(pa) - a->getCenterOfMassPosition());
    btVector3 vb = b ? b->getVelocityInLocalPoint(ToBt(pb) - b->getCenterOfMassPosition()) : btVector3(0, 0, 0);
    float relSpeed = Vector3::Dot(FromBt(vb - va), dir);
    float mag = stretch != 0 ? sj->spring_ * stretch + sj->damper_ * relSpeed : 0.f;
    Vector3 f = dir * mag;  // on a, toward b
    r->springForce = f;
    if (mag == 0) continue;
    a->applyImpulse(ToBt(f * dt), ToBt(pa) - a->getCenterOfMassPosition());
    a->activate();
    if (b) {
      b->applyImpulse(ToBt(-f * dt), ToBt(pb) - b->getCenterOfMassPosition());
      b->activate();
    }
  }
}

// ---- joints -----------------------------------------------------------------------------------

void World::DestroyConstraint(JointRec* r) {
  if (r->constraint) {
    dynamics->removeConstraint(r->constraint.get());
    r->constraint.reset();
    jointRows -= std::exchange(r->rows, 0);
  }
  if (r->a && r->b && r->a->obj_ && r->b->obj_ && r->spring) {
    r->a->obj_->co->setIgnoreCollisionCheck(r->b->obj_->co.get(), false);
    r->b->obj_->co->setIgnoreCollisionCheck(r->a->obj_->co.get(), false);
  }
  r->a = r->b = nullptr;
}

void World::BuildJoint(JointRec* r) {
  Joint* j = r->joint;
  DestroyConstraint(r);
  Rigidbody* ra = j->GetComponent<Rigidbody>();
  if (!ra || !ra->obj_) return;
  Rigidbody* rbB = j->connectedBody_.get();
  if (j->connectedBody_.id().index != 0 && (!rbB || !rbB->obj_)) return;  // wait for the body
  r->dirty = false;
  r->a = ra;
  r->b = rbB;
  Transform* ta = j->transform();

  Vector3 x = j->axis_.sqrMagnitude() > 1e-12f ? j->axis_.normalized() : Vector3::right;
  Vector3 y0 = j->SecondaryAxis();
  Vector3 z = Vector3::Cross(x, y0);
  if (z.sqrMagnitude() < 1e-12f) z = Vector3::Cross(x, std::fabs(x.y) < 0.9f ? Vector3::up : Vector3::forward);
  z = z.normalized();
  Vector3 y = Vector3::Cross(z, x);
  btMatrix3x3 localBasis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
  btTransform objA = ToBt(ta->position(), ta->rotation());
  btTransform jointWorld(objA.getBasis() * localBasis, ToBt(ta->TransformPoint(j->anchor_)));

  if (j->autoConnected_) {
    j->connectedAnchor_ =
        rbB ? rbB->transform()->InverseTransformPoint(FromBt(jointWorld.getOrigin())) : FromBt(jointWorld.getOrigin());
  }
  btVector3 anchorB = rbB ? ToBt(rbB->transform()->TransformPoint(j->connectedAnchor_)) : ToBt(j->connectedAnchor_);

  if (r->spring) {
    if (rbB && !j->enableCollision_) {
      ra->obj_->co->setIgnoreCollisionCheck(rbB->obj_->co.get(), true);
      rbB->obj_->co->setIgnoreCollisionCheck(ra->obj_->co.get(), true);
    }
    return;
  }

  btRigidBody& bodyA = *ra->obj_->rb();
  btRigidBody& bodyB = rbB ? *rbB->obj_->rb() : btTypedConstraint::getFixedBody();
  btTransform frameA = bodyA.getWorldTransform().inverse() * jointWorld;
  btTransform frameB = (rbB ? bodyB.getWorldTransform().inverse() : btTransform::getIdentity()) *
                       btTransform(jointWorld.getBasis(), anchorB);
  // The connected body goes first. The constraint's angles are then the negation of ours (this body
  // relative to the connected one), so the limits swap and change sign.
  auto owned = std::make_unique<btGeneric6DofSpring2Constraint>(bodyB, bodyA, frameB, frameA, RO_XYZ);
  btGeneric6DofSpring2Constraint* c = owned.get();
  auto setAngular = [&](int axis, ConfigurableJointMotion m, float lowDeg, float highDeg) {
    if (m == ConfigurableJointMotion::Locked)
      c->setLimit(axis + 3, 0, 0);
    else if (m == ConfigurableJointMotion::Free)
      c->setLimit(axis + 3, 1, -1);
    else
      c->setLimit(axis + 3, -highDeg * SIMD_RADS_PER_DEG, -lowDeg * SIMD_RADS_PER_DEG);
  };
  for (int i = 0; i < 6; ++i) {
    c->setLimit(i, 0, 0);
    // Stiff stops: a limit corrects most of its error in one step and does not give.
    c->setParam(BT_CONSTRAINT_STOP_ERP, kJointStopErp, i);
    c->setParam(BT_CONSTRAINT_STOP_CFM, 0, i);
  }

  if (auto* h = dynamic_cast<HingeJoint*>(j)) {
    setAngular(0, h->useLimits_ ? ConfigurableJointMotion::Limited : ConfigurableJointMotion::Free, h->limits_.min,
               h->limits_.max);
    if (h->useSpring_) {
      c->enableSpring(3, true);
      c->setStiffness(3, h->spring_.spring);
      c->setDamping(3, h->spring_.damper);
      c->setEquilibriumPoint(3, h->spring_.targetPosition * SIMD_RADS_PER_DEG);
    }
    if (h->useMotor_) {
      c->enableMotor(3, true);
      c->setTargetVelocity(3, h->motor_.targetVelocity * SIMD_RADS_PER_DEG);
      c->setMaxMotorForce(3, h->motor_.force);
    }
  } else if (auto* cj = dynamic_cast<ConfigurableJoint*>(j)) {
    for (int i = 0; i < 3; ++i) {
      ConfigurableJointMotion m = cj->motion_[i];
      float lim = cj->linearLimit_.limit;
      if (m == ConfigurableJointMotion::Free)
        c->setLimit(i, 1, -1);
      else if (m == ConfigurableJointMotion::Limited)
        c->setLimit(i, -lim, lim);
      const JointDrive& d = cj->drive_[i];
      if (m != ConfigurableJointMotion::Locked && (d.positionSpring > 0 || d.positionDamper > 0)) {
        c->enableSpring(i, true);
        c->setStiffness(i, d.positionSpring);
        c->setDamping(i, d.positionDamper);
        c->setEquilibriumPoint(i, cj->targetPosition_[i]);
      }
    }
    setAngular(0, cj->motion_[3], cj->lowX_.limit, cj->highX_.limit);
    setAngular(1, cj->motion_[4], -cj->yLimit_.limit, cj->yLimit_.limit);
    setAngular(2, cj->motion_[5], -cj->zLimit_.limit, cj->zLimit_.limit);
    btVector3 eq = EulerXYZ(btMatrix3x3(ToBt(cj->targetRotation_)));
    for (int i = 0; i < 3; ++i) {
      const JointDrive& d = cj->drive_[i == 0 ? 3 : 4];
      if (cj->motion_[3 + i] == ConfigurableJointMotion::Locked) continue;
      if (d.positionSpring > 0 || d.positionDamper > 0) {
        c->enableSpring(3 + i, true);
        c->setStiffness(3 + i, d.positionSpring);
        c->setDamping(3 + i, d.positionDamper);
        c->setEquilibriumPoint(3 + i, eq[i]);
      }
    }
  }
  r->feedback = btJointFeedback();
  if (r->NeedsFeedback()) c->setJointFeedback(&r->feedback);
  r->constraint = std::move(owned);
  r->rows = IslandSolver::MaxRows(*c);
  jointRows += r->rows;
  dynamics->addConstraint(c, !j->enableCollision_);
  bodyA.activate(true);
  if (rbB) bodyB.activate(true);
}

namespace {

bool Movable(const btRigidBody& b) { return b.getInvMass() > 0 && b.isActive() && !b.isStaticOrKinematicObject(); }

// How far a unit push along n at r moves the point: the body's share of a correction.
btScalar PointWeight(const btRigidBody& b, const btVector3& r, const btVector3& n) {
  const btVector3 rn = r.cross(n);
  return b.getInvMass() + rn.dot(b.getInvInertiaTensorWorld() * rn);
}

void Displace(btRigidBody& b, const btVector3& r, const btVector3& push) {
  btTransform t = b.getCenterOfMassTransform();
  t.getOrigin() += push * b.getInvMass() * b.getLinearFactor();
  const btVector3 turn = (b.getInvInertiaTensorWorld() * r.cross(push)) * b.getAngularFactor();
  btQuaternion q = t.getRotation();
  q += btQuaternion(turn.x(), turn.y(), turn.z(), 0) * q * btScalar(0.5);
  t.setRotation(q.normalized());
  b.setCenterOfMassTransform(t);
}

}  // namespace

namespace {

// The constraint of a joint with every linear axis locked, or null.
btGeneric6DofSpring2Constraint* LockedJoint(const JointRec& r) {
  if (r.broken || !r.constraint || !r.constraint->isEnabled()) return nullptr;
  auto* c = static_cast<btGeneric6DofSpring2Constraint*>(r.constraint.get());
  const btTranslationalLimitMotor2* lin = c->getTranslationalLimitMotor();
  if (lin->m_lowerLimit != btVector3(0, 0, 0) || lin->m_upperLimit != btVector3(0, 0, 0)) return nullptr;
  return c;
}

}  // namespace

void World::HoldChains() {
  pinDepth.assign(size_t(dynamics->getNumCollisionObjects()), 0);
  // Outward from the fixed bodies, one joint further each round (a body chain is short).
  for (int depth = 1;; ++depth) {
    bool grew = false;
    for (auto& rec : joints) {
      btGeneric6DofSpring2Constraint* c = LockedJoint(*rec);
      if (!c) continue;
      btRigidBody& a = c->getRigidBodyA();
      btRigidBody& b = c->getRigidBodyB();
      const bool moveA = Movable(a), moveB = Movable(b);
      if (!moveA && !moveB) continue;
      // `from` holds `to` when it is fixed (the first round) or was held the round before.
      const auto reach = [&](btRigidBody& from, bool fromMoves, btRigidBody& to) {
        const int held = fromMoves ? PinDepth(from) : 0;
        if ((fromMoves ? held != depth - 1 || held == 0 : depth != 1) || PinDepth(to) != 0) return;
        pinDepth[size_t(to.getWorldArrayIndex())] = depth;
        grew = true;
      };
      if (moveB) reach(a, moveA, b);
      if (moveA) reach(b, moveB, a);
    }
    if (!grew) break;
  }
}

bool World::ProjectJointPass() {
  bool moved = false;
  for (auto& rec : joints) {
    JointRec* r = rec.get();
    btGeneric6DofSpring2Constraint* c = LockedJoint(*r);
    if (!c) continue;
    btRigidBody& a = c->getRigidBodyA();
    btRigidBody& b = c->getRigidBodyB();
    const btVector3 pa = a.getCenterOfMassTransform() * c->getFrameOffsetA().getOrigin();
    const btVector3 pb = b.getCenterOfMassTransform() * c->getFrameOffsetB().getOrigin();
    const btVector3 gap = pb - pa;
    const btScalar len = gap.length();
    if (len <= kJointProjectionSlop) continue;
    const btVector3 n = gap / len;
    const btVector3 ra = pa - a.getCenterOfMassPosition();
    const btVector3 rb = pb - b.getCenterOfMassPosition();
    // A part that rests on fixed geometry holds still while the part it carries comes to it, as
    // long as that one is free: pulling the light foot to the heavy body would press it back in.
    bool moveA = Movable(a), moveB = Movable(b);
    // A chain held by a pin comes to it: the part nearer the pin holds still (as a joint with
    // projection would move the free end only), so the pin does not stretch the racer's joints.
    const int da = PinDepth(a), db = PinDepth(b);
    if (moveA && moveB && da != db)
      ((da != 0 && (db == 0 || da < db)) ? moveA : moveB) = false;
    else if (moveA && moveB && Grounded(a) != Grounded(b))
      (Grounded(a) ? moveA : moveB) = false;
    const btScalar w = (moveA ? PointWeight(a, ra, n) : 0) + (moveB ? PointWeight(b, rb, n) : 0);
    if (w <= 0) continue;
    const btVector3 push = n * ((len - kJointProjectionSlop) / w);
    if (moveA) {
      Displace(a, ra, push);
      dynamics->ForgetSolvedRotation(&a);
    }
    if (moveB) {
      Displace(b, rb, -push);
      dynamics->ForgetSolvedRotation(&b);
    }
    moved = true;
  }
  return moved;
}

bool World::ProjectStaticContactPass() {
  bool moved = false;
  const int n = dispatcher->getNumManifolds();
  for (int m = 0; m < n; ++m) {
    btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
    const btCollisionObject* o0 = manifold->getBody0();
    const btCollisionObject* o1 = manifold->getBody1();
    if (!o0->hasContactResponse() || !o1->hasContactResponse()) continue;
    // Only a moving body against fixed geometry: between two moving bodies the solver's contacts
    // are enough, and fixed geometry is where a pressed limb gets stuck.
    btRigidBody* body = nullptr;
    bool first = false;
    if (o1->isStaticOrKinematicObject())
      body = const_cast<btRigidBody*>(btRigidBody::upcast(o0)), first = true;
    else if (o0->isStaticOrKinematicObject())
      body = const_cast<btRigidBody*>(btRigidBody::upcast(o1));
    if (!body || !Movable(*body)) continue;
    const btTransform& t0 = o0->getWorldTransform();
    const btTransform& t1 = o1->getWorldTransform();
    for (int i = 0; i < manifold->getNumContacts(); ++i) {
      const btManifoldPoint& pt = manifold->getContactPoint(i);
      const btVector3 p0 = t0 * pt.m_localPointA;
      const btVector3 p1 = t1 * pt.m_localPointB;
      const btScalar into = -(p0 - p1).dot(pt.m_normalWorldOnB);
      if (into <= 0) continue;
      grounded[size_t(body->getWorldArrayIndex())] = 1;
      const btScalar depth = into - kContactProjectionSlop;
      if (depth <= 0) continue;
      // The normal points from body 1 to body 0: out of the fixed geometry when body 0 moves.
      const btVector3 out = first ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
      const btVector3 at = first ? p0 : p1;
      const btVector3 r = at - body->getCenterOfMassPosition();
      const btScalar w = PointWeight(*body, r, out);
      if (w <= 0) continue;
      Displace(*body, r, out * (depth / w));
      dynamics->ForgetSolvedRotation(body);
      moved = true;
    }
  }
  return moved;
}

void World::ProjectJoints() {
  // The solver's joint rows act on velocities: a hard push on a light end link (a punch, a hit)
  // turns it further in one step than the rows can hold, and the joint opens; and a light part
  // under a heavy one (a shin under the body) is pressed into the floor faster than its contact
  // pushes it out. Moving the bodies back (by their inverse masses and inertias, speeds untouched)
  // keeps the chain together and out of fixed geometry.
  grounded.assign(size_t(dynamics->getNumCollisionObjects()), 0);
  HoldChains();
  for (int pass = 0; pass < kJointProjectionPasses; ++pass) {
    const bool lifted = ProjectStaticContactPass();
    const bool joined = ProjectJointPass();
    if (!joined && !lifted) break;
  }
}

bool World::CheckBreaks() {
  bool broke = false;
  for (size_t i = 0; i < joints.size(); ++i) {
    JointRec* r = joints[i].get();
    Joint* j = r->joint;
    if (r->broken || !r->a) continue;
    if (!std::isfinite(j->breakForce_) && !std::isfinite(j->breakTorque_)) continue;
    float force = 0, torque = 0;
    if (r->constraint) {
      force = r->feedback.m_appliedForceBodyB.length();
      torque = r->feedback.m_appliedTorqueBodyB.length();
    } else {
      force = r->springForce.magnitude();
    }
    if (force <= j->breakForce_ && torque <= j->breakTorque_) continue;
    r->broken = true;
    broke = true;
    Rigidbody* a = r->a;
    Rigidbody* b = r->b;
    DestroyConstraint(r);
    WakeBody(a);
    WakeBody(b);
    Ref<Joint> ref(j);
    float bf = j->breakForce_;
    receiverScratch.clear();
    for (Component* comp : j->gameObject()->components())
      if (auto* mb = dynamic_cast<ScriptBehaviour*>(comp)) receiverScratch.emplace_back(mb);
    const RoomVector<Ref<ScriptBehaviour>> receivers(receiverScratch.begin(), receiverScratch.end());
    for (auto& m : receivers)
      if (ScriptBehaviour* mb = m.get(); mb && !mb->IsDestroyQueued()) mb->OnJointBreak(bf);
    if (Joint* alive = ref.get()) Object::Destroy(alive);
  }
  return broke;
}

}  // namespace rt::physics_detail
