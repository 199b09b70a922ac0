/*
 * Carries the public physics calls for settings, pair ignoring, stepping and scene queries, and
 * hands them to the one World behind them. A setting is stored in the shared settings() and, where
 * a live world keeps its own copy, pushed into it at once. A ray, sweep or overlap query first
 * brings the world up to date through QueryWorld, then lets a Bullet callback gather raw hits,
 * filtered by layer mask and trigger rule. Rays and sweeps then pass through Finish, which leaves
 * one hit per collider, nearest first, so single-hit calls take the front and the non-allocating
 * ones copy the first few. These casts share static buffers, so one must finish with its results
 * before the next begins.
 */
#include "runtime/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/physics/exact_ray.h"
#include "runtime/physics/physics_world.h"

namespace rt {

using physics_detail::FromBt;
using physics_detail::kMaxQueryDistance;
using physics_detail::PhysObject;
using physics_detail::settings;
using physics_detail::ToBt;
using physics_detail::World;

// The other side's body comes first, so a collider on a child of a body reports the body's
// transform, while gameObject() still names the collider's own object. Null only when there was no
// collider or its transform is null.
Transform* Collision::transform() const {
  if (otherBody_) return otherBody_->transform();
  return other_ ? other_->transform() : nullptr;
}
GameObject* Collision::gameObject() const { return other_ ? other_->gameObject() : nullptr; }

// The body is looked up once, here, so transform() goes on answering with the body the collider
// had when the collision was recorded, even if it is attached elsewhere later.
Collision::Collision(Collider* other, Vector3 relativeVelocity, std::span<const ContactPoint> contacts, Vector3 impulse)
    : other_(other),
      otherBody_(other ? other->attachedRigidbody() : nullptr),
      relativeVelocity_(relativeVelocity),
      impulse_(impulse),
      contacts_(contacts) {}

// ---- settings ---------------------------------------------------------------------------------

Vector3 Physics::gravity() { return settings().gravity; }
void Physics::SetGravity(const Vector3& g) {
  settings().gravity = g;
  if (World* w = World::Get()) {
    // Bullet's setGravity also writes the new gravity into its active bodies, so the per-body
    // settings are applied after it; the other way round it could overwrite them.
    w->dynamics->setGravity(ToBt(g));
    for (Rigidbody* rb : w->bodies) w->ApplyBodySettings(rb);
  }
}
int Physics::defaultSolverIterations() { return settings().solverIterations; }
void Physics::SetDefaultSolverIterations(int n) {
  // Zero or a negative count becomes 1. The world's solver info holds its own copy, which is why
  // it is written as well.
  settings().solverIterations = std::max(1, n);
  if (World* w = World::Get()) w->dynamics->getSolverInfo().m_numIterations = settings().solverIterations;
}
int Physics::defaultSolverVelocityIterations() { return settings().solverVelocityIterations; }
// Only stored: unlike the position count above, nothing is pushed into a live world here.
void Physics::SetDefaultSolverVelocityIterations(int n) { settings().solverVelocityIterations = std::max(1, n); }
int Physics::workerThreads() { return settings().workerThreads; }
void Physics::SetWorkerThreads(int n) {
  settings().workerThreads = std::max(1, n);
  if (World* w = World::Get()) w->workers.SetThreadCount(settings().workerThreads);
}
bool Physics::sweepFastBodies() { return settings().sweepFastBodies; }
void Physics::SetSweepFastBodies(bool on) { settings().sweepFastBodies = on; }
bool Physics::projectJoints() { return settings().projectJoints; }
void Physics::SetProjectJoints(bool on) { settings().projectJoints = on; }
bool Physics::queriesHitTriggers() { return settings().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool on) { settings().queriesHitTriggers = on; }
float Physics::sleepThreshold() { return settings().sleepThreshold; }
void Physics::SetSleepThreshold(float t) {
  // A negative threshold is held at 0. Bodies take the value through ApplyBodySettings, so each
  // one has to be gone over again.
  settings().sleepThreshold = std::max(0.f, t);
  if (World* w = World::Get())
    for (Rigidbody* rb : w->bodies) w->ApplyBodySettings(rb);
}

void Physics::IgnoreLayerCollision(int l1, int l2, bool ignore) {
  if (l1 < 0 || l1 > 31 || l2 < 0 || l2 > 31) {
    Debug::LogError("IgnoreLayerCollision: layer numbers must be between 0 and 31.");
    return;
  }
  // The matrix is kept symmetric because readers look at one row only, as GetIgnoreLayerCollision
  // and pair_filter::Judge do. Ignoring layers 3 and 8 sets bit 8 in m[3] and bit 3 in m[8];
  // writing just one would make the answer depend on the order of the pair.
  auto& m = settings().ignoreLayers;
  if (ignore) {
    m[l1] |= 1u << l2;
    m[l2] |= 1u << l1;
  } else {
    m[l1] &= ~(1u << l2);
    m[l2] &= ~(1u << l1);
  }
  if (World* w = World::Get()) w->RefreshFilters();
}
bool Physics::GetIgnoreLayerCollision(int l1, int l2) {
  // An invalid layer reads as not ignored, without the error the setter logs.
  if (l1 < 0 || l1 > 31 || l2 < 0 || l2 > 31) return false;
  return (settings().ignoreLayers[l1] >> l2) & 1u;
}

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  if (!IsAlive(a) || !IsAlive(b)) {
    Debug::LogError("IgnoreCollision: both colliders must exist.");
    return;
  }
  int ia = a->GetInstanceID(), ib = b->GetInstanceID();
  // Pairs are stored with the smaller id first, so the order of the arguments does not matter: ids
  // 42 and 17 give (17, 42) either way. GetIgnoreCollision must order them the same way to find
  // the entry.
  if (ia > ib) std::swap(ia, ib);
  auto& v = settings().ignorePairs;
  auto key = std::make_pair(ia, ib);
  auto it = std::lower_bound(v.begin(), v.end(), key);
  bool has = it != v.end() && *it == key;
  // Inserting at the lower bound keeps the list sorted, which the binary searches rely on.
  // Ignoring a pair twice adds no duplicate, and lifting a rule that is not there changes nothing.
  if (ignore && !has) v.insert(it, key);
  if (!ignore && has) v.erase(it);
  // A pair already overlapping would keep the verdict it got when it was found. Refreshing removes
  // the object's broad-phase proxy and creates it again, so its pairs are dropped and judged
  // afresh, which is why the list is changed first. Colliders whose object is not in the world
  // have nothing to refresh.
  if (World* w = World::Get()) {
    for (Collider* c : {a, b})
      if (c->obj_ && c->obj_->inWorld) w->dynamics->refreshBroadphaseProxy(c->obj_->co.get());
  }
}
bool Physics::GetIgnoreCollision(Collider* a, Collider* b) {
  if (!a || !b) return false;
  int ia = a->GetInstanceID(), ib = b->GetInstanceID();
  if (ia > ib) std::swap(ia, ib);
  return std::binary_search(settings().ignorePairs.begin(), settings().ignorePairs.end(), std::make_pair(ia, ib));
}

