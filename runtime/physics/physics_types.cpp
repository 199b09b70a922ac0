// Reflection of the physics components, so templates and the inspector can carry them.
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/rigidbody.h"

// Listed by name, since the values have gaps (0, 1, 2 and 5) and neither position in this list nor
// in the enum gives the number.
RT_TYPE(rt::ForceMode) { RT_ENUM_VALUES(t, rt::ForceMode, Force, Acceleration, Impulse, VelocityChange); }

RT_TYPE(rt::RigidbodyConstraints) {
  using C = rt::RigidbodyConstraints;
  // The constraints are bits that combine: a body may freeze one position axis and one rotation
  // axis at once, a value that matches no single name below.
  t.Flags(rt::TypeFlags::FlagsEnum);
  RT_ENUM_VALUES(t, C, None, FreezePositionX, FreezePositionY, FreezePositionZ, FreezePosition, FreezeRotationX,
                 FreezeRotationY, FreezeRotationZ, FreezeRotation);
  RT_ENUM_VALUES(t, C, FreezeAll);
}

RT_TYPE(rt::Rigidbody, rt::Component) {
  using R = rt::Rigidbody;
  t.Property("mass", &R::mass, &R::SetMass).Serialized().Finite();
  // World::Step multiplies the velocity, pushes included, by max(0, 1 - drag * dt). With a step of
  // 0.02, a drag of 2 keeps 0.96 of the speed, and 50 or more stops the body.
  t.Property("drag", &R::drag, &R::SetDrag).Serialized().Finite();
  // Works on the spin as drag does on the velocity, and before the maxAngularVelocity clamp.
  t.Property("angularDrag", &R::angularDrag, &R::SetAngularDrag).Serialized().Finite();
  t.Property("useGravity", &R::useGravity, &R::SetUseGravity).Serialized();
  // For a kinematic body the step skips drag, pushes and the spin clamp, and takes a pending
  // MovePosition or MoveRotation target as its pose.
  t.Property("isKinematic", &R::isKinematic, &R::SetIsKinematic).Serialized();
  t.Property("constraints", &R::constraints, &R::SetConstraints).Serialized();
  // NotNaN rather than Finite, because infinity is a usable value: the clamp compares squared
  // lengths, so an infinite limit leaves the spin alone. With a limit of 7, a spin of 14 is scaled
  // by 7 / 14 = 0.5.
  t.Property("maxAngularVelocity", &R::maxAngularVelocity, &R::SetMaxAngularVelocity).Serialized().NotNaN();
  // When off, World::ShouldPair refuses every pair with this body, triggers included.
  t.Property("detectCollisions", &R::detectCollisions, &R::SetDetectCollisions).Serialized();
  // Computed from the colliders unless set, so not stored.
  t.Property("centerOfMass", &R::centerOfMass, &R::SetCenterOfMass);
  t.Property("inertiaTensor", &R::inertiaTensor, &R::SetInertiaTensor);
  t.Property("worldCenterOfMass", &R::worldCenterOfMass);
  // Motion and pose are run-time state: they can be read and set by name, but without Serialized
  // they are not stored.
  t.Property("velocity", &R::velocity, &R::SetVelocity);
  t.Property("angularVelocity", &R::angularVelocity, &R::SetAngularVelocity);
  t.Property("position", &R::position, &R::SetPosition);
  t.Property("rotation", &R::rotation, &R::SetRotation);
  t.Method("IsSleeping", &R::IsSleeping);
  t.Method("Sleep", &R::Sleep);
  t.Method("WakeUp", &R::WakeUp);
  // A move without a rotation keeps the current one. The step places the centre of mass, not the
  // origin: target (1, 0, 0), no turn and a local centre of (0, 0.5, 0) put it at (1, 0.5, 0).
  t.Method("MovePosition", &R::MovePosition);
  t.Method("MoveRotation", &R::MoveRotation);
  // The cast fixes which signature is bound. A member pointer carries no default arguments, so the
  // mode's default is given again here: 0 is ForceMode::Force.
  t.Method("AddForce", static_cast<void (R::*)(const rt::Vector3&, rt::ForceMode)>(&R::AddForce))
      .Defaults({rt::Variant::FromEnum(rt::TypeOf<rt::ForceMode>(), 0)});
  t.Method("AddTorque", static_cast<void (R::*)(const rt::Vector3&, rt::ForceMode)>(&R::AddTorque))
      .Defaults({rt::Variant::FromEnum(rt::TypeOf<rt::ForceMode>(), 0)});
  t.Method("GetPointVelocity", &R::GetPointVelocity);
}

RT_TYPE(rt::PhysicMaterialCombine) {
  using C = rt::PhysicMaterialCombine;
  // Named in rising priority, as Combine ranks them: when two materials disagree, the later rule
  // wins. Average on 0.2 against Multiply on 0.5 multiplies, giving 0.1.
  RT_ENUM_VALUES(t, C, Average, Minimum, Multiply, Maximum);
}

