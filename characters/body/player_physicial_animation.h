#pragma once
// A limb's walking push, and the small body components: centre-of-mass setter, the NPC knee pin
// and the drag marker.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"
#include "runtime/physics/physics.h"

class PlayerRootScript;

class PlayerPhysicialAnimation : public rt::ScriptBehaviour {
 public:
  enum class RigidbodyApplyType : int { Torque = 0, Force = 1 };

  void Start() override;
  void Apply(const rt::Vector3& force);

  float back = 0;
  float forward = 0;
  bool isLeft = false;
  RigidbodyApplyType type = RigidbodyApplyType::Torque;
  rt::ForceMode forceMode = rt::ForceMode::Acceleration;
  bool useHipVelocity = false;
  rt::Ref<rt::Rigidbody> rig;
};

class SetCenterOfMass : public rt::ScriptBehaviour {
 public:
  void Start() override;
  rt::Vector3 centerVector3;
};

// Pins a tutorial NPC's knee on its first ground contact; the pin goes with its death.
class CreateFixedJointWhenTouchGround : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void Update() override;
  rt::Ref<PlayerRootScript> controller;
  bool hasCreateFixedJoint = false;
  rt::Ref<rt::FixedJoint> joint;
};

class DragProcessor : public rt::ScriptBehaviour {};