void Physics::Simulate(float step) { World::Ensure().Step(step); }
void Physics::SyncTransforms() {
  if (World* w = World::Get()) w->Sync();
}

// ---- queries ----------------------------------------------------------------------------------

namespace {

PhysObject* ObjOf(const btCollisionObject* co) { return static_cast<PhysObject*>(co->getUserPointer()); }

// UseGlobal defers to the setting at the time of the query, so changing the setting affects the
// next query without any refresh.
bool HitTriggers(QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide ||
         (q == QueryTriggerInteraction::UseGlobal && settings().queriesHitTriggers);
}

// A coarse test on the whole object: one acceptable part is enough. With parts on layers 2 and 5
// and a mask of 1 << 5, the object passes and a hit may still land on the layer 2 part, so the
// callbacks ask QueryAccepts again for the collider actually hit.
bool ObjectMayPass(const PhysObject* o, int mask, QueryTriggerInteraction q) {
  if (!o) return false;
  if (o->collider) return World::QueryAccepts(o->collider, mask, q);
  for (Collider* c : o->parts)
    if (World::QueryAccepts(c, mask, q)) return true;
  return false;
}

// Ready for a query: attachments built, body bounds at their current poses.
World* QueryWorld() {
  World* w = World::Get();
  if (!w) return nullptr;
  w->Sync();
  // One bounds update serves the queries that follow, until something marks the bounds stale
  // again.
  if (w->queryBoundsStale) {
    w->queryBoundsStale = false;
    w->UpdateBounds();
  }
  return w;
}

// A point is inside when the collider's closest point to it is the point itself, compared with
// exactly zero and no tolerance. A non-convex mesh is a surface with no inside, so a ray starting
// within one still hits it.
bool OriginInside(Collider* c, const Vector3& p) {
  if (auto* m = dynamic_cast<MeshCollider*>(c); m && !m->convex()) return false;
  return (c->ClosestPoint(p) - p).sqrMagnitude() == 0;
}

void Finish(std::vector<RaycastHit>& hits) {
  // std::unique merges neighbours only, so hits are first grouped by collider with the nearest
  // leading each group. Collider 5 at distances 3 and 1 and collider 2 at 2 sort to 2@2, 5@1, 5@3;
  // the last is dropped, and the second sort gives 5@1, 2@2.
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    if (a.collider != b.collider) return a.collider->GetInstanceID() < b.collider->GetInstanceID();
    return a.distance < b.distance;
  });
  // One hit per collider, its nearest.
  hits.erase(std::unique(hits.begin(), hits.end(),
                         [](const RaycastHit& a, const RaycastHit& b) { return a.collider == b.collider; }),
             hits.end());
  // Callers rely on the nearest hit being at the front. Equal distances, such as several start
  // overlaps at 0, fall back to the id so that the order is repeatable.
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->GetInstanceID() < b.collider->GetInstanceID();
  });
}

