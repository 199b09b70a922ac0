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

#if defined(__SSE2__)
// btCapsuleShape::getAabb in registers: Bullet's form builds the half extents in memory, one
// float written by index, and reads them back whole, which waits for the stores. The same
// products and sums per axis: extent = hx |b0| + hy |b1| + hz |b2| over the basis columns, the
// fourth floats zero as its three-float vectors leave them.
[[gnu::always_inline]] inline void CapsuleBounds(const btCapsuleShape* capsule, const btTransform& t, __m128& lo,
                                                 __m128& hi) {
  const int up = capsule->getUpAxis();
  const btScalar r = capsule->getRadius();
  const btScalar along = r + capsule->getHalfHeight();
  const __m128 hx = _mm_set1_ps(up == 0 ? along : r);
  const __m128 hy = _mm_set1_ps(up == 1 ? along : r);
  const __m128 hz = _mm_set1_ps(up == 2 ? along : r);
  const btMatrix3x3& b = t.getBasis();
  __m128 c0 = _mm_loadu_ps(b[0].m_floats), c1 = _mm_loadu_ps(b[1].m_floats), c2 = _mm_loadu_ps(b[2].m_floats);
  __m128 c3 = _mm_setzero_ps();
  _MM_TRANSPOSE4_PS(c0, c1, c2, c3);  // rows to columns
  const __m128 noSign = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 extent =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(hx, _mm_and_ps(c0, noSign)), _mm_mul_ps(hy, _mm_and_ps(c1, noSign))),
                 _mm_mul_ps(hz, _mm_and_ps(c2, noSign)));
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const __m128 centre = _mm_loadu_ps(t.getOrigin().m_floats);
  lo = _mm_and_ps(_mm_sub_ps(centre, extent), xyz);
  hi = _mm_and_ps(_mm_add_ps(centre, extent), xyz);
}
#endif

// The shape's box at the transform: the same bits as shape->getAabb.
[[gnu::always_inline]] inline void ShapeBounds(const btCollisionShape* shape, const btTransform& t, btVector3& mn,
                                               btVector3& mx) {
  switch (shape->getShapeType()) {
    case CAPSULE_SHAPE_PROXYTYPE: {
#if defined(__SSE2__)
      __m128 lo, hi;
      CapsuleBounds(static_cast<const btCapsuleShape*>(shape), t, lo, hi);
      _mm_storeu_ps(mn.m_floats, lo);
      _mm_storeu_ps(mx.m_floats, hi);
#else
      static_cast<const btCapsuleShape*>(shape)->btCapsuleShape::getAabb(t, mn, mx);
#endif
      return;
    }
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
[[gnu::always_inline]] inline bool ObjectBounds(const btCollisionObject* co, bool continuous, btVector3& mn,
                                                btVector3& mx) {
  const btCollisionShape* shape = co->getCollisionShape();
#if defined(__SSE2__)
  // Other shapes write their boxes float by float: read back the same way (a whole vector would
  // wait for those stores to retire). Worked on in registers and stored whole for the broad phase;
  // as Bullet's generic vector code, only x, y, z change.
  auto byFloats = [](const btVector3& v) {
    const float* f = v.m_floats;
    return _mm_setr_ps(f[0], f[1], f[2], f[3]);
  };
  auto boxAt = [&](const btTransform& t, __m128& lo, __m128& hi) __attribute__((always_inline)) {
    if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
      CapsuleBounds(static_cast<const btCapsuleShape*>(shape), t, lo, hi);
      return;
    }
    ShapeBounds(shape, t, mn, mx);
    lo = byFloats(mn);
    hi = byFloats(mx);
  };
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  auto keepW = [&](__m128 v, __m128 w) { return _mm_or_ps(_mm_and_ps(xyz, v), _mm_andnot_ps(xyz, w)); };
  const __m128 threshold = _mm_set1_ps(gContactBreakingThreshold);
  __m128 rawLo, rawHi;
  boxAt(co->getWorldTransform(), rawLo, rawHi);
  __m128 lo = keepW(_mm_sub_ps(rawLo, threshold), rawLo);
  __m128 hi = keepW(_mm_add_ps(rawHi, threshold), rawHi);
  if (continuous && co->getInternalType() == btCollisionObject::CO_RIGID_BODY && !co->isStaticOrKinematicObject()) {
    const btTransform& at = co->getInterpolationWorldTransform();
    // A pose of the same bits gives the same box.
    __m128 atLo = rawLo, atHi = rawHi;
    if (std::memcmp(&at, &co->getWorldTransform(), sizeof(btTransform)) != 0) boxAt(at, atLo, atHi);
    // setMin keeps its own value unless the other is below (minps returns its second operand
    // otherwise); setMax likewise.
    lo = keepW(_mm_min_ps(_mm_sub_ps(atLo, threshold), lo), lo);
    hi = keepW(_mm_max_ps(_mm_add_ps(atHi, threshold), hi), hi);
  }
  _mm_storeu_ps(mn.m_floats, lo);
  _mm_storeu_ps(mx.m_floats, hi);
#else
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
#endif
  return co->isStaticObject() || (mx - mn).length2() < btScalar(1e12);
}

}  // namespace rt::physics_detail
