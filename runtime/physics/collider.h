#pragma once
// Colliders and physics materials. A collider's layer is its game object's layer. A non-trigger
// collider belongs to the nearest rigid body at or above it and moves with it; without one it is
// static. A trigger raises trigger events and takes no contact response.
#include <memory>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/math/geometry.h"
#include "runtime/physics/physics.h"

class btCollisionShape;

namespace rt {

namespace physics_detail {
struct PhysObject;
struct World;
}  // namespace physics_detail

// How two materials' values combine; of two different rules the later in this list wins.
enum class PhysicMaterialCombine { Average = 0, Minimum = 2, Multiply = 1, Maximum = 3 };

class PhysicMaterial final : public Object {
 public:
  PhysicMaterial() = default;
  explicit PhysicMaterial(std::string_view name) { SetName(name); }
  float dynamicFriction = 0.6f;
  float staticFriction = 0.6f;
  float bounciness = 0;
  PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
  PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;
};

struct PhysicsDelivery;

class Collider : public Behaviour {
 public:
  Collider();
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool on);
  // Null: the default material (friction 0.6, bounciness 0, averaged).
  PhysicMaterial* sharedMaterial() const { return material_.get(); }
  void SetSharedMaterial(PhysicMaterial* m);
  PhysicMaterial* material() const { return sharedMaterial(); }
  void SetMaterial(PhysicMaterial* m) { SetSharedMaterial(m); }
  // The body this collider moves with, or null.
  Rigidbody* attachedRigidbody() const;
  // World bounds of the shape.
  Bounds bounds() const;
  // Nearest point on the collider to a world point (the point itself inside).
  Vector3 ClosestPoint(const Vector3& position) const;
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnKill() override;
  // The shape in the collider's own frame, `center` excluded, scaled by `scale`.
  virtual btCollisionShape* CreateShape(const Vector3& scale) const = 0;
  virtual Vector3 LocalCenter() const { return Vector3::zero; }
  virtual float Volume(const Vector3& scale) const = 0;
  virtual PhysicsDebugShape::Kind debugKind() const = 0;
  virtual Vector3 DebugSize(const Vector3& scale) const = 0;
  // Nearest point of the shape to `p`, both in the shape's frame (centre at the origin, scaled).
  virtual Vector3 ClosestLocal(const Vector3& p, const Vector3& scale) const = 0;
  // The shape changed: rebuild it (and the body it belongs to).
  void ShapeChanged();

 private:
  friend struct physics_detail::World;
  friend struct PhysicsDelivery;
  friend class Physics;
  bool isTrigger_ = false;
  Ref<PhysicMaterial> material_;
  bool registered_ = false;
  // Where the collider lives: its own object (static or trigger) or a body's.
  physics_detail::PhysObject* obj_ = nullptr;
  Rigidbody* attachedBody_ = nullptr;
  int childIndex_ = -1;
  std::unique_ptr<btCollisionShape> shape_;
  Vector3 shapeScale_;
  // Pose relative to the body frame (or world when static), from the last build.
  Vector3 relPos_;
  Quaternion relRot_;
};

class BoxCollider final : public Collider {
 public:
  const Vector3& center() const { return center_; }
  void SetCenter(const Vector3& c);
  // Full size in local space (default 1, 1, 1).
  const Vector3& size() const { return size_; }
  void SetSize(const Vector3& s);

 protected:
  btCollisionShape* CreateShape(const Vector3& scale) const override;
  Vector3 LocalCenter() const override { return center_; }
  float Volume(const Vector3& scale) const override;
  PhysicsDebugShape::Kind debugKind() const override { return PhysicsDebugShape::Kind::Box; }
  Vector3 DebugSize(const Vector3& scale) const override;
  Vector3 ClosestLocal(const Vector3& p, const Vector3& scale) const override;

 private:
  Vector3 center_;
  Vector3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
 public:
  const Vector3& center() const { return center_; }
  void SetCenter(const Vector3& c);
  float radius() const { return radius_; }
  void SetRadius(float r);

 protected:
  btCollisionShape* CreateShape(const Vector3& scale) const override;
  Vector3 LocalCenter() const override { return center_; }
  float Volume(const Vector3& scale) const override;
  PhysicsDebugShape::Kind debugKind() const override { return PhysicsDebugShape::Kind::Sphere; }
  Vector3 DebugSize(const Vector3& scale) const override;
  Vector3 ClosestLocal(const Vector3& p, const Vector3& scale) const override;

 private:
  Vector3 center_;
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
 public:
  const Vector3& center() const { return center_; }
  void SetCenter(const Vector3& c);
  float radius() const { return radius_; }
  void SetRadius(float r);
  // Total height, caps included (default 2).
  float height() const { return height_; }
  void SetHeight(float h);
  // Axis of the capsule: 0 x, 1 y (default), 2 z.
  int direction() const { return direction_; }
  void SetDirection(int axis);

 protected:
  btCollisionShape* CreateShape(const Vector3& scale) const override;
  Vector3 LocalCenter() const override { return center_; }
  float Volume(const Vector3& scale) const override;
  PhysicsDebugShape::Kind debugKind() const override { return PhysicsDebugShape::Kind::Capsule; }
  Vector3 DebugSize(const Vector3& scale) const override;
  Vector3 ClosestLocal(const Vector3& p, const Vector3& scale) const override;

 private:
  Vector3 center_;
  float radius_ = 0.5f;
  float height_ = 2;
  int direction_ = 1;
};

// A triangle mesh collider; convex uses the hull of the vertices (needed on a moving body).
class MeshCollider final : public Collider {
 public:
  ~MeshCollider() override;
  // Triangles as index triples into `vertices`; out-of-range triples are dropped.
  void SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles);
  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<int>& triangles() const { return triangles_; }
  bool convex() const { return convex_; }
  void SetConvex(bool on);

 protected:
  btCollisionShape* CreateShape(const Vector3& scale) const override;
  float Volume(const Vector3& scale) const override;
  PhysicsDebugShape::Kind debugKind() const override {
    return convex_ ? PhysicsDebugShape::Kind::ConvexMesh : PhysicsDebugShape::Kind::Mesh;
  }
  Vector3 DebugSize(const Vector3& scale) const override;
  Vector3 ClosestLocal(const Vector3& p, const Vector3& scale) const override;

 private:
  std::vector<Vector3> vertices_;
  std::vector<int> triangles_;
  bool convex_ = false;
};

}  // namespace rt