// Follows the same rule as Collision::transform: the body's transform when there is one, otherwise
// the collider's. The collider must not be null, which QueryAccepts has ensured for each caller.
void FillHit(RaycastHit& h, Collider* c) {
  h.collider = c;
  h.rigidbody = c->attachedRigidbody();
  h.transform = h.rigidbody ? h.rigidbody->transform() : c->transform();
}

struct RayAll final : btCollisionWorld::RayResultCallback {
  int mask;
  QueryTriggerInteraction q;
  Vector3 origin, dir;
  float length;
  std::vector<RaycastHit>& out;
  RayAll(int m, QueryTriggerInteraction qt, Vector3 o, Vector3 d, float len, std::vector<RaycastHit>& v)
      : mask(m), q(qt), origin(o), dir(d), length(len), out(v) {}
  // Replaces Bullet's own group and mask test, so collision filtering between bodies has no say in
  // what a query sees.
  bool needsCollision(btBroadphaseProxy* p) const override {
    return ObjectMayPass(ObjOf(static_cast<btCollisionObject*>(p->m_clientObject)), mask, q);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    PhysObject* o = ObjOf(r.m_collisionObject);
    // The index names the part of a compound or mesh that was hit; without shape info, -1 is
    // passed and the object itself decides which collider it means.
    Collider* c = o ? o->ColliderAt(r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1) : nullptr;
    // A refused hit also returns the unchanged fraction. Returning the hit's own would cut the ray
    // short there and lose colliders behind it.
    if (!World::QueryAccepts(c, mask, q)) return m_closestHitFraction;
    RaycastHit h;
    // The fraction runs along the whole segment and dir has unit length, so 0.25 of a 40 unit ray
    // is a distance of 10.
    h.distance = r.m_hitFraction * length;
    h.point = origin + dir * h.distance;
    btVector3 n =
        normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // safeNormalize avoids a division by zero when the normal has no length.
    h.normal = FromBt(n.safeNormalize());
    FillHit(h, c);
    out.push_back(h);
    return m_closestHitFraction;  // keep every hit
  }
};

