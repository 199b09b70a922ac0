// Reflection of the physics components, so templates and the inspector can carry them.
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/rigidbody.h"

RT_TYPE(rt::ForceMode) {
  t.Value("Force", rt::ForceMode::Force).Value("Acceleration", rt::ForceMode::Acceleration);
  t.Value("Impulse", rt::ForceMode::Impulse).Value("VelocityChange", rt::ForceMode::VelocityChange);
}

RT_TYPE(rt::RigidbodyConstraints) {
  using C = rt::RigidbodyConstraints;
  t.Flags(rt::TypeFlags::FlagsEnum);
  t.Value("None", C::None).Value("FreezePositionX", C::FreezePositionX).Value("FreezePositionY", C::FreezePositionY);
  t.Value("FreezePositionZ", C::FreezePositionZ).Value("FreezePosition", C::FreezePosition);
  t.Value("FreezeRotationX", C::FreezeRotationX).Value("FreezeRotationY", C::FreezeRotationY);
  t.Value("FreezeRotationZ", C::FreezeRotationZ).Value("FreezeRotation", C::FreezeRotation);
  t.Value("FreezeAll", C::FreezeAll);
}

RT_TYPE(rt::Rigidbody, rt::Component) {
  using R = rt::Rigidbody;
  t.Property("mass", &R::mass, &R::SetMass).SerializeField().Finite();
  t.Property("drag", &R::drag, &R::SetDrag).SerializeField().Finite();
  t.Property("angularDrag", &R::angularDrag, &R::SetAngularDrag).SerializeField().Finite();
  t.Property("useGravity", &R::useGravity, &R::SetUseGravity).SerializeField();
  t.Property("isKinematic", &R::isKinematic, &R::SetIsKinematic).SerializeField();
  t.Property("constraints", &R::constraints, &R::SetConstraints).SerializeField();
  t.Property("maxAngularVelocity", &R::maxAngularVelocity, &R::SetMaxAngularVelocity).SerializeField().NotNaN();
  t.Property("detectCollisions", &R::detectCollisions, &R::SetDetectCollisions).SerializeField();
  // Computed from the colliders unless set, so not stored.
  t.Property("centerOfMass", &R::centerOfMass, &R::SetCenterOfMass);
  t.Property("inertiaTensor", &R::inertiaTensor, &R::SetInertiaTensor);
  t.Property("worldCenterOfMass", &R::worldCenterOfMass);
  t.Property("velocity", &R::velocity, &R::SetVelocity);
  t.Property("angularVelocity", &R::angularVelocity, &R::SetAngularVelocity);
  t.Property("position", &R::position, &R::SetPosition);
  t.Property("rotation", &R::rotation, &R::SetRotation);
  t.Method("IsSleeping", &R::IsSleeping);
  t.Method("Sleep", &R::Sleep);
  t.Method("WakeUp", &R::WakeUp);
  t.Method("MovePosition", &R::MovePosition);
  t.Method("MoveRotation", &R::MoveRotation);
  t.Method("AddForce", static_cast<void (R::*)(const rt::Vector3&, rt::ForceMode)>(&R::AddForce))
      .Defaults({rt::Variant::FromEnum(rt::TypeOf<rt::ForceMode>(), 0)});
  t.Method("AddTorque", static_cast<void (R::*)(const rt::Vector3&, rt::ForceMode)>(&R::AddTorque))
      .Defaults({rt::Variant::FromEnum(rt::TypeOf<rt::ForceMode>(), 0)});
  t.Method("GetPointVelocity", &R::GetPointVelocity);
}

RT_TYPE(rt::PhysicMaterialCombine) {
  using C = rt::PhysicMaterialCombine;
  t.Value("Average", C::Average).Value("Minimum", C::Minimum).Value("Multiply", C::Multiply).Value("Maximum", C::Maximum);
}

RT_TYPE(rt::PhysicMaterial, rt::Object) {
  using M = rt::PhysicMaterial;
  t.Field("dynamicFriction", &M::dynamicFriction).Finite();
  t.Field("staticFriction", &M::staticFriction).Finite();
  t.Field("bounciness", &M::bounciness).Finite();
  t.Field("frictionCombine", &M::frictionCombine);
  t.Field("bounceCombine", &M::bounceCombine);
}

RT_TYPE(rt::Collider, rt::Behaviour) {
  using C = rt::Collider;
  t.Property("isTrigger", &C::isTrigger, &C::SetIsTrigger).SerializeField();
  t.Property("sharedMaterial", &C::sharedMaterial, &C::SetSharedMaterial).SerializeField();
  t.Property("attachedRigidbody", &C::attachedRigidbody);
  t.Property("bounds", &C::bounds);
  t.Method("ClosestPoint", &C::ClosestPoint);
}

RT_TYPE(rt::BoxCollider, rt::Collider) {
  using C = rt::BoxCollider;
  t.Property("center", &C::center, &C::SetCenter).SerializeField().Finite();
  t.Property("size", &C::size, &C::SetSize).SerializeField().Finite();
}

RT_TYPE(rt::SphereCollider, rt::Collider) {
  using C = rt::SphereCollider;
  t.Property("center", &C::center, &C::SetCenter).SerializeField().Finite();
  t.Property("radius", &C::radius, &C::SetRadius).SerializeField().Finite();
}

RT_TYPE(rt::CapsuleCollider, rt::Collider) {
  using C = rt::CapsuleCollider;
  t.Property("center", &C::center, &C::SetCenter).SerializeField().Finite();
  t.Property("radius", &C::radius, &C::SetRadius).SerializeField().Finite();
  t.Property("height", &C::height, &C::SetHeight).SerializeField().Finite();
  t.Property("direction", &C::direction, &C::SetDirection).SerializeField();
}

