/*
 * Derives world poses from local ones on demand and caches them. A read climbs to the parent,
 * stores its result and sets a bit in valid_; a write stores local values and calls Changed, which
 * clears those bits down the subtree and then reports the bodies in it to the physics hook.
 * World-space setters first convert through the parent, so the local values remain the source from
 * which the rest is computed. The type registration at the end exposes this to callers by name.
 */
#include "runtime/engine/transform.h"

#include <algorithm>

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"

namespace rt {

Transform::PhysicsWriteHook Transform::s_physicsHook = nullptr;
// A count rather than a flag, so nested suppress scopes keep the hook off until the outermost one
// ends.
int Transform::s_suppress = 0;

const Quaternion& Transform::ComputeWorldRotation() const {
  worldRotation_ = parent_ ? parent_->WorldRotation() * localRotation_ : localRotation_;
  valid_ |= kRotation;
  // Reading the parent's value above left the parent with something current as well, so a later
  // dirty walk cannot stop there before it reaches this node.
  if (parent_) parent_->kidsClean_ = false;
  return worldRotation_;
}

const Vector3& Transform::ComputeWorldPosition() const {
  // The parent's matrix applies scale, rotation and offset together: local (1,0,0) under an
  // unrotated parent at (10,0,0) with scale 2 lands at (12,0,0).
  worldPosition_ = parent_ ? parent_->WorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
  valid_ |= kPosition;
  if (parent_) parent_->kidsClean_ = false;
  return worldPosition_;
}

const Matrix4x4& Transform::ComputeWorldMatrix() const {
  localToWorld_ = parent_ ? parent_->WorldMatrix() * Matrix4x4::TRS(localPosition_, localRotation_, localScale_)
                          : Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  valid_ |= kMatrix;
  if (parent_) parent_->kidsClean_ = false;
  return localToWorld_;
}

void Transform::MarkDirty() {
  // A node with nothing current has a subtree with nothing current, unless a user cleared
  // hasChanged since.
  if (valid_ == 0 && hasChanged_) return;
  valid_ = 0;
  hasChanged_ = true;
  if (kidsClean_) return;
  for (Transform* c : children_) c->MarkDirty();
  // Holds now, because the loop has just left the children with nothing current and marked
  // changed.
  kidsClean_ = true;
}

// Unlike MarkDirty this does not stop at nodes that are already dirty: a body below one still has
// to follow the new write.
void Transform::NotifyPhysics() {
  if (!s_physicsHook || s_suppress > 0) return;
  if (physicsBody) s_physicsHook(this);
  for (Transform* c : children_) c->NotifyPhysics();
}

void Transform::Changed() {
  // The bit does not claim a current rotation. It defeats the early return in MarkDirty, which
  // then clears it.
  valid_ = kRotation;  // force the walk
  MarkDirty();
  // Comes after the dirty walk, so a hook that reads the pose gets the new one.
  NotifyPhysics();
}

const Matrix4x4& Transform::ComputeWorldToLocal() const {
  // The general inverse: a conjugate rotation with reciprocal scales is wrong once a non-uniform
  // scale sits under a rotation.
  worldToLocal_ = WorldMatrix().inverse();
  valid_ |= kInverse;
  if (parent_) parent_->kidsClean_ = false;
  return worldToLocal_;
}

Vector3 Transform::lossyScale() const {
  // The scale part of the world matrix after removing the rotation (exact without skew).
  Vector3 s = localScale_;
  // A component-wise product up to the root in which rotations take no part: (1,2,1) under a
  // parent scaled (3,3,3) gives (3,6,3).
  for (Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
  return s;
}

void Transform::SetPosition(const Vector3& p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Changed();
}

void Transform::SetRotation(const Quaternion& q) {
  // World rotation is parent times local, so the parent's inverse goes on the left to cancel it.
  localRotation_ = parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q;
  Changed();
}

// Stores both parts before the single Changed call, so the subtree is walked once and the hook
// does not see a half-updated pose.
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  if (parent_) {
    localPosition_ = parent_->InverseTransformPoint(p);
    localRotation_ = Quaternion::Inverse(parent_->rotation()) * q;
  } else {
    localPosition_ = p;
    localRotation_ = q;
  }
  Changed();
}

void Transform::SetLocalPosition(const Vector3& p) {
  localPosition_ = p;
  Changed();
}
void Transform::SetLocalRotation(const Quaternion& q) {
  // Rotate multiplies onto the stored value again and again; normalising keeps rounding errors
  // from building up.
  localRotation_ = Quaternion::Normalize(q);
  Changed();
}
void Transform::SetLocalScale(const Vector3& s) {
  localScale_ = s;
  Changed();
}

Vector3 Transform::TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
Vector3 Transform::TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }
Vector3 Transform::InverseTransformPoint(const Vector3& p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
Vector3 Transform::InverseTransformVector(const Vector3& v) const { return worldToLocalMatrix().MultiplyVector(v); }

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= int(children_.size())) {
    Debug::LogError("Transform child out of bounds");
    return nullptr;
  }
  return children_[size_t(index)];
}

