/*
 * Connects joint components to the physics world. Enabling a joint registers it, and disabling or
 * killing it unregisters it. Most setters store their value and mark the joint dirty, so the
 * physics objects are not touched here; the break limits only refresh the feedback. Force, torque
 * and angle are read back through the world's record, which may be absent or hold no constraint.
 */
#include "runtime/physics/joint.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "runtime/engine/game_object.h"
#include "runtime/physics/physics_world.h"

namespace rt {

using physics_detail::FromBt;
using physics_detail::World;

Joint::~Joint() = default;  // the world owns rec_

void Joint::Awake() {
  // A joint moves a body: give the object one when it has none.
  if (!GetComponent<Rigidbody>()) gameObject()->AddComponent<Rigidbody>();
}
void Joint::OnEnable() { World::Ensure().Register(this); }
void Joint::OnDisable() {
  // Enabling creates the world if needed; leaving must not, so a missing world is skipped.
  if (World* w = World::Get()) w->Unregister(this);
}
void Joint::OnKill() {
  if (World* w = World::Get()) w->Unregister(this);
  Component::OnKill();
}
// Setters call this without comparing values, so writing an equal value marks the joint too.
void Joint::Changed() {
  if (World* w = World::Get()) w->MarkJointDirty(this);
}

Vector3 Joint::SecondaryAxis() const { return Vector3::up; }

void Joint::SetConnectedBody(Rigidbody* rb) {
  connectedBody_ = rb;
  Changed();
}
void Joint::SetAnchor(const Vector3& a) {
  anchor_ = a;
  Changed();
}
void Joint::SetConnectedAnchor(const Vector3& a) {
  connectedAnchor_ = a;
  Changed();
}
void Joint::SetAutoConfigureConnectedAnchor(bool on) {
  autoConnected_ = on;
  Changed();
}
void Joint::SetAxis(const Vector3& a) {
  axis_ = a;
  Changed();
}
// Goes around Changed: a new threshold leaves the built joint and its reference pose alone.
void Joint::SetBreakForce(float f) {
  breakForce_ = f;
  if (World* w = World::Get()) w->UpdateFeedback(this);
}
void Joint::SetBreakTorque(float t) {
  breakTorque_ = t;
  if (World* w = World::Get()) w->UpdateFeedback(this);
}
void Joint::SetEnableCollision(bool on) {
  enableCollision_ = on;
  Changed();
}
// Const because the getters call it. Without a record the request is not remembered, so a later
// read has to ask again.
void Joint::WatchForces() const {
  if (!rec_ || rec_->watchForces) return;
  rec_->watchForces = true;
  if (World* w = World::Get()) w->UpdateFeedback(const_cast<Joint*>(this));
}
Vector3 Joint::currentForce() const {
  WatchForces();
  if (!rec_) return Vector3::zero;
  // With no Bullet constraint there is no feedback to read, so the force comes from the record.
  if (!rec_->constraint) return rec_->springForce;
  return FromBt(rec_->feedback.m_appliedForceBodyB);
}
Vector3 Joint::currentTorque() const {
  WatchForces();
  return rec_ && rec_->constraint ? FromBt(rec_->feedback.m_appliedTorqueBodyB) : Vector3::zero;
}

void HingeJoint::SetUseLimits(bool on) {
  useLimits_ = on;
  Changed();
}
void HingeJoint::SetLimits(const JointLimits& l) {
  limits_ = l;
  Changed();
}
void HingeJoint::SetUseSpring(bool on) {
  useSpring_ = on;
  Changed();
}
void HingeJoint::SetSpring(const JointSpring& s) {
  spring_ = s;
  Changed();
}
void HingeJoint::SetUseMotor(bool on) {
  useMotor_ = on;
  Changed();
}
void HingeJoint::SetMotor(const JointMotor& m) {
  motor_ = m;
  Changed();
}
// Zero until the joint is built. A constraint angle of 0.5 rad returns about -28.6 degrees.
float HingeJoint::angle() const {
  const physics_detail::JointRec* r = rec();
  if (!r || !r->constraint) return 0;
  auto* c = static_cast<btGeneric6DofSpring2Constraint*>(r->constraint.get());
  // Refreshes the cached angles from the bodies' present poses before one is read.
  c->calculateTransforms();
  // The constraint measures the connected body relative to this one.
  return -c->getAngle(0) * SIMD_DEGS_PER_RAD;
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3& a) {
  secondaryAxis_ = a;
  Changed();
}
// Slots 0 to 2 are linear x, y, z and 3 to 5 angular; the index is not checked.
void ConfigurableJoint::SetMotion(int i, ConfigurableJointMotion m) {
  motion_[i] = m;
  Changed();
}
// Only five slots: 4 serves both angular Y and Z, so motion index 5 has no counterpart here.
void ConfigurableJoint::SetDrive(int i, const JointDrive& d) {
  drive_[i] = d;
  Changed();
}
void ConfigurableJoint::SetLinearLimit(const SoftJointLimit& l) {
  linearLimit_ = l;
  Changed();
}
void ConfigurableJoint::SetLowAngularXLimit(const SoftJointLimit& l) {
  lowX_ = l;
  Changed();
}
void ConfigurableJoint::SetHighAngularXLimit(const SoftJointLimit& l) {
  highX_ = l;
  Changed();
}
void ConfigurableJoint::SetAngularYLimit(const SoftJointLimit& l) {
  yLimit_ = l;
  Changed();
}
void ConfigurableJoint::SetAngularZLimit(const SoftJointLimit& l) {
  zLimit_ = l;
  Changed();
}
// Moving a target marks the whole joint dirty, just as a new axis or limit does.
void ConfigurableJoint::SetTargetPosition(const Vector3& p) {
  targetPosition_ = p;
  Changed();
}
void ConfigurableJoint::SetTargetRotation(const Quaternion& q) {
  targetRotation_ = q;
  Changed();
}

}  // namespace rt
