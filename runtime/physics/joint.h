#pragma once
// Joints between a body and a connected body (or the world). A joint is built at the first physics
// step after it is added or changed, from the poses at that moment. Joined bodies do not collide.
//
// Angles: the angle about a joint axis is the rotation of this body relative to the connected body
// (Quaternion::AngleAxis(angle, axis) turns the connected body's joint frame into this body's).
#include <limits>

#include "runtime/engine/component.h"
#include "runtime/physics/physics.h"

class btTypedConstraint;

namespace rt {

namespace physics_detail {
struct World;
struct JointRec;
}  // namespace physics_detail

struct JointLimits {
  float min = 0;  // degrees
  float max = 0;
  float bounciness = 0;
};
struct JointSpring {
  float spring = 0;
  float damper = 0;
  float targetPosition = 0;  // degrees
};
struct JointMotor {
  float targetVelocity = 0;  // degrees per second
  float force = 0;
  bool freeSpin = false;
};
struct SoftJointLimit {
  float limit = 0;  // degrees for angles, metres for the linear limit
  float bounciness = 0;
  float contactDistance = 0;
};
struct JointDrive {
  float positionSpring = 0;
  float positionDamper = 0;
  float maximumForce = std::numeric_limits<float>::max();
};
enum class ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 };

class Joint : public Component {
 public:
  ~Joint() override;

  Rigidbody* connectedBody() const { return connectedBody_.get(); }
  void SetConnectedBody(Rigidbody* rb);
  // Local space of this body's object.
  const Vector3& anchor() const { return anchor_; }
  void SetAnchor(const Vector3& a);
  // Local space of the connected body's object (world without one). Computed when the joint is
  // built from where the anchor is, unless autoConfigureConnectedAnchor is off.
  Vector3 connectedAnchor() const { return connectedAnchor_; }
  void SetConnectedAnchor(const Vector3& a);
  bool autoConfigureConnectedAnchor() const { return autoConnected_; }
  void SetAutoConfigureConnectedAnchor(bool on);
  const Vector3& axis() const { return axis_; }
  void SetAxis(const Vector3& a);
  // Force (newtons) and torque above which the joint breaks: it is destroyed and the object's
  // behaviours get OnJointBreak(force) once.
  float breakForce() const { return breakForce_; }
  void SetBreakForce(float f);
  float breakTorque() const { return breakTorque_; }
  void SetBreakTorque(float t);
  bool enableCollision() const { return enableCollision_; }
  void SetEnableCollision(bool on);
  // Force and torque the joint applied in the last step. Joints that cannot break report them
  // from the first read on: that read gives zero, later ones the step before.
  Vector3 currentForce() const;
  Vector3 currentTorque() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnKill() override;
  void Changed();
  // The joint's secondary axis (perpendicular to axis), in local space.
  virtual Vector3 SecondaryAxis() const;
  const physics_detail::JointRec* rec() const { return rec_; }
  void WatchForces() const;

 private:
  friend struct physics_detail::World;
  Ref<Rigidbody> connectedBody_;
  Vector3 anchor_;
  Vector3 connectedAnchor_;
  Vector3 axis_{1, 0, 0};
  bool autoConnected_ = true;
  float breakForce_ = std::numeric_limits<float>::infinity();
  float breakTorque_ = std::numeric_limits<float>::infinity();
  bool enableCollision_ = false;
  physics_detail::JointRec* rec_ = nullptr;
};

class FixedJoint final : public Joint {};

class HingeJoint final : public Joint {
 public:
  bool useLimits() const { return useLimits_; }
  void SetUseLimits(bool on);
  JointLimits limits() const { return limits_; }
  void SetLimits(const JointLimits& l);
  bool useSpring() const { return useSpring_; }
  void SetUseSpring(bool on);
  JointSpring spring() const { return spring_; }
  void SetSpring(const JointSpring& s);
  bool useMotor() const { return useMotor_; }
  void SetUseMotor(bool on);
  JointMotor motor() const { return motor_; }
  void SetMotor(const JointMotor& m);
  // Degrees, relative to the pose at build time.
  float angle() const;

 private:
  friend struct physics_detail::World;
  bool useLimits_ = false, useSpring_ = false, useMotor_ = false;
  JointLimits limits_;
  JointSpring spring_;
  JointMotor motor_;
};