bool AnyInBox(World* w, btVector3 mn, btVector3 mx, int mask, QueryTriggerInteraction q);

// Below this length a ray's box often meets nothing, and one look in it is cheaper than the tree walk.
constexpr float kRayBoxCheckLength = 100;

void RayHits(const Vector3& origin, const Vector3& direction, float maxDistance, int mask, QueryTriggerInteraction q,
             std::vector<RaycastHit>& out) {
  // Cleared before any early return, as the buffer is often the shared one and would otherwise
  // show the last cast's hits.
  out.clear();
  World* w = QueryWorld();
  // Written as a negated comparison so that a NaN distance is turned away too. A zero direction
  // cannot be normalized.
  if (!w || !(maxDistance > 0) || direction.sqrMagnitude() == 0) return;
  Vector3 dir = direction.normalized();
  // An infinite length would put the end point at infinity and spoil the arithmetic, so a finite
  // reach stands in for it.
  float len = std::isfinite(maxDistance) ? maxDistance : kMaxQueryDistance;
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * len);
  // The ray meets only colliders whose broad-phase bounds it crosses: none in its box, no hit.
  if (len <= kRayBoxCheckLength) {
    // The corners come from the two end points. From (0, 5, 0) along -x for 10 units the box runs
    // from (-10, 5, 0) to (0, 5, 0); it is flat, and the padding in AnyInBox gives it thickness.
    btVector3 mn = from, mx = from;
    mn.setMin(to);
    mx.setMax(to);
    if (!AnyInBox(w, mn, mx, mask, q)) return;
  }
  RayAll cb(mask, q, origin, dir, len, out);
  physics_detail::ExactRayTest(*w->broadphase, from, to, cb);
  // A ray that starts inside a collider does not hit it.
  out.erase(
      std::remove_if(out.begin(), out.end(), [&](const RaycastHit& h) { return OriginInside(h.collider, origin); }),
      out.end());
  Finish(out);
}

struct OverlapCb final : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self;
  int mask;
  QueryTriggerInteraction q;
  std::vector<Collider*>& out;
  OverlapCb(const btCollisionObject* s, int m, QueryTriggerInteraction qt, std::vector<Collider*>& v)
      : self(s), mask(m), q(qt), out(v) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return ObjectMayPass(ObjOf(static_cast<btCollisionObject*>(p->m_clientObject)), mask, q);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    // Bullet also reports points that are near but still apart, with a positive distance; exact
    // touching, at 0, counts as overlap.
    if (cp.getDistance() > 0) return 0;
    // Bullet may pass the two objects in either order, so both the other object and its part index
    // must be taken from the side that is not the probe.
    bool selfFirst = w0->getCollisionObject() == self;
    const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    PhysObject* o = ObjOf(other);
    Collider* c = o ? o->ColliderAt(selfFirst ? i1 : i0) : nullptr;
    // One collider can yield several contact points, so it is added only once.
    if (World::QueryAccepts(c, mask, q) && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    return 0;
  }
};