RT_TYPE(rt::MeshCollider, rt::Collider) {
  using C = rt::MeshCollider;
  // Vertices first: setting the triangles drops triples that name no vertex.
  t.Property("vertices", &C::vertices, [](C& c, const std::vector<rt::Vector3>& v) { c.SetMesh(v, c.triangles()); })
      .SerializeField()
      .Finite();
  t.Property("triangles", &C::triangles, [](C& c, const std::vector<int>& tri) { c.SetMesh(c.vertices(), tri); })
      .SerializeField();
  t.Property("convex", &C::convex, &C::SetConvex).SerializeField();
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
  t.Field("maximumForce", &rt::JointDrive::maximumForce).NotNaN();
}
RT_TYPE(rt::ConfigurableJointMotion) {
  using M = rt::ConfigurableJointMotion;
  t.Value("Locked", M::Locked).Value("Limited", M::Limited).Value("Free", M::Free);
}

RT_TYPE(rt::Joint, rt::Component) {
  using J = rt::Joint;
  t.NoFactory();
  t.Property("connectedBody", &J::connectedBody, &J::SetConnectedBody).SerializeField();
  t.Property("anchor", &J::anchor, &J::SetAnchor).SerializeField().Finite();
  t.Property("axis", &J::axis, &J::SetAxis).SerializeField().Finite();
  t.Property("autoConfigureConnectedAnchor", &J::autoConfigureConnectedAnchor, &J::SetAutoConfigureConnectedAnchor)
      .SerializeField();
  t.Property("connectedAnchor", &J::connectedAnchor, &J::SetConnectedAnchor).SerializeField().Finite();
  t.Property("breakForce", &J::breakForce, &J::SetBreakForce).SerializeField().NotNaN();
  t.Property("breakTorque", &J::breakTorque, &J::SetBreakTorque).SerializeField().NotNaN();
  t.Property("enableCollision", &J::enableCollision, &J::SetEnableCollision).SerializeField();
  t.Property("currentForce", &J::currentForce);
  t.Property("currentTorque", &J::currentTorque);
}

RT_TYPE(rt::FixedJoint, rt::Joint) {}

RT_TYPE(rt::HingeJoint, rt::Joint) {
  using H = rt::HingeJoint;
  t.Property("useLimits", &H::useLimits, &H::SetUseLimits).SerializeField();
  t.Property("limits", &H::limits, &H::SetLimits).SerializeField();
  t.Property("useSpring", &H::useSpring, &H::SetUseSpring).SerializeField();
  t.Property("spring", &H::spring, &H::SetSpring).SerializeField();
  t.Property("useMotor", &H::useMotor, &H::SetUseMotor).SerializeField();
  t.Property("motor", &H::motor, &H::SetMotor).SerializeField();
  t.Property("angle", &H::angle);
}

RT_TYPE(rt::SpringJoint, rt::Joint) {
  using S = rt::SpringJoint;
  t.Property("spring", &S::spring, &S::SetSpring).SerializeField().Finite();
  t.Property("damper", &S::damper, &S::SetDamper).SerializeField().Finite();
  t.Property("minDistance", &S::minDistance, &S::SetMinDistance).SerializeField().Finite();
  t.Property("maxDistance", &S::maxDistance, &S::SetMaxDistance).SerializeField().NotNaN();
}

RT_TYPE(rt::ConfigurableJoint, rt::Joint) {
  using C = rt::ConfigurableJoint;
  t.Property("secondaryAxis", &C::secondaryAxis, &C::SetSecondaryAxis).SerializeField().Finite();
  t.Property("xMotion", &C::xMotion, &C::SetXMotion).SerializeField();
  t.Property("yMotion", &C::yMotion, &C::SetYMotion).SerializeField();
  t.Property("zMotion", &C::zMotion, &C::SetZMotion).SerializeField();
  t.Property("angularXMotion", &C::angularXMotion, &C::SetAngularXMotion).SerializeField();
  t.Property("angularYMotion", &C::angularYMotion, &C::SetAngularYMotion).SerializeField();
  t.Property("angularZMotion", &C::angularZMotion, &C::SetAngularZMotion).SerializeField();
  t.Property("linearLimit", &C::linearLimit, &C::SetLinearLimit).SerializeField();
  t.Property("lowAngularXLimit", &C::lowAngularXLimit, &C::SetLowAngularXLimit).SerializeField();
  t.Property("highAngularXLimit", &C::highAngularXLimit, &C::SetHighAngularXLimit).SerializeField();
  t.Property("angularYLimit", &C::angularYLimit, &C::SetAngularYLimit).SerializeField();
  t.Property("angularZLimit", &C::angularZLimit, &C::SetAngularZLimit).SerializeField();
  t.Property("xDrive", &C::xDrive, &C::SetXDrive).SerializeField();
  t.Property("yDrive", &C::yDrive, &C::SetYDrive).SerializeField();
  t.Property("zDrive", &C::zDrive, &C::SetZDrive).SerializeField();
  t.Property("angularXDrive", &C::angularXDrive, &C::SetAngularXDrive).SerializeField();
  t.Property("angularYZDrive", &C::angularYZDrive, &C::SetAngularYZDrive).SerializeField();
  t.Property("targetPosition", &C::targetPosition, &C::SetTargetPosition).SerializeField().Finite();
  t.Property("targetRotation", &C::targetRotation, &C::SetTargetRotation).SerializeField().Finite();
}