// Takes one path part per round. Empty parts are skipped, so "/A//B" finds the same child as
// "A/B", and an empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const Transform* next = nullptr;
    // The first child with the name is taken and there is no backtracking: if two children are
    // called A and just the second has a B, "A/B" gives null.
    for (Transform* c : cur->children_)
      if (c->gameObject()->name() == part) {
        next = c;
        break;
      }
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
  // A root has no parent list, so the scene supplies its index; a negative answer is reported as
  // 0.
  if (!parent_) return std::max(0, gameObject()->scene().RootIndex(gameObject()));
  auto& sib = parent_->children_;
  return int(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

// The walk starts at this transform, so it counts as a child of itself. Null gives false.
bool Transform::IsChildOf(const Transform* p) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == p) return true;
  return false;
}

void Transform::Translate(const Vector3& t, Space relativeTo) {
  if (relativeTo == Space::World)
    SetPosition(position() + t);
  else
    SetPosition(position() + TransformDirection(t));
}

void Transform::Translate(const Vector3& t, const Transform* relativeTo) {
  SetPosition(position() + (relativeTo ? relativeTo->TransformDirection(t) : t));
}

void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
  Quaternion e = Quaternion::Euler(eulers);
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * e);
  else
    SetRotation(e * rotation());
}

// Multiplying on the right turns about the object's own axes, on the left about the world's.
void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
  if (relativeTo == Space::Self)
    SetRotation(rotation() * Quaternion::AngleAxis(angle, axis));
  else
    SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
  Quaternion q = Quaternion::AngleAxis(angle, axis);
  // Turns the offset from the point: (3,0,0) about (1,0,0) by 180 degrees around up has offset
  // (2,0,0), which becomes (-2,0,0) and ends at (-1,0,0).
  Vector3 p = point + q * (position() - point);
  SetPositionAndRotation(p, q * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
  Vector3 f = target - position();
  // A target closer than about 1e-6 units gives no usable direction, so the rotation is left
  // alone.
  if (f.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(f, worldUp));
}

void Transform::LookAt(const Transform* target, const Vector3& worldUp) {
  if (target) LookAt(target->position(), worldUp);
}

}  // namespace rt

RT_TYPE(rt::Space) { RT_ENUM_VALUES(t, rt::Space, World, Self); }

RT_TYPE(rt::Transform, rt::Component) {
  using rt::Transform;
  t.NoFactory();  // made with its game object
  // The three local values are what gets serialised; the world properties below follow from them
  // and the parents.
  t.Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition).Serialized().Finite();
  t.Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation).Serialized().Finite();
  t.Property("localScale", &Transform::localScale, &Transform::SetLocalScale).Serialized().Finite();
  t.Property("position", &Transform::position, &Transform::SetPosition);
  t.Property("rotation", &Transform::rotation, &Transform::SetRotation);
  t.Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles);
  t.Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles);
  t.Property("lossyScale", &Transform::lossyScale);
  // A property setter passes one value, so the lambda lets worldPositionStays take its default of
  // true.
  t.Property("parent", &Transform::parent, [](Transform& tr, Transform* p) { tr.SetParent(p); });
  t.Property("childCount", &Transform::childCount);
  t.Property("forward", &Transform::forward);
  t.Property("right", &Transform::right);
  t.Property("up", &Transform::up);
  t.Method("GetChild", &Transform::GetChild);
  t.Method("Find", &Transform::Find);
  t.Method("SetParent", &Transform::SetParent).Params({"parent", "worldPositionStays"}).Defaults({true});
  t.Method("GetSiblingIndex", &Transform::GetSiblingIndex);
  t.Method("SetSiblingIndex", &Transform::SetSiblingIndex);
  t.Method("SetAsFirstSibling", &Transform::SetAsFirstSibling);
  t.Method("SetAsLastSibling", &Transform::SetAsLastSibling);
  t.Method("DetachChildren", &Transform::DetachChildren);
  t.Method("TransformPoint", &Transform::TransformPoint);
  t.Method("InverseTransformPoint", &Transform::InverseTransformPoint);
  t.Method("TransformDirection", &Transform::TransformDirection);
  t.Method("InverseTransformDirection", &Transform::InverseTransformDirection);
}
