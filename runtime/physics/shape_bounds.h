#pragma once
// Internal to the physics layer: a collision object's world box as Bullet's bound update computes
// it (btCollisionWorld::updateSingleAabb of Bullet 3.24), with the shapes the game uses most boxed
// without a virtual call, and the second box of a moving body (at its predicted pose) taken from
// the first when the two poses are the same bits, as they are between steps.
#include <btBulletCollisionCommon.h>

#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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
#if defined(__SSE2__)
  // The shapes write their boxes float by float: read back the same way (a whole vector would
  // wait for those stores to retire), worked on in registers and stored whole for the broad phase.
  // As Bullet's generic vector code, only x, y, z change.
  auto byFloats = [](const btVector3& v) {
    const float* f = v.m_floats;
    return _mm_setr_ps(f[0], f[1], f[2], f[3]);
  };
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  auto keepW = [&](__m128 v, __m128 w) { return _mm_or_ps(_mm_and_ps(xyz, v), _mm_andnot_ps(xyz, w)); };
  const __m128 threshold = _mm_set1_ps(gContactBreakingThreshold);
  const __m128 rawLo = byFloats(mn), rawHi = byFloats(mx);
  __m128 lo = keepW(_mm_sub_ps(rawLo, threshold), rawLo);
  __m128 hi = keepW(_mm_add_ps(rawHi, threshold), rawHi);
  if (continuous && co->getInternalType() == btCollisionObject::CO_RIGID_BODY && !co->isStaticOrKinematicObject()) {
    const btTransform& at = co->getInterpolationWorldTransform();
    // A pose of the same bits gives the same box.
    __m128 atLo = rawLo, atHi = rawHi;
    if (std::memcmp(&at, &co->getWorldTransform(), sizeof(btTransform)) != 0) {
      btVector3 aMin, aMax;
      ShapeBounds(shape, at, aMin, aMax);
      atLo = byFloats(aMin);
      atHi = byFloats(aMax);
    }
    // setMin keeps its own value unless the other is below (minps returns its second operand
    // otherwise); setMax likewise.
    lo = keepW(_mm_min_ps(_mm_sub_ps(atLo, threshold), lo), lo);
    hi = keepW(_mm_max_ps(_mm_add_ps(atHi, threshold), hi), hi);
  }
  _mm_storeu_ps(mn.m_floats, lo);
  _mm_storeu_ps(mx.m_floats, hi);
#else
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
#endif
  return co->isStaticObject() || (mx - mn).length2() < btScalar(1e12);
}

}  // namespace rt::physics_detail
