#pragma once
// The transform hierarchy. World values are cached and recomputed lazily, each on its own: a world
// rotation needs only the parents' rotations, a world position only the parent's matrix, so leaves
// that are only read for their position (line points, markers) never build a matrix of their own.
// Writing a transform marks its subtree dirty and, when a physics layer is attached, teleports the
// bodies in it.
#include <string_view>
#include <vector>

#include "runtime/engine/block_list.h"
#include "runtime/engine/component.h"
#include "runtime/math/matrix4x4.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/vector.h"

namespace rt {

enum class Space { World, Self };

class Transform final : public Component {
 public:
  Vector3 position() const { return WorldPosition(); }
  void SetPosition(const Vector3& p);
  Quaternion rotation() const { return WorldRotation(); }
  void SetRotation(const Quaternion& q);
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
  Vector3 lossyScale() const;

  const Vector3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vector3& p);
  const Quaternion& localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& q);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }
  const Vector3& localScale() const { return localScale_; }
  void SetLocalScale(const Vector3& s);

  Vector3 forward() const { return rotation() * Vector3::forward; }
  Vector3 right() const { return rotation() * Vector3::right; }
  Vector3 up() const { return rotation() * Vector3::up; }
  void SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }
  void SetUp(const Vector3& u) { SetRotation(Quaternion::FromToRotation(Vector3::up, u)); }
  void SetRight(const Vector3& r) { SetRotation(Quaternion::FromToRotation(Vector3::right, r)); }

  const Matrix4x4& localToWorldMatrix() const { return WorldMatrix(); }
  // The inverse, kept until the transform moves: bodies under one parent write their poses
  // through it every physics step.
  const Matrix4x4& worldToLocalMatrix() const { return (valid_ & kInverse) ? worldToLocal_ : ComputeWorldToLocal(); }

  Transform* parent() const { return parent_; }
  // With worldPositionStays the world pose is kept (local values recomputed); without, the local ones.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return int(children_.size()); }
  Transform* GetChild(int index) const;
  const BlockList<Transform*>& children() const { return children_; }
  // Child by name or by path "A/B/C" below this transform (inactive ones included).
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* parent) const;
  void DetachChildren();

  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 TransformVector(const Vector3& v) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
  Vector3 InverseTransformVector(const Vector3& v) const;

  void Translate(const Vector3& t, Space relativeTo = Space::Self);
  void Translate(const Vector3& t, const Transform* relativeTo);
  void Rotate(const Vector3& eulers, Space relativeTo = Space::Self);
  void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float angle);
  void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up);
  void LookAt(const Transform* target, const Vector3& worldUp = Vector3::up);

  // Set on every change of this transform's world pose (its own or a parent's); cleared by users.
  bool hasChanged() const { return hasChanged_; }
  void SetHasChanged(bool on) {
    hasChanged_ = on;
    if (!on && parent_) parent_->kidsClean_ = false;
  }

  // Physics hook: a body on this transform (set by the physics layer) is teleported when the
  // transform is written from outside the physics step's pose write-back.
  void* physicsBody = nullptr;
  using PhysicsWriteHook = void (*)(Transform* moved);
  static void SetPhysicsWriteHook(PhysicsWriteHook hook) { s_physicsHook = hook; }
  // While alive, writes do not call the hook (the physics layer writing poses back).
  struct SuppressPhysicsHook {
    SuppressPhysicsHook() { ++s_suppress; }
    ~SuppressPhysicsHook() { --s_suppress; }
  };

 private:
  friend class GameObject;
  friend class EngineCore;
  void Changed();  // local values changed: dirty the subtree, notify physics
  void MarkDirty();
  void NotifyPhysics();
  // Cached values are read inline (most reads of a frame find them current); the sums run out of line.
  const Quaternion& WorldRotation() const { return (valid_ & kRotation) ? worldRotation_ : ComputeWorldRotation(); }
  const Vector3& WorldPosition() const { return (valid_ & kPosition) ? worldPosition_ : ComputeWorldPosition(); }
  const Matrix4x4& WorldMatrix() const { return (valid_ & kMatrix) ? localToWorld_ : ComputeWorldMatrix(); }
  const Quaternion& ComputeWorldRotation() const;
  const Vector3& ComputeWorldPosition() const;
  const Matrix4x4& ComputeWorldMatrix() const;
  const Matrix4x4& ComputeWorldToLocal() const;

  // Which cached world values are current. A descendant computes its values from its parents', so
  // a node with none current has a subtree with none current.
  enum : uint8_t { kRotation = 1, kPosition = 2, kMatrix = 4, kInverse = 8 };

  Vector3 localPosition_ = Vector3::zero;
  Quaternion localRotation_ = Quaternion::identity;
  Vector3 localScale_ = Vector3::one;
  Transform* parent_ = nullptr;
  BlockList<Transform*> children_;

  mutable uint8_t valid_ = 0;
  bool hasChanged_ = true;
  // Every child has nothing current and is marked changed, so a dirty walk would stop at each of
  // them: the walk skips the children (it would only touch their memory). Cleared when a child
  // computes a value, has its mark cleared or is added.
  mutable bool kidsClean_ = false;
  mutable Vector3 worldPosition_;
  mutable Quaternion worldRotation_;
  mutable Matrix4x4 localToWorld_;
  mutable Matrix4x4 worldToLocal_;

  static PhysicsWriteHook s_physicsHook;
  static int s_suppress;
};

}  // namespace rt