void Overlaps(btCollisionShape* shape, const btTransform& pose, int mask, QueryTriggerInteraction q,
              std::vector<Collider*>& out) {
  out.clear();
  World* w = QueryWorld();
  if (!w) return;
  // The probe lives only for this call and is not added to the world; the shape stays the
  // caller's.
  btCollisionObject probe;
  probe.setCollisionShape(shape);
  probe.setWorldTransform(pose);
  OverlapCb cb(&probe, mask, q, out);
  w->dynamics->contactTest(&probe, cb);
  // Sorted by id for a repeatable order, not by nearness: a caller that keeps only some, such as
  // OverlapSphereNonAlloc, gets the lowest ids.
  std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

struct SweepAll final : btCollisionWorld::ConvexResultCallback {
  int mask;
  QueryTriggerInteraction q;
  float length;
  const std::vector<Collider*>& skip;
  std::vector<RaycastHit>& out;
  SweepAll(int m, QueryTriggerInteraction qt, float len, const std::vector<Collider*>& s, std::vector<RaycastHit>& v)
      : mask(m), q(qt), length(len), skip(s), out(v) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    const PhysObject* o = ObjOf(static_cast<btCollisionObject*>(p->m_clientObject));
    return ObjectMayPass(o, mask, q) && !AllSkipped(o);
  }
  // Every collider of the object the query lets through overlaps at the start: the sweep would
  // drop each of its hits, so its time of impact is not worth computing.
  bool AllSkipped(const PhysObject* o) const {
    if (skip.empty()) return false;
    auto skipped = [&](Collider* c) { return std::find(skip.begin(), skip.end(), c) != skip.end(); };
    if (o->collider) return skipped(o->collider);
    // Parts the query refuses do not count. If two accepted parts exist and only one overlaps at
    // the start, the answer is false and the object is still swept for the other.
    for (Collider* c : o->parts)
      if (World::QueryAccepts(c, mask, q) && !skipped(c)) return false;
    return true;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    PhysObject* o = ObjOf(r.m_hitCollisionObject);
    Collider* c = o ? o->ColliderAt(r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1) : nullptr;
    if (!World::QueryAccepts(c, mask, q)) return m_closestHitFraction;
    // Needed even after AllSkipped: an object swept for one part can be hit on another that
    // overlapped at the start and is already listed at distance 0.
    if (std::find(skip.begin(), skip.end(), c) != skip.end()) return m_closestHitFraction;
    RaycastHit h;
    h.distance = r.m_hitFraction * length;
    // Bullet gives this point in world space despite its name, so it is not transformed, while the
    // normal may need rotating.
    h.point = FromBt(r.m_hitPointLocal);
    btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    h.normal = FromBt(n.safeNormalize());
    FillHit(h, c);
    out.push_back(h);
    return m_closestHitFraction;
  }
};

// Whether a collider the mask and trigger rule let through has broad-phase bounds meeting the box.
// Those bounds hold the collider's shape with its margin and the contact offset, so a query whose
// whole reach lies in a box that meets none of them hits nothing.
struct BoundsProbe final : btBroadphaseAabbCallback {
  btVector3 mn, mx;
  int mask;
  QueryTriggerInteraction q;
  bool found = false;
  BoundsProbe(const btVector3& lo, const btVector3& hi, int m, QueryTriggerInteraction qt)
      : mn(lo), mx(hi), mask(m), q(qt) {}
  bool process(const btBroadphaseProxy* p) override {
    // Once something is found the remaining proxies skip both tests. The proxy's own bounds are
    // checked here because a tree may hold looser ones.
    if (found || !TestAabbAgainstAabb2(mn, mx, p->m_aabbMin, p->m_aabbMax)) return true;
    found = ObjectMayPass(ObjOf(static_cast<const btCollisionObject*>(p->m_clientObject)), mask, q);
    return true;
  }
};

bool AnyInBox(World* w, btVector3 mn, btVector3 mx, int mask, QueryTriggerInteraction q) {
  // Room for rounding between the box and the exact tests it stands in for.
  const btVector3 pad(1e-3f, 1e-3f, 1e-3f);
  BoundsProbe probe(mn - pad, mx + pad, mask, q);
  w->broadphase->aabbTest(probe.mn, probe.mx, probe);
  return probe.found;
}