// Pulls the anchors together like a spring once their distance leaves [minDistance, maxDistance].
class SpringJoint final : public Joint {
 public:
  float spring() const { return spring_; }
  void SetSpring(float s) { spring_ = s; }
  float damper() const { return damper_; }
  void SetDamper(float d) { damper_ = d; }
  float minDistance() const { return minDistance_; }
  void SetMinDistance(float d) { minDistance_ = d; }
  float maxDistance() const { return maxDistance_; }
  void SetMaxDistance(float d) { maxDistance_ = d; }

 private:
  friend struct physics_detail::World;
  float spring_ = 10, damper_ = 0.2f, minDistance_ = 0, maxDistance_ = 0;
};

class ConfigurableJoint final : public Joint {
 public:
  const Vector3& secondaryAxis() const { return secondaryAxis_; }
  void SetSecondaryAxis(const Vector3& a);
  ConfigurableJointMotion xMotion() const { return motion_[0]; }
  ConfigurableJointMotion yMotion() const { return motion_[1]; }
  ConfigurableJointMotion zMotion() const { return motion_[2]; }
  ConfigurableJointMotion angularXMotion() const { return motion_[3]; }
  ConfigurableJointMotion angularYMotion() const { return motion_[4]; }
  ConfigurableJointMotion angularZMotion() const { return motion_[5]; }
  void SetXMotion(ConfigurableJointMotion m) { SetMotion(0, m); }
  void SetYMotion(ConfigurableJointMotion m) { SetMotion(1, m); }
  void SetZMotion(ConfigurableJointMotion m) { SetMotion(2, m); }
  void SetAngularXMotion(ConfigurableJointMotion m) { SetMotion(3, m); }
  void SetAngularYMotion(ConfigurableJointMotion m) { SetMotion(4, m); }
  void SetAngularZMotion(ConfigurableJointMotion m) { SetMotion(5, m); }
  // Distance from the anchor that limited linear axes allow.
  SoftJointLimit linearLimit() const { return linearLimit_; }
  void SetLinearLimit(const SoftJointLimit& l);
  SoftJointLimit lowAngularXLimit() const { return lowX_; }
  void SetLowAngularXLimit(const SoftJointLimit& l);
  SoftJointLimit highAngularXLimit() const { return highX_; }
  void SetHighAngularXLimit(const SoftJointLimit& l);
  // Symmetric: [-limit, limit].
  SoftJointLimit angularYLimit() const { return yLimit_; }
  void SetAngularYLimit(const SoftJointLimit& l);
  SoftJointLimit angularZLimit() const { return zLimit_; }
  void SetAngularZLimit(const SoftJointLimit& l);
  // Drives toward targetPosition (joint space) and targetRotation (this body's joint frame relative
  // to the connected body's).
  JointDrive xDrive() const { return drive_[0]; }
  JointDrive yDrive() const { return drive_[1]; }
  JointDrive zDrive() const { return drive_[2]; }
  JointDrive angularXDrive() const { return drive_[3]; }
  JointDrive angularYZDrive() const { return drive_[4]; }
  void SetXDrive(const JointDrive& d) { SetDrive(0, d); }
  void SetYDrive(const JointDrive& d) { SetDrive(1, d); }
  void SetZDrive(const JointDrive& d) { SetDrive(2, d); }
  void SetAngularXDrive(const JointDrive& d) { SetDrive(3, d); }
  void SetAngularYZDrive(const JointDrive& d) { SetDrive(4, d); }
  const Vector3& targetPosition() const { return targetPosition_; }
  void SetTargetPosition(const Vector3& p);
  const Quaternion& targetRotation() const { return targetRotation_; }
  void SetTargetRotation(const Quaternion& q);

 protected:
  Vector3 SecondaryAxis() const override { return secondaryAxis_; }

 private:
  friend struct physics_detail::World;
  void SetMotion(int i, ConfigurableJointMotion m);
  void SetDrive(int i, const JointDrive& d);
  Vector3 secondaryAxis_{0, 1, 0};
  ConfigurableJointMotion motion_[6] = {ConfigurableJointMotion::Free, ConfigurableJointMotion::Free,
                                        ConfigurableJointMotion::Free, ConfigurableJointMotion::Free,
                                        ConfigurableJointMotion::Free, ConfigurableJointMotion::Free};
  SoftJointLimit linearLimit_, lowX_, highX_, yLimit_, zLimit_;
  JointDrive drive_[5];
  Vector3 targetPosition_;
  Quaternion targetRotation_ = Quaternion::identity;
};

}  // namespace rt
