#include "runtime/physics/rigidbody.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/physics/physics_world.h"

namespace rt {

using physics_detail::FromBt;
using physics_detail::ToBt;
using physics_detail::World;

namespace {
// The world with attachments up to date, or null when the body is not in it.
btRigidBody* Body(const Rigidbody* rb, physics_detail::PhysObject* obj) {
  if (!obj) return nullptr;
  if (World* w = World::Get(); w && w->topologyDirty && !w->stepping) w->Sync();
  return obj->rb();
}
}  // namespace

Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;  // the world owns what obj_ points to

// A body joins the world when it is enabled, not when it is created.
void Rigidbody::Awake() {}
void Rigidbody::OnEnable() { World::Ensure().Register(this); }
void Rigidbody::OnDisable() {
  if (World* w = World::Get()) w->Unregister(this);
}
void Rigidbody::OnKill() {
  if (World* w = World::Get()) w->Unregister(this);
  Component::OnKill();
}

void Rigidbody::ApplyFactors() {
  if (!obj_) return;
  int c = int(constraints_);
  btRigidBody* b = obj_->rb();
  b->setLinearFactor(btVector3(c & 2 ? 0 : 1, c & 4 ? 0 : 1, c & 8 ? 0 : 1));
  b->setAngularFactor(btVector3(c & 16 ? 0 : 1, c & 32 ? 0 : 1, c & 64 ? 0 : 1));
  // Zero what is frozen now, as the engine does.
  b->setLinearVelocity(b->getLinearVelocity() * b->getLinearFactor());
  b->setAngularVelocity(b->getAngularVelocity() * b->getAngularFactor());
}

void Rigidbody::SetMass(float m) {
  if (!(m > 0)) {
    Debug::LogWarning("Mass must be greater than 0.");
    m = 1e-7f;
  }
  mass_ = m;
  if (!inertiaSet_) {
    if (World* w = World::Get(); w && obj_) w->MarkBodyDirty(this);
  } else if (obj_) {
    World::Get()->ApplyBodySettings(this);
  }
}

void Rigidbody::SetDrag(float d) { drag_ = std::max(0.f, d); }
void Rigidbody::SetAngularDrag(float d) { angularDrag_ = std::max(0.f, d); }
void Rigidbody::SetUseGravity(bool on) {
  useGravity_ = on;
  if (obj_) World::Get()->ApplyBodySettings(this);
}
void Rigidbody::SetIsKinematic(bool on) {
  if (on == isKinematic_) return;
  isKinematic_ = on;
  // A kinematic body takes no pushes: those not yet stepped are dropped, not kept for its return.
  if (on) DropPending();
  if (World* w = World::Get(); w && obj_) {
    if (on) {
      obj_->rb()->setLinearVelocity(btVector3(0, 0, 0));
      obj_->rb()->setAngularVelocity(btVector3(0, 0, 0));
    }
    w->ApplyBodySettings(this);
    // Pairs that depend on the body moving are decided again.
    w->dynamics->refreshBroadphaseProxy(obj_->co.get());
    w->orderDirty = true;
  }
}
void Rigidbody::SetConstraints(RigidbodyConstraints c) {
  constraints_ = c;
  ApplyFactors();
}
void Rigidbody::SetMaxAngularVelocity(float w) { maxAngularVelocity_ = std::max(0.f, w); }
void Rigidbody::SetDetectCollisions(bool on) {
  if (on == detectCollisions_) return;
  detectCollisions_ = on;
  if (World* w = World::Get(); w && obj_ && obj_->inWorld) w->dynamics->refreshBroadphaseProxy(obj_->co.get());
}

Vector3 Rigidbody::centerOfMass() const {
  Body(this, obj_);
  return com_;
}
void Rigidbody::SetCenterOfMass(const Vector3& c) {
  comSet_ = true;
  com_ = c;
  if (World* w = World::Get(); w && obj_) w->MarkBodyDirty(this);
}
void Rigidbody::ResetCenterOfMass() {
  comSet_ = false;
  if (World* w = World::Get(); w && obj_) w->MarkBodyDirty(this);
}
Vector3 Rigidbody::worldCenterOfMass() const {
  Body(this, obj_);
  return transform()->position() + transform()->rotation() * com_;
}
Vector3 Rigidbody::inertiaTensor() const {
  Body(this, obj_);
  return inertia_;
}
void Rigidbody::SetInertiaTensor(const Vector3& t) {
  inertiaSet_ = true;
  inertia_ = t;
  if (World* w = World::Get(); w && obj_) w->ApplyBodySettings(this);
}
void Rigidbody::ResetInertiaTensor() {
  inertiaSet_ = false;
  if (World* w = World::Get(); w && obj_) w->MarkBodyDirty(this);
}

Vector3 Rigidbody::velocity() const {
  btRigidBody* b = Body(this, obj_);
  return b ? FromBt(b->getLinearVelocity()) : Vector3::zero;
}
void Rigidbody::SetVelocity(const Vector3& v) {
  btRigidBody* b = Body(this, obj_);
  if (!b || isKinematic_) return;
  // Bullet's velocity write ignores the linear factor: apply the frozen axes here.
  b->setLinearVelocity(ToBt(v) * b->getLinearFactor());
  if (v.sqrMagnitude() > 0) b->activate(true);
}
Vector3 Rigidbody::angularVelocity() const {
  btRigidBody* b = Body(this, obj_);
  return b ? FromBt(b->getAngularVelocity()) : Vector3::zero;
}
void Rigidbody::SetAngularVelocity(const Vector3& w) {
  btRigidBody* b = Body(this, obj_);
  if (!b || isKinematic_) return;
  btVector3 v = ToBt(w) * b->getAngularFactor();
  float lim = maxAngularVelocity_;
  if (v.length2() > lim * lim) v *= lim / v.length();
  b->setAngularVelocity(v);
  if (w.sqrMagnitude() > 0) b->activate(true);
}

Vector3 Rigidbody::position() const { return transform()->position(); }
void Rigidbody::SetPosition(const Vector3& p) { transform()->SetPosition(p); }
Quaternion Rigidbody::rotation() const { return transform()->rotation(); }
void Rigidbody::SetRotation(const Quaternion& q) { transform()->SetRotation(q); }
void Rigidbody::MovePosition(const Vector3& p) {
  movePos_ = p;
  hasMove_ = true;
}
void Rigidbody::MoveRotation(const Quaternion& q) {
  moveRot_ = Quaternion::Normalize(q);
  hasMoveRot_ = true;
}

bool Rigidbody::IsSleeping() const {
  btRigidBody* b = Body(this, obj_);
  return b && !b->isActive();
}
void Rigidbody::Sleep() {
  btRigidBody* b = Body(this, obj_);
  if (!b || isKinematic_) return;
  b->setLinearVelocity(btVector3(0, 0, 0));
  b->setAngularVelocity(btVector3(0, 0, 0));
  b->setActivationState(ISLAND_SLEEPING);
}
void Rigidbody::WakeUp() {
  if (btRigidBody* b = Body(this, obj_)) b->activate(true);
}

void Rigidbody::DropPending() {
  linImpulse_ = linDv_ = angImpulse_ = angDw_ = Vector3::zero;
  hasPending_ = false;
}

void Rigidbody::Pending(Vector3& sum, Vector3 v) {
  // Pushes on a kinematic body have no effect (nor later, once it moves again).
  if (isKinematic_) return;
  // Only the sum a push feeds is added to: the sums start at zero and only grow by additions, so
  // they are never -0 and adding zero to the others would leave them as they are.
  sum += v;
  hasPending_ = true;
  // A force wakes the body (Bullet's own calls do not); a body awake with its sleep timer at zero
  // is left as it is (the call would only set both again: bodies take many pushes per step).
  if (obj_ && !isKinematic_) {
    btRigidBody* b = obj_->rb();
    const bool timerAtZero = std::bit_cast<uint32_t>(b->getDeactivationTime()) == 0;
    if (b->getActivationState() != ACTIVE_TAG || !timerAtZero) b->activate(true);
  }
}

void Rigidbody::AddForce(const Vector3& f, ForceMode mode) {
  if (!f.IsFinite()) {
    Debug::LogError("AddForce: the force is not finite.");
    return;
  }
  switch (mode) {
    case ForceMode::Force:
      Pending(linImpulse_, f * Time::fixedDeltaTime());
      break;
    case ForceMode::Impulse:
      Pending(linImpulse_, f);
      break;
    case ForceMode::Acceleration:
      Pending(linDv_, f * Time::fixedDeltaTime());
      break;
    case ForceMode::VelocityChange:
      Pending(linDv_, f);
      break;
  }
}
void Rigidbody::AddRelativeForce(const Vector3& f, ForceMode mode) { AddForce(transform()->rotation() * f, mode); }

void Rigidbody::AddTorque(const Vector3& t, ForceMode mode) {
  if (!t.IsFinite()) {
    Debug::LogError("AddTorque: the torque is not finite.");
    return;
  }
  switch (mode) {
    case ForceMode::Force:
      Pending(angImpulse_, t * Time::fixedDeltaTime());
      break;
    case ForceMode::Impulse:
      Pending(angImpulse_, t);
      break;
    case ForceMode::Acceleration:
      Pending(angDw_, t * Time::fixedDeltaTime());
      break;
    case ForceMode::VelocityChange:
      Pending(angDw_, t);
      break;
  }
}
void Rigidbody::AddRelativeTorque(const Vector3& t, ForceMode mode) { AddTorque(transform()->rotation() * t, mode); }

void Rigidbody::AddForceAtPosition(const Vector3& f, const Vector3& position, ForceMode mode) {
  AddForce(f, mode);
  AddTorque(Vector3::Cross(position - worldCenterOfMass(), f), mode);
}

void Rigidbody::AddExplosionForce(float force, const Vector3& center, float radius, float upwards, ForceMode mode) {
  Vector3 com = worldCenterOfMass();
  float dist = Vector3::Distance(com, center);
  if (radius > 0 && dist >= radius) return;
  float scale = radius > 0 ? 1 - dist / radius : 1;
  Vector3 dir = com - (center - Vector3::up * upwards);
  dir = dir.sqrMagnitude() > 1e-12f ? dir.normalized() : Vector3::up;
  AddForce(dir * (force * scale), mode);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& p) const {
  btRigidBody* b = Body(this, obj_);
  if (!b) return Vector3::zero;
  return FromBt(b->getVelocityInLocalPoint(ToBt(p) - b->getCenterOfMassPosition()));
}

}  // namespace rt