// A convex cast: colliders overlapping at the start are reported at distance 0 with point zero.
void Sweep(btConvexShape* shape, const Vector3& origin, const Quaternion& rot, const Vector3& direction,
           float maxDistance, int mask, QueryTriggerInteraction q, std::vector<RaycastHit>& out) {
  out.clear();
  World* w = QueryWorld();
  // Unlike a ray, a sweep of length 0 is accepted and reports just the start overlaps.
  if (!w || direction.sqrMagnitude() == 0 || maxDistance < 0) return;
  Vector3 dir = direction.normalized();
  float len = std::isfinite(maxDistance) ? maxDistance : kMaxQueryDistance;
  {
    // Nothing near the swept shape: no start overlap and no hit, without the two shape tests.
    btVector3 mn, mx, mn1, mx1;
    // The shape does not turn on the way, so the box around its start and end bounds holds all
    // positions between. A sphere of radius 0.5 going from x = 0 to 10 needs x from -0.5 to 10.5.
    shape->getAabb(ToBt(origin, rot), mn, mx);
    shape->getAabb(ToBt(origin + dir * len, rot), mn1, mx1);
    mn.setMin(mn1);
    mx.setMax(mx1);
    if (!AnyInBox(w, mn, mx, mask, q)) return;
  }
  // Kept between casts so that repeated casts do not allocate.
  static std::vector<Collider*> start = [] {
    std::vector<Collider*> s;
    s.reserve(128);
    return s;
  }();
  // The static list is refilled here and SweepAll refers to it during the sweep, so casts must not
  // be nested or run on several threads at once.
  Overlaps(shape, ToBt(origin, rot), mask, q, start);
  for (Collider* c : start) {
    RaycastHit h;
    // There is no contact direction for a start overlap, so the normal simply faces back along the
    // sweep.
    h.normal = -dir;
    FillHit(h, c);
    out.push_back(h);
  }
  if (len > 0) {
    SweepAll cb(mask, q, len, start, out);
    w->dynamics->convexSweepTest(shape, ToBt(origin, rot), ToBt(origin + dir * len, rot), cb, 0);
  }
  Finish(out);
}

std::unique_ptr<btBoxShape> QueryBox(const Vector3& half) {
  auto b = std::make_unique<btBoxShape>(ToBt(Vector3(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z))));
  b->setMargin(0);  // a margin would inflate a zero-thickness box
  return b;
}

int CopyFirst(const std::vector<RaycastHit>& hits, std::span<RaycastHit> results) {
  // With 5 hits and room for 3, the nearest 3 are copied and 3 is returned, so a full result does
  // not tell whether more were hit. Entries past the count are left as they were.
  size_t n = std::min(hits.size(), results.size());
  std::copy_n(hits.begin(), n, results.begin());
  return int(n);
}

std::vector<RaycastHit>& Scratch() {
  // Room for a cast through a whole crowd of ragdolls, so the non-allocating casts stay so.
  static std::vector<RaycastHit> v = [] {
    std::vector<RaycastHit> s;
    s.reserve(128);
    return s;
  }();
  return v;
}

}  // namespace