RT_TYPE(rt::PhysicMaterial, rt::Object) {
  using M = rt::PhysicMaterial;
  // These are plain fields without a setter; the friction and restitution callbacks read the
  // materials when they combine two surfaces. A collider without a material counts as 0.6 here,
  // with the Average rule.
  t.Field("dynamicFriction", &M::dynamicFriction).Finite();
  t.Field("staticFriction", &M::staticFriction).Finite();
  // No material counts as 0 with Average, so 0.8 against a bare collider gives 0.4 if this
  // material also averages.
  t.Field("bounciness", &M::bounciness).Finite();
  t.Field("frictionCombine", &M::frictionCombine);
  t.Field("bounceCombine", &M::bounceCombine);
}

RT_TYPE(rt::Collider, rt::Behaviour) {
  using C = rt::Collider;
  // Decides how World::Sync attaches the collider: a trigger keeps an object of its own even under
  // a body, while a solid collider joins the body's shape.
  t.Property("isTrigger", &C::isTrigger, &C::SetIsTrigger).Serialized();
  t.Property("sharedMaterial", &C::sharedMaterial, &C::SetSharedMaterial).Serialized();
  // No setter: the body follows from the hierarchy, as the nearest registered one at or above the
  // collider.
  t.Property("attachedRigidbody", &C::attachedRigidbody);
  t.Property("bounds", &C::bounds);
  t.Method("ClosestPoint", &C::ClosestPoint);
}

RT_TYPE(rt::BoxCollider, rt::Collider) {
  using C = rt::BoxCollider;
  t.Property("center", &C::center, &C::SetCenter).Serialized().Finite();
  t.Property("size", &C::size, &C::SetSize).Serialized().Finite();
}

RT_TYPE(rt::SphereCollider, rt::Collider) {
  using C = rt::SphereCollider;
  t.Property("center", &C::center, &C::SetCenter).Serialized().Finite();
  t.Property("radius", &C::radius, &C::SetRadius).Serialized().Finite();
}

RT_TYPE(rt::CapsuleCollider, rt::Collider) {
  using C = rt::CapsuleCollider;
  t.Property("center", &C::center, &C::SetCenter).Serialized().Finite();
  t.Property("radius", &C::radius, &C::SetRadius).Serialized().Finite();
  t.Property("height", &C::height, &C::SetHeight).Serialized().Finite();
  t.Property("direction", &C::direction, &C::SetDirection).Serialized();
}

RT_TYPE(rt::MeshCollider, rt::Collider) {
  using C = rt::MeshCollider;
  // Vertices first: setting the triangles drops triples that name no vertex.
  t.Property("vertices", &C::vertices, [](C& c, const std::vector<rt::Vector3>& v) { c.SetMesh(v, c.triangles()); })
      .Serialized()
      .Finite();
  // Passes the current vertices back in, so those set just before are kept. With 4 vertices the
  // valid indices are 0 to 3, and a triple such as (0, 2, 4) is dropped.
  t.Property("triangles", &C::triangles, [](C& c, const std::vector<int>& tri) {
     c.SetMesh(c.vertices(), tri);
   }).Serialized();
  t.Property("convex", &C::convex, &C::SetConvex).Serialized();
}

RT_TYPE(rt::JointLimits) {
  t.Field("min", &rt::JointLimits::min).Finite();
  t.Field("max", &rt::JointLimits::max).Finite();
  t.Field("bounciness", &rt::JointLimits::bounciness).Finite();
}
RT_TYPE(rt::JointSpring) {
  t.Field("spring", &rt::JointSpring::spring).Finite();
  t.Field("damper", &rt::JointSpring::damper).Finite();
  t.Field("targetPosition", &rt::JointSpring::targetPosition).Finite();
}
RT_TYPE(rt::JointMotor) {
  t.Field("targetVelocity", &rt::JointMotor::targetVelocity).Finite();
  t.Field("force", &rt::JointMotor::force).Finite();
  t.Field("freeSpin", &rt::JointMotor::freeSpin);
}
RT_TYPE(rt::SoftJointLimit) {
  t.Field("limit", &rt::SoftJointLimit::limit).Finite();
  t.Field("bounciness", &rt::SoftJointLimit::bounciness).Finite();
  t.Field("contactDistance", &rt::SoftJointLimit::contactDistance).Finite();
}
RT_TYPE(rt::JointDrive) {
  t.Field("positionSpring", &rt::JointDrive::positionSpring).Finite();
  t.Field("positionDamper", &rt::JointDrive::positionDamper).Finite();
  // May be infinite, for a drive without a force cap.
  t.Field("maximumForce", &rt::JointDrive::maximumForce).NotNaN();
}
RT_TYPE(rt::ConfigurableJointMotion) {
  using M = rt::ConfigurableJointMotion;
  RT_ENUM_VALUES(t, M, Locked, Limited, Free);
}

