#pragma once
// A rigid body: its colliders (on its object and on children without a body of their own) form
// one shape; forces accumulate until the next physics step.
#include <cstdint>

#include "runtime/engine/component.h"
#include "runtime/physics/physics.h"

namespace rt {

namespace physics_detail {
struct PhysObject;
struct World;
}  // namespace physics_detail

enum class RigidbodyConstraints : int {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezePosition = 14,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezeRotation = 112,
  FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(int(a) | int(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(int(a) & int(b));
}

class Rigidbody final : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  // Kilograms, > 0 (default 1).
  float mass() const { return mass_; }
  void SetMass(float m);
  // Linear drag: each step v *= 1 - drag * step (default 0).
  float drag() const { return drag_; }
  void SetDrag(float d);
  // The same for angular velocity (default 0.05).
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool on);
  RigidbodyConstraints constraints() const { return constraints_; }
  void SetConstraints(RigidbodyConstraints c);
  // Radians per second, clamped after each step (default 7).
  float maxAngularVelocity() const { return maxAngularVelocity_; }
  void SetMaxAngularVelocity(float w);
  bool detectCollisions() const { return detectCollisions_; }
  void SetDetectCollisions(bool on);

  // In the body's local frame (position and rotation, no scale). Computed from the colliders until set.
  Vector3 centerOfMass() const;
  void SetCenterOfMass(const Vector3& c);
  void ResetCenterOfMass();
  Vector3 worldCenterOfMass() const;
  // Diagonal inertia in the local frame; computed from the colliders and mass until set.
  Vector3 inertiaTensor() const;
  void SetInertiaTensor(const Vector3& t);
  void ResetInertiaTensor();

  // Reads and writes act at once; a write keeps frozen axes at 0.
  Vector3 velocity() const;
  void SetVelocity(const Vector3& v);
  Vector3 angularVelocity() const;
  void SetAngularVelocity(const Vector3& w);

  // The body's pose in the world (its transform's).
  Vector3 position() const;
  void SetPosition(const Vector3& p);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& q);
  // Moves to the pose at the next step; a kinematic body pushes what it meets on the way.
  void MovePosition(const Vector3& p);
  void MoveRotation(const Quaternion& q);

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  void AddForce(const Vector3& f, ForceMode mode = ForceMode::Force);
  void AddForce(float x, float y, float z, ForceMode mode = ForceMode::Force) { AddForce({x, y, z}, mode); }
  void AddRelativeForce(const Vector3& f, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vector3& f, const Vector3& position, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& t, ForceMode mode = ForceMode::Force);
  void AddTorque(float x, float y, float z, ForceMode mode = ForceMode::Force) { AddTorque({x, y, z}, mode); }
  void AddRelativeTorque(const Vector3& t, ForceMode mode = ForceMode::Force);
  // Pushes away from `explosionPosition` (pulls for a negative force), falling linearly to 0 at
  // `explosionRadius` (0: no fall-off); `upwardsModifier` moves the centre down for the direction.
  void AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                         float upwardsModifier = 0, ForceMode mode = ForceMode::Force);
  // Velocity of the body at a world point.
  Vector3 GetPointVelocity(const Vector3& worldPoint) const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnKill() override;

 private:
  friend struct physics_detail::World;
  void ApplyFactors();
  // Adds `v` to one of the sums below and wakes the body. `v` comes by value, in registers: the
  // callers compute it just before, and a wide load of it from their stores would wait on them.
  void Pending(Vector3& sum, Vector3 v);

  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  float maxAngularVelocity_ = 7;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool detectCollisions_ = true;
  bool comSet_ = false;
  bool inertiaSet_ = false;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
  Vector3 com_;  // body frame; valid when comSet_ or after a build
  Vector3 inertia_{1, 1, 1};
  // Accumulated until the next step: impulses (scaled by inverse mass/inertia) and direct velocity changes.
  Vector3 linImpulse_, linDv_, angImpulse_, angDw_;
  bool hasPending_ = false;
  void DropPending();
  bool hasMove_ = false, hasMoveRot_ = false;
  Vector3 movePos_;
  Quaternion moveRot_;
  physics_detail::PhysObject* obj_ = nullptr;
};

}  // namespace rt