bool World::QueryAccepts(const Collider* c, int mask, QueryTriggerInteraction q) {
  // This also guards the callbacks, which pass null when no collider could be found for a hit.
  if (!c || !c->registered_ || !c->obj_) return false;
  // The mask has one bit per layer: layer 5 needs bit 32, and a mask of -1 accepts all 32 layers.
  if (!(uint32_t(mask) & (1u << (c->gameObject()->layer() & 31)))) return false;
  return !c->isTrigger_ || HitTriggers(q);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
  RaycastHit h;
  return Raycast(origin, direction, h, maxDistance, layerMask, q);
}
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction q) {
  auto& hits = Scratch();
  RayHits(origin, direction, maxDistance, layerMask, q, hits);
  // On a miss the caller's hit is left untouched.
  if (hits.empty()) return false;
  hit = hits.front();
  return true;
}
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, q);
}
std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction q) {
  std::vector<RaycastHit> hits;
  RayHits(origin, direction, maxDistance, layerMask, q, hits);
  return hits;
}
std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction q) {
  return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, q);
}
int Physics::RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance, int layerMask,
                             QueryTriggerInteraction q) {
  return RaycastNonAlloc(ray.origin, ray.direction, results, maxDistance, layerMask, q);
}
int Physics::RaycastNonAlloc(const Vector3& origin, const Vector3& direction, std::span<RaycastHit> results,
                             float maxDistance, int layerMask, QueryTriggerInteraction q) {
  auto& hits = Scratch();
  RayHits(origin, direction, maxDistance, layerMask, q, hits);
  return CopyFirst(hits, results);
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QueryTriggerInteraction q) {
  btSphereShape s(std::fabs(radius));
  auto& hits = Scratch();
  // A collider the sphere overlaps at the start comes first, at distance 0, ahead of anything
  // farther on. Raycast differs: it drops colliders that contain its origin.
  Sweep(&s, origin, Quaternion::identity, direction, maxDistance, layerMask, q, hits);
  if (hits.empty()) return false;
  hit = hits.front();
  return true;
}
bool Physics::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, int layerMask,
                         QueryTriggerInteraction q) {
  return SphereCast(ray.origin, radius, ray.direction, hit, maxDistance, layerMask, q);
}
std::vector<RaycastHit> Physics::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                               float maxDistance, int layerMask, QueryTriggerInteraction q) {
  btSphereShape s(std::fabs(radius));
  std::vector<RaycastHit> hits;
  Sweep(&s, origin, Quaternion::identity, direction, maxDistance, layerMask, q, hits);
  return hits;
}
std::vector<RaycastHit> Physics::SphereCastAll(const Ray& ray, float radius, float maxDistance, int layerMask,
                                               QueryTriggerInteraction q) {
  return SphereCastAll(ray.origin, radius, ray.direction, maxDistance, layerMask, q);
}
int Physics::SphereCastNonAlloc(const Vector3& origin, float radius, const Vector3& direction,
                                std::span<RaycastHit> results, float maxDistance, int layerMask,
                                QueryTriggerInteraction q) {
  btSphereShape s(std::fabs(radius));
  auto& hits = Scratch();
  Sweep(&s, origin, Quaternion::identity, direction, maxDistance, layerMask, q, hits);
  return CopyFirst(hits, results);
}

bool Physics::BoxCast(const Vector3& center, const Vector3& halfExtents, const Vector3& direction, RaycastHit& hit,
                      const Quaternion& orientation, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  auto box = QueryBox(halfExtents);
  auto& hits = Scratch();
  Sweep(box.get(), center, orientation, direction, maxDistance, layerMask, q, hits);
  if (hits.empty()) return false;
  hit = hits.front();
  return true;
}
int Physics::BoxCastNonAlloc(const Vector3& center, const Vector3& halfExtents, const Vector3& direction,
                             std::span<RaycastHit> results, const Quaternion& orientation, float maxDistance,
                             int layerMask, QueryTriggerInteraction q) {
  // Built on the stack rather than through QueryBox, which would allocate on the heap.
  btBoxShape box(ToBt(Vector3(std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z))));
  box.setMargin(0);
  auto& hits = Scratch();
  Sweep(&box, center, orientation, direction, maxDistance, layerMask, q, hits);
  return CopyFirst(hits, results);
}
std::vector<RaycastHit> Physics::BoxCastAll(const Vector3& center, const Vector3& halfExtents, const Vector3& direction,
                                            const Quaternion& orientation, float maxDistance, int layerMask,
                                            QueryTriggerInteraction q) {
  auto box = QueryBox(halfExtents);
  std::vector<RaycastHit> hits;
  Sweep(box.get(), center, orientation, direction, maxDistance, layerMask, q, hits);
  return hits;
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                              QueryTriggerInteraction q) {
  btSphereShape s(std::fabs(radius));
  std::vector<Collider*> out;
  Overlaps(&s, ToBt(position, Quaternion::identity), layerMask, q, out);
  return out;
}
int Physics::OverlapSphereNonAlloc(const Vector3& position, float radius, std::span<Collider*> results, int layerMask,
                                   QueryTriggerInteraction q) {
  // Kept between calls, so its storage is reused once it has grown to the largest result.
  static std::vector<Collider*> scratch;
  btSphereShape s(std::fabs(radius));
  Overlaps(&s, ToBt(position, Quaternion::identity), layerMask, q, scratch);
  size_t n = std::min(scratch.size(), results.size());
  std::copy_n(scratch.begin(), n, results.begin());
  return int(n);
}
std::vector<Collider*> Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation, int layerMask, QueryTriggerInteraction q) {
  auto box = QueryBox(halfExtents);
  std::vector<Collider*> out;
  Overlaps(box.get(), ToBt(center, orientation), layerMask, q, out);
  return out;
}
bool Physics::CheckBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& orientation, int layerMask,
                       QueryTriggerInteraction q) {
  static std::vector<Collider*> scratch;
  auto box = QueryBox(halfExtents);
  Overlaps(box.get(), ToBt(center, orientation), layerMask, q, scratch);
  return !scratch.empty();
}
bool Physics::CheckBounds(const Bounds& bounds, int layerMask, QueryTriggerInteraction q) {
  World* w = QueryWorld();
  // Compares bounds, not shapes, so it is cheaper but coarser than CheckBox: true may mean only
  // that the box comes near a collider, within its bounds.
  return w && AnyInBox(w, ToBt(bounds.min()), ToBt(bounds.max()), layerMask, q);
}
bool Physics::CheckSphere(const Vector3& position, float radius, int layerMask, QueryTriggerInteraction q) {
  static std::vector<Collider*> scratch;
  btSphereShape s(std::fabs(radius));
  Overlaps(&s, ToBt(position, Quaternion::identity), layerMask, q, scratch);
  return !scratch.empty();
}

