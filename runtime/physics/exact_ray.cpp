/*
 * Meets a ray with boxes and spheres in closed form and feeds the hits to a Bullet ray callback.
 * ExactRayTest walks the broad phase with a Caster, which passes each object the callback's filter
 * accepts to ExactRayTestSingle; there the ray is brought into the shape's frame, solved, and the
 * normal turned back to world axes. Distances are fractions of the way from `from` to `to`, so
 * hits on different objects compare directly, and the callback's m_closestHitFraction carries the
 * best one from object to object.
 */
#include "runtime/physics/exact_ray.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rt::physics_detail {

// Clips the ray against the three pairs of faces: it is inside the box from the latest entry to
// the earliest exit. With half extents 1, from (0, 5, 0) to (0, -5, 0), y gives 0.6 and 0.4,
// swapped, so it enters at 0.4 with normal (0, 1, 0).
bool RayEntersBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar* fraction,
                  btVector3* normal) {
  const btVector3 d = to - from;
  btScalar enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
  int axis = -1;
  btScalar sign = 0;
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to these faces would divide by zero; it either misses outright or leaves this
    // axis with no say.
    if (d[a] == 0) {
      if (from[a] < -half[a] || from[a] > half[a]) return false;
      continue;
    }
    btScalar t0 = (-half[a] - from[a]) / d[a], t1 = (half[a] - from[a]) / d[a];
    btScalar s = -1;  // entering the low face, its normal points down the axis
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1;
    }
    if (t0 > enter) {
      enter = t0;
      axis = a;
      sign = s;
    }
    exit = std::min(exit, t1);
  }
  // No axis is set when `from` equals `to`. A negative entry means the start is inside or the box
  // lies behind; a start on a face, heading in, still hits at 0.
  if (axis < 0 || enter > exit || enter < 0 || enter > 1) return false;
  *fraction = enter;
  *normal = btVector3(0, 0, 0);
  (*normal)[axis] = sign;
  return true;
}

// Solves a*t*t + 2*b*t + c = 0 and takes the smaller root, the entry. Radius 1, from (0, 5, 0) to
// (0, -5, 0): a = 100, b = -50, c = 24, disc = 100, t = 0.4.
bool RayEntersSphere(const btVector3& from, const btVector3& to, btScalar radius, btScalar* fraction,
                     btVector3* normal) {
  const btVector3 d = to - from;
  const btScalar a = d.length2();
  if (a <= 0) return false;
  const btScalar b = from.dot(d), c = from.length2() - radius * radius;
  if (c <= 0) return false;  // starts inside
  const btScalar disc = b * b - a * c;
  if (disc < 0) return false;
  const btScalar t = (-b - std::sqrt(disc)) / a;
  if (t < 0 || t > 1) return false;
  *fraction = t;
  *normal = (from + d * t).normalized();
  return true;
}

namespace {

constexpr btScalar kSkin = 1e-4f;

// Solves `shape` at `pose` exactly where it can: returns false for shapes left to Bullet.
bool Exact(const btCollisionShape* shape, const btTransform& pose, const btVector3& from, const btVector3& to,
           bool* hit, btScalar* fraction, btVector3* normal) {
  const int type = shape->getShapeType();
  if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE) return false;
  const btTransform inv = pose.inverse();
  const btVector3 lf = inv * from, lt = inv * to;
  btVector3 ln;
  if (type == BOX_SHAPE_PROXYTYPE) {
    const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    // With a hair of skin, as Bullet's casts have, for a ray that only grazes an edge (a click on
    // a piece's border from far off); a ray that truly enters keeps its exact distance.
    *hit = RayEntersBox(lf, lt, half, fraction, &ln) ||
           RayEntersBox(lf, lt, half + btVector3(kSkin, kSkin, kSkin), fraction, &ln);
  } else {
    *hit = RayEntersSphere(lf, lt, static_cast<const btSphereShape*>(shape)->getRadius(), fraction, &ln);
  }
  // A rigid pose keeps the fraction as it is; only the normal needs turning back.
  if (*hit) *normal = pose.getBasis() * ln;
  // True on a miss too: it says the shape was dealt with, and `*hit` says how.
  return true;
}

void Report(btCollisionWorld::RayResultCallback& cb, const btCollisionObject* co, int child, btScalar fraction,
            const btVector3& normal) {
  if (!(fraction < cb.m_closestHitFraction)) return;
  btCollisionWorld::LocalShapeInfo info;
  info.m_shapePart = -1;
  info.m_triangleIndex = child;
  btCollisionWorld::LocalRayResult r(co, child >= 0 ? &info : nullptr, normal, fraction);
  // `info` lives on this stack frame, so the callback must copy what it keeps. The true marks the
  // normal as being in world space.
  cb.addSingleResult(r, true);
}

struct Caster final : btBroadphaseRayCallback {
  btVector3 from, to;
  btCollisionWorld::RayResultCallback& cb;

  Caster(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& c) : from(f), to(t), cb(c) {
    // As Bullet's own world ray test sets up the broad phase's walk.
    btVector3 dir = (t - f).normalized();
    for (int a = 0; a < 3; ++a) m_rayDirectionInverse[a] = dir[a] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[a];
    m_signs[0] = m_rayDirectionInverse[0] < 0;
    m_signs[1] = m_rayDirectionInverse[1] < 0;
    m_signs[2] = m_rayDirectionInverse[2] < 0;
    m_lambda_max = dir.dot(t - f);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (cb.m_closestHitFraction == 0) return false;
    auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!cb.needsCollision(co->getBroadphaseHandle())) return true;
    ExactRayTestSingle(from, to, co, co->getCollisionShape(), co->getWorldTransform(), cb);
    return true;
  }
};

}  // namespace

void ExactRayTestSingle(const btVector3& from, const btVector3& to, const btCollisionObject* co,
                        const btCollisionShape* shape, const btTransform& pose,
                        btCollisionWorld::RayResultCallback& cb) {
  bool hit = false;
  btScalar fraction = 1;
  btVector3 normal;
  if (Exact(shape, pose, from, to, &hit, &fraction, &normal)) {
    if (hit) Report(cb, co, -1, fraction, normal);
    return;
  }
  if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    // All or nothing: one child of another type sends the whole compound to Bullet, so no child is
    // tested twice.
    bool allExact = true;
    for (int i = 0; i < compound->getNumChildShapes() && allExact; ++i) {
      const int t = compound->getChildShape(i)->getShapeType();
      allExact = t == BOX_SHAPE_PROXYTYPE || t == SPHERE_SHAPE_PROXYTYPE;
    }
    if (allExact) {
      for (int i = 0; i < compound->getNumChildShapes(); ++i)
        if (Exact(compound->getChildShape(i), pose * compound->getChildTransform(i), from, to, &hit, &fraction,
                  &normal) &&
            hit)
          Report(cb, co, i, fraction, normal);
      return;
    }
  }
  btTransform fromPose(btQuaternion::getIdentity(), from), toPose(btQuaternion::getIdentity(), to);
  btCollisionWorld::rayTestSingle(fromPose, toPose, const_cast<btCollisionObject*>(co), shape, pose, cb);
}

void ExactRayTest(btBroadphaseInterface& broadphase, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& cb) {
  Caster caster(from, to, cb);
  broadphase.rayTest(from, to, caster);
}

}  // namespace rt::physics_detail
