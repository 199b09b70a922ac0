#pragma once
// Internal to the physics layer: a collision object's world box as Bullet's bound update computes
// it (btCollisionWorld::updateSingleAabb of Bullet 3.24), with the shapes the game uses most boxed
// without a virtual call, and the second box of a moving body (at its predicted pose) taken from
// the first when the two poses are the same bits, as they are between steps.
#include <btBulletCollisionCommon.h>

#include <cstring>

namespace rt::physics_detail {

// The shape's box at the transform: the same bits as shape->getAabb.
[[gnu::always_inline]] inline void ShapeBounds(const btCollisionShape* shape, const btTransform& t, btVector3& mn, btVector3& mx) {
  switch (shape->getShapeType()) {
    case CAPSULE_SHAPE_PROXYTYPE:
      static_cast<const btCapsuleShape*>(shape)->btCapsuleShape::getAabb(t, mn, mx);
      return;
    case SPHERE_SHAPE_PROXYTYPE: {
      const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
      const btVector3 extent(r, r, r);
      mn = t.getOrigin() - extent;
      mx = t.getOrigin() + extent;
      return;
    }
    case BOX_SHAPE_PROXYTYPE: {
      const auto* box = static_cast<const btBoxShape*>(shape);
      btTransformAabb(box->getHalfExtentsWithoutMargin(), box->btConvexInternalShape::getMargin(), t, mn, mx);
      return;
    }
    default:
      shape->getAabb(t, mn, mx);
  }
}

// Whether the object's box goes to the broad phase (false: Bullet's own update must handle it,
// as it disables an object whose box is absurdly large). Same bits as updateSingleAabb's box.
[[gnu::always_inline]] inline bool ObjectBounds(const btCollisionObject* co, bool continuous, btVector3& mn, btVector3& mx) {
  const btCollisionShape* shape = co->getCollisionShape();
  ShapeBounds(shape, co->getWorldTransform(), mn, mx);
  btVector3 rawMin = mn, rawMax = mx;
  // Room for contact thresholds.
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  mn -= threshold;
  mx += threshold;
  if (continuous && co->getInternalType() == btCollisionObject::CO_RIGID_BODY && !co->isStaticOrKinematicObject()) {
    const btTransform& at = co->getInterpolationWorldTransform();
    // A pose of the same bits gives the same box.
    if (std::memcmp(&at, &co->getWorldTransform(), sizeof(btTransform)) != 0) ShapeBounds(shape, at, rawMin, rawMax);
    rawMin -= threshold;
    rawMax += threshold;
    mn.setMin(rawMin);
    mx.setMax(rawMax);
  }
  return co->isStaticObject() || (mx - mn).length2() < btScalar(1e12);
}

}  // namespace rt::physics_detail