Vector3 Physics::ClosestPoint(const Vector3& point, Collider* collider, const Vector3& position,
                              const Quaternion& rotation) {
  if (!IsAlive(collider)) {
    Debug::LogError("ClosestPoint: the collider does not exist.");
    return point;
  }
  Vector3 scale = World::ColliderScale(collider);
  // The shape centre relative to the collider's transform, then the given pose.
  Transform* t = collider->transform();
  Vector3 pc;
  Quaternion qc;
  World::ColliderPose(collider, pc, qc);
  // Undoing the transform's present rotation leaves the centre's offset in the collider's own
  // axes, still at world scale, ready for the given pose. With an offset of (0, 1, 0), position
  // (10, 0, 0) and no rotation, the centre is (10, 1, 0), and the point (10, 5, 0) becomes (0, 4,
  // 0) locally.
  Vector3 offset = Quaternion::Inverse(t->rotation()) * (pc - t->position());
  Vector3 centre = position + rotation * offset;
  Vector3 local = Quaternion::Inverse(rotation) * (point - centre);
  return centre + rotation * collider->ClosestLocal(local, scale);
}

void Physics::GetDebugShapes(std::vector<PhysicsDebugShape>& out) {
  out.clear();
  World* w = World::Get();
  if (!w) return;
  // Sync is enough here: the shapes are read from the colliders, not from the broad-phase bounds.
  w->Sync();
  World::FillDebug(out);
}

// Needs an existing world, which GetDebugShapes has checked. It appends without clearing.
void World::FillDebug(std::vector<PhysicsDebugShape>& out) {
  World* w = World::Get();
  for (Collider* c : w->colliders) {
    if (!c->obj_) continue;
    PhysicsDebugShape s;
    s.kind = c->debugKind();
    ColliderPose(c, s.position, s.rotation);
    s.size = c->DebugSize(c->shapeScale_);
    s.collider = c;
    s.isTrigger = c->isTrigger_;
    // Only a collider attached to a body with a physics object can show as sleeping; one without a
    // body reads as awake.
    s.sleeping = c->attachedBody_ && c->attachedBody_->obj_ && !c->attachedBody_->obj_->co->isActive();
    out.push_back(s);
  }
}

}  // namespace rt
