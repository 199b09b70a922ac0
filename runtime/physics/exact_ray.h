#pragma once
// Ray tests against boxes and spheres solved exactly. Bullet's convex ray casts (sub-simplex or
// GJK) iterate toward the surface and, on a shape many times the ray's length (a 400 m floor under
// a 20 m ray), can end without a hit; a ray straight down onto a floor must always meet it.
#include <btBulletCollisionCommon.h>

namespace rt::physics_detail {

// Casts from `from` to `to` through the world's broad phase, reporting hits to `cb` as
// btCollisionWorld::rayTest would (the same filter, fractions, normals and compound child indices);
// boxes and spheres, alone or as compound children, are solved exactly, other shapes by Bullet.
void ExactRayTest(btBroadphaseInterface& broadphase, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& cb);

// The same against one object of `shape` at `pose` (a world object, or a stand-in for one).
void ExactRayTestSingle(const btVector3& from, const btVector3& to, const btCollisionObject* co,
                        const btCollisionShape* shape, const btTransform& pose,
                        btCollisionWorld::RayResultCallback& cb);

// Where a ray from `from` to `to` (local coordinates of a box of half extents `half` centred at
// the origin) enters it: the fraction along the ray and the face's outward normal. False when it
// misses, starts inside, or enters beyond `to`.
bool RayEntersBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar* fraction,
                  btVector3* normal);
// The same for a sphere of `radius` centred at the origin.
bool RayEntersSphere(const btVector3& from, const btVector3& to, btScalar radius, btScalar* fraction,
                     btVector3* normal);

}  // namespace rt::physics_detail
