/*
 * Turns box, sphere, capsule and mesh settings into Bullet shapes and answers geometric queries on
 * a single collider. Setters store the dimensions and mark the shape dirty in the world, if there
 * is one. Bounds and ray queries build a temporary shape at the current scale instead of using the
 * world's, then place it with the collider's pose. Scale is applied inside CreateShape, Volume and
 * ClosestLocal, which work in the unrotated frame around the pose's origin; the stored centre is
 * not added there.
 */
#include "runtime/physics/collider.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <cmath>

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/physics/exact_ray.h"
#include "runtime/math/math.h"
#include "runtime/physics/physics_world.h"
#include "runtime/physics/rigidbody.h"

namespace rt {

using physics_detail::FromBt;
using physics_detail::kMargin;
using physics_detail::ToBt;
using physics_detail::World;

namespace {

// A triangle mesh shape that owns its triangles.
struct MeshHolder {
  btTriangleMesh mesh{true, false};
};
// The order of the bases matters: the mesh must exist before btBvhTriangleMeshShape is constructed
// and outlive it, because that base keeps a pointer to it.
struct OwnedMeshShape final : MeshHolder, btBvhTriangleMeshShape {
  OwnedMeshShape(std::vector<btVector3>& tris, bool)
      : MeshHolder(), btBvhTriangleMeshShape((Fill(mesh, tris), &mesh), true) {}
  // Returns a value only so that it can stand in the comma expression of the base initialiser: the
  // triangles have to be in the mesh before the Bullet base builds its tree over them.
  static int Fill(btTriangleMesh& m, std::vector<btVector3>& tris) {
    for (size_t i = 0; i + 2 < tris.size(); i += 3) m.addTriangle(tris[i], tris[i + 1], tris[i + 2]);
    return 0;
  }
};

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

}  // namespace

Collider::Collider() = default;
Collider::~Collider() = default;  // the world owns what obj_ points to

void Collider::OnEnable() { World::Ensure().Register(this); }
void Collider::OnDisable() {
  if (World* w = World::Get()) w->Unregister(this);
}
void Collider::OnKill() {
  if (World* w = World::Get()) w->Unregister(this);
  Behaviour::OnKill();
}

// Setters that change the geometry end here. Without a world there is nothing to mark, and the
// stored values are read when a shape is next created.
void Collider::ShapeChanged() {
  if (World* w = World::Get()) w->MarkShapeDirty(this);
}

void Collider::SetIsTrigger(bool on) {
  if (on == isTrigger_) return;
  isTrigger_ = on;
  if (World* w = World::Get(); w && registered_) {
    w->MarkShapeDirty(this);
  }
}

void Collider::SetSharedMaterial(PhysicMaterial* m) { material_ = m; }

// A registered collider answers from attachedBody_, after a sync if the topology changed; during a
// step that sync is skipped. An unregistered one searches from its own transform upwards, so the
// nearest Rigidbody wins.
Rigidbody* Collider::attachedRigidbody() const {
  if (World* w = World::Get(); w && w->topologyDirty && !w->stepping) w->Sync();
  if (registered_) return attachedBody_;
  for (Transform* t = transform(); t; t = t->parent())
    if (auto* rb = t->gameObject()->GetComponent<Rigidbody>()) return rb;
  return nullptr;
}

// Builds and frees a shape on each call, which for a concave mesh includes its whole triangle
// tree, so avoid it in tight loops. It works for unregistered colliders too.
Bounds Collider::bounds() const {
  Vector3 scale = World::ColliderScale(this);
  std::unique_ptr<btCollisionShape> shape(CreateShape(scale));
  Vector3 p;
  Quaternion q;
  World::ColliderPose(this, p, q);
  btVector3 mn, mx;
  shape->getAabb(ToBt(p, q), mn, mx);
  Bounds b;
  b.SetMinMax(FromBt(mn), FromBt(mx));
  return b;
}

Vector3 Collider::ClosestPoint(const Vector3& position) const {
  Vector3 p;
  Quaternion q;
  World::ColliderPose(this, p, q);
  // Only position and rotation are undone; scale is left to ClosestLocal. For an unrotated sphere
  // of radius 1 posed at (1,0,0), the position (4,0,0) becomes local (3,0,0), is pulled to (1,0,0)
  // and returns as (2,0,0).
  Vector3 local = Quaternion::Inverse(q) * (position - p);
  return p + q * ClosestLocal(local, World::ColliderScale(this));
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  if (!registered_) return false;
  Vector3 scale = World::ColliderScale(this);
  std::unique_ptr<btCollisionShape> shape(CreateShape(scale));
  Vector3 p;
  Quaternion q;
  World::ColliderPose(this, p, q);
  // The ray is tested as a segment, so it needs a finite end point.
  if (!std::isfinite(maxDistance)) maxDistance = physics_detail::kMaxQueryDistance;
  btTransform from(btQuaternion::getIdentity(), ToBt(ray.origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(ray.GetPoint(maxDistance)));
  btCollisionObject tmp;
  tmp.setCollisionShape(shape.get());
  tmp.setWorldTransform(ToBt(p, q));
  btCollisionWorld::ClosestRayResultCallback cb(from.getOrigin(), to.getOrigin());
  physics_detail::ExactRayTestSingle(from.getOrigin(), to.getOrigin(), &tmp, shape.get(), tmp.getWorldTransform(), cb);
  if (!cb.hasHit()) return false;
  // A ray that starts inside does not hit.
  if (cb.m_closestHitFraction <= 0 || (ClosestPoint(ray.origin) - ray.origin).sqrMagnitude() == 0) return false;
  // The hit fraction is relative to the tested segment: 0.25 of a maxDistance of 40 gives a
  // distance of 10.
  hit.distance = cb.m_closestHitFraction * maxDistance;
  hit.point = ray.GetPoint(hit.distance);
  hit.normal = FromBt(cb.m_hitNormalWorld).normalized();
  hit.collider = const_cast<Collider*>(this);
  hit.rigidbody = attachedRigidbody();
  hit.transform = hit.rigidbody ? hit.rigidbody->transform() : transform();
  return true;
}

// ---- box --------------------------------------------------------------------------------------

void BoxCollider::SetCenter(const Vector3& c) {
  center_ = c;
  ShapeChanged();
}
void BoxCollider::SetSize(const Vector3& s) {
  // Negative sizes would give negative half extents and swap the clamp limits in ClosestLocal.
  size_ = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  ShapeChanged();
}
btCollisionShape* BoxCollider::CreateShape(const Vector3& scale) const {
  // Bullet takes half extents: size (2,4,6) at scale (1,0.5,1) gives (1,1,3). The smallest of them
  // also caps the margin, so a thin box never gets a margin larger than half its thickness.
  Vector3 h = Vector3::Scale(size_, scale) * 0.5f;
  auto* s = new btBoxShape(ToBt(h));
  // Box contact keeps the outer size; a small margin keeps the corners sharp.
  s->setMargin(std::min(kMargin, std::min(h.x, std::min(h.y, h.z))));
  return s;
}
float BoxCollider::Volume(const Vector3& scale) const {
  Vector3 s = Vector3::Scale(size_, scale);
  return s.x * s.y * s.z;
}
Vector3 BoxCollider::DebugSize(const Vector3& scale) const { return Vector3::Scale(size_, scale); }
Vector3 BoxCollider::ClosestLocal(const Vector3& p, const Vector3& scale) const {
  Vector3 h = Vector3::Scale(size_, scale) * 0.5f;
  return {Math::Clamp(p.x, -h.x, h.x), Math::Clamp(p.y, -h.y, h.y), Math::Clamp(p.z, -h.z, h.z)};
}

// ---- sphere -----------------------------------------------------------------------------------

void SphereCollider::SetCenter(const Vector3& c) {
  center_ = c;
  ShapeChanged();
}
void SphereCollider::SetRadius(float r) {
  radius_ = std::fabs(r);
  ShapeChanged();
}
namespace {
// A sphere cannot stretch, so the largest axis scale sets the radius: 0.5 at scale (1,2,3) gives
// 1.5.
float SphereRadius(float r, const Vector3& s) { return r * std::max(s.x, std::max(s.y, s.z)); }
}  // namespace
btCollisionShape* SphereCollider::CreateShape(const Vector3& scale) const {
  return new btSphereShape(SphereRadius(radius_, scale));
}
float SphereCollider::Volume(const Vector3& scale) const {
  float r = SphereRadius(radius_, scale);
  return 4.f / 3.f * Math::PI * r * r * r;
}
// Holds the radius three times, whereas the box returns full edge lengths; a reader has to know
// the collider's type.
Vector3 SphereCollider::DebugSize(const Vector3& scale) const {
  float r = SphereRadius(radius_, scale);
  return {r, r, r};
}
Vector3 SphereCollider::ClosestLocal(const Vector3& p, const Vector3& scale) const {
  float r = SphereRadius(radius_, scale);
  float d = p.magnitude();
  // The first case also covers the centre itself, where dividing by d would fail.
  return d <= r ? p : p * (r / d);
}

// ---- capsule ----------------------------------------------------------------------------------

void CapsuleCollider::SetCenter(const Vector3& c) {
  center_ = c;
  ShapeChanged();
}
void CapsuleCollider::SetRadius(float r) {
  radius_ = std::fabs(r);
  ShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
  height_ = std::fabs(h);
  ShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
  // direction_ later indexes a vector's components in ClosestLocal, so a bad axis is refused and
  // the old one stays.
  if (axis < 0 || axis > 2) {
    Debug::LogError("CapsuleCollider direction must be 0, 1 or 2.");
    return;
  }
  direction_ = axis;
  ShapeChanged();
}
namespace {
// Radius and half length of the cylinder part, scaled.
void CapsuleDims(float radius, float height, int axis, const Vector3& s, float& r, float& half) {
  // The scale along the axis stretches the height, and the larger of the other two the radius. The
  // height includes both caps, so the radius is taken off each half: radius 0.5 and height 2 along
  // y at scale (1,2,3) give r = 1.5 and half = 2 - 1.5 = 0.5. A capsule shorter than its caps
  // becomes a sphere, with half 0.
  float a = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
  float o = axis == 0 ? MaxAbs(s.y, s.z) : axis == 1 ? MaxAbs(s.x, s.z) : MaxAbs(s.x, s.y);
  r = radius * o;
  half = std::max(0.f, height * a * 0.5f - r);
}
}  // namespace
btCollisionShape* CapsuleCollider::CreateShape(const Vector3& scale) const {
  float r, half;
  CapsuleDims(radius_, height_, direction_, scale, r, half);
  // Bullet's capsule height is the distance between the cap centres, without the caps, hence half
  // * 2.
  if (direction_ == 0) return new btCapsuleShapeX(r, half * 2);
  if (direction_ == 2) return new btCapsuleShapeZ(r, half * 2);
  return new btCapsuleShape(r, half * 2);
}
float CapsuleCollider::Volume(const Vector3& scale) const {
  float r, half;
  CapsuleDims(radius_, height_, direction_, scale, r, half);
  // The cylinder part plus the two half-sphere caps, which make one full sphere.
  return Math::PI * r * r * (half * 2) + 4.f / 3.f * Math::PI * r * r * r;
}
Vector3 CapsuleCollider::DebugSize(const Vector3& scale) const {
  float r, half;
  CapsuleDims(radius_, height_, direction_, scale, r, half);
  // Packs radius, total height with caps, and the axis index.
  return {r, half * 2 + r * 2, float(direction_)};
}
Vector3 CapsuleCollider::ClosestLocal(const Vector3& p, const Vector3& scale) const {
  float r, half;
  CapsuleDims(radius_, height_, direction_, scale, r, half);
  Vector3 seg;
  // Finds the nearest point on the axis segment, then goes r from it towards p. With r = 0.5 and
  // half = 1 along y, p = (2,3,0) gives seg = (0,1,0) and the result (0.354,1.354,0).
  seg[direction_] = Math::Clamp(p[direction_], -half, half);
  Vector3 d = p - seg;
  float m = d.magnitude();
  return m <= r ? p : seg + d * (r / m);
}

// ---- mesh -------------------------------------------------------------------------------------

MeshCollider::~MeshCollider() = default;

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles) {
  std::vector<int> kept;
  kept.reserve(triangles.size());
  int dropped = 0;
  // Indices are checked here because CreateShape looks vertices up without checking. Seven indices
  // make two triangles; the one left over is ignored but still logged.
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    bool ok = true;
    for (int k = 0; k < 3; ++k) ok = ok && triangles[i + k] >= 0 && size_t(triangles[i + k]) < vertices.size();
    if (!ok) {
      ++dropped;
      continue;
    }
    kept.insert(kept.end(), triangles.begin() + long(i), triangles.begin() + long(i) + 3);
  }
  if (dropped || triangles.size() % 3) Debug::LogError("MeshCollider: dropped triangles with out-of-range indices.");
  // Vertices no triangle uses are kept as well, and they count in the convex hull and in Volume.
  vertices_ = std::move(vertices);
  triangles_ = std::move(kept);
  ShapeChanged();
}
void MeshCollider::SetConvex(bool on) {
  convex_ = on;
  ShapeChanged();
}
btCollisionShape* MeshCollider::CreateShape(const Vector3& scale) const {
  // With no triangles there is nothing to build a tree over, so even a concave collider gets a
  // hull, reduced to a single point at the origin when there are no vertices either.
  if (convex_ || triangles_.empty()) {
    auto* hull = new btConvexHullShape();
    // Passing false puts off the bounds update, which recalcLocalAabb then does once for all
    // points.
    for (const Vector3& v : vertices_) hull->addPoint(ToBt(Vector3::Scale(v, scale)), false);
    if (vertices_.empty()) hull->addPoint(btVector3(0, 0, 0), false);
    hull->recalcLocalAabb();
    hull->setMargin(kMargin);
    return hull;
  }
  std::vector<btVector3> tris;
  tris.reserve(triangles_.size());
  for (int i : triangles_) tris.push_back(ToBt(Vector3::Scale(vertices_[size_t(i)], scale)));
  auto* s = new OwnedMeshShape(tris, true);
  s->setMargin(0);
  return s;
}
float MeshCollider::Volume(const Vector3& scale) const {
  if (vertices_.empty()) return 0;
  // Measures the box around the scaled vertices, not the solid itself. A flat 2 by 3 mesh would
  // give 0, so the result is raised to 1e-9; only a mesh without vertices returns 0.
  Bounds b(Vector3::Scale(vertices_[0], scale), Vector3::zero);
  for (const Vector3& v : vertices_) b.Encapsulate(Vector3::Scale(v, scale));
  Vector3 s = b.size();
  return std::max(1e-9f, s.x * s.y * s.z);
}
Vector3 MeshCollider::DebugSize(const Vector3& scale) const { return scale; }
Vector3 MeshCollider::ClosestLocal(const Vector3& p, const Vector3& scale) const {
  if (!convex_) {
    Debug::LogWarning("ClosestPoint is only available on convex mesh colliders.");
    return p;
  }
  std::unique_ptr<btCollisionShape> shape(CreateShape(scale));
  // The cast holds because convex_ is set at this point, so CreateShape returned a hull.
  auto* convex = static_cast<btConvexShape*>(shape.get());
  btSphereShape point(0);
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  // The point is a sphere of radius 0 and goes in as the first shape; Bullet reports the contact
  // on the second, so m_pointInWorld lies on the hull. The hull sits at identity, which keeps the
  // answer in local space.
  btGjkPairDetector gjk(&point, convex, &simplex, &epa);
  btGjkPairDetector::ClosestPointInput in;
  in.m_transformA = btTransform(btQuaternion::getIdentity(), ToBt(p));
  in.m_transformB = btTransform::getIdentity();
  btPointCollector out;
  gjk.getClosestPoints(in, out, nullptr);
  // Touching, overlapping or no result at all counts as inside, and p comes back unchanged.
  if (!out.m_hasResult || out.m_distance <= 0) return p;
  return FromBt(out.m_pointInWorld);
}

}  // namespace rt