RT_TYPE(rt::Joint, rt::Component) {
  using J = rt::Joint;
  // The base is not created by itself; the concrete joints below inherit its properties.
  t.NoFactory();
  t.Property("connectedBody", &J::connectedBody, &J::SetConnectedBody).Serialized();
  t.Property("anchor", &J::anchor, &J::SetAnchor).Serialized().Finite();
  t.Property("axis", &J::axis, &J::SetAxis).Serialized().Finite();
  t.Property("autoConfigureConnectedAnchor", &J::autoConfigureConnectedAnchor, &J::SetAutoConfigureConnectedAnchor)
      .Serialized();
  t.Property("connectedAnchor", &J::connectedAnchor, &J::SetConnectedAnchor).Serialized().Finite();
  // Infinity means the joint does not break by force. JointRec::NeedsFeedback tests for a finite
  // limit here or in breakTorque, so that joints without one need no force feedback unless their
  // forces are watched.
  t.Property("breakForce", &J::breakForce, &J::SetBreakForce).Serialized().NotNaN();
  t.Property("breakTorque", &J::breakTorque, &J::SetBreakTorque).Serialized().NotNaN();
  t.Property("enableCollision", &J::enableCollision, &J::SetEnableCollision).Serialized();
  t.Property("currentForce", &J::currentForce);
  t.Property("currentTorque", &J::currentTorque);
}

// Adds no properties, but the type must still be registered with its base to be found.
RT_TYPE(rt::FixedJoint, rt::Joint) {}

RT_TYPE(rt::HingeJoint, rt::Joint) {
  using H = rt::HingeJoint;
  t.Property("useLimits", &H::useLimits, &H::SetUseLimits).Serialized();
  // The number checks sit on the fields of JointLimits, JointSpring and JointMotor above, so these
  // struct properties carry none.
  t.Property("limits", &H::limits, &H::SetLimits).Serialized();
  t.Property("useSpring", &H::useSpring, &H::SetUseSpring).Serialized();
  t.Property("spring", &H::spring, &H::SetSpring).Serialized();
  t.Property("useMotor", &H::useMotor, &H::SetUseMotor).Serialized();
  t.Property("motor", &H::motor, &H::SetMotor).Serialized();
  t.Property("angle", &H::angle);
}

// The world lists spring joints separately and applies them each step after the bodies' pushes and
// before the solver runs.
RT_TYPE(rt::SpringJoint, rt::Joint) {
  using S = rt::SpringJoint;
  t.Property("spring", &S::spring, &S::SetSpring).Serialized().Finite();
  t.Property("damper", &S::damper, &S::SetDamper).Serialized().Finite();
  t.Property("minDistance", &S::minDistance, &S::SetMinDistance).Serialized().Finite();
  // May be infinite, unlike minDistance.
  t.Property("maxDistance", &S::maxDistance, &S::SetMaxDistance).Serialized().NotNaN();
}

RT_TYPE(rt::ConfigurableJoint, rt::Joint) {
  using C = rt::ConfigurableJoint;
  t.Property("secondaryAxis", &C::secondaryAxis, &C::SetSecondaryAxis).Serialized().Finite();
  // Locked linear axes also matter after the solver: with Physics::projectJoints on, bodies are
  // moved to close what it left open there.
  t.Property("xMotion", &C::xMotion, &C::SetXMotion).Serialized();
  t.Property("yMotion", &C::yMotion, &C::SetYMotion).Serialized();
  t.Property("zMotion", &C::zMotion, &C::SetZMotion).Serialized();
  t.Property("angularXMotion", &C::angularXMotion, &C::SetAngularXMotion).Serialized();
  t.Property("angularYMotion", &C::angularYMotion, &C::SetAngularYMotion).Serialized();
  t.Property("angularZMotion", &C::angularZMotion, &C::SetAngularZMotion).Serialized();
  t.Property("linearLimit", &C::linearLimit, &C::SetLinearLimit).Serialized();
  // The x axis has separate low and high limits, while y and z have one each.
  t.Property("lowAngularXLimit", &C::lowAngularXLimit, &C::SetLowAngularXLimit).Serialized();
  t.Property("highAngularXLimit", &C::highAngularXLimit, &C::SetHighAngularXLimit).Serialized();
  t.Property("angularYLimit", &C::angularYLimit, &C::SetAngularYLimit).Serialized();
  t.Property("angularZLimit", &C::angularZLimit, &C::SetAngularZLimit).Serialized();
  t.Property("xDrive", &C::xDrive, &C::SetXDrive).Serialized();
  t.Property("yDrive", &C::yDrive, &C::SetYDrive).Serialized();
  t.Property("zDrive", &C::zDrive, &C::SetZDrive).Serialized();
  t.Property("angularXDrive", &C::angularXDrive, &C::SetAngularXDrive).Serialized();
  // One drive serves both y and z.
  t.Property("angularYZDrive", &C::angularYZDrive, &C::SetAngularYZDrive).Serialized();
  t.Property("targetPosition", &C::targetPosition, &C::SetTargetPosition).Serialized().Finite();
  t.Property("targetRotation", &C::targetRotation, &C::SetTargetRotation).Serialized().Finite();
}
