#pragma once
// Internal to the physics layer: the one Bullet world and the records that tie it to components.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "runtime/physics/bullet_memory.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/island_solver.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/pair_cache.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/physics/step_broadphase.h"
#include "runtime/physics/step_dispatcher.h"
#include "runtime/physics/step_world.h"
#include "runtime/physics/worker_pool.h"

namespace rt::physics_detail {

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

struct PhysObject;
inline PhysObject* ObjOf(const btCollisionObject* co) { return static_cast<PhysObject*>(co->getUserPointer()); }
inline void WakeBody(Rigidbody* rb) {
  if (rb) rb->WakeUp();
}
// Number of ancestors: bodies write their poses parents first.
int Depth(Transform* t);

// Margin of convex shapes: small, so that contact sits at the visible surface.
constexpr float kMargin = 0.005f;
// Separation up to which a pair that touched stays touching (hysteresis over the contact offset).
constexpr float kStayDistance = 0.02f;
// Error reduction of joint limits and locked axes.
constexpr float kJointStopErp = 0.8f;
// After each step, passes that move bodies to close joints with locked linear axes wider than the
// slop (down to it) and to lift bodies out of fixed geometry deeper than its slop. Narrower gaps
// and shallower contacts are the solver's: a standing fighter's neck holds about 3 cm under the
// head's lift, and a foot pressed by its shin pull sits a little into the floor. A limb struck
// down into the floor needs tens of passes before floor and joints agree (ten left its joints open
// by up to 0.4 m); the passes stop as soon as one moves nothing.
constexpr int kJointProjectionPasses = 40;
constexpr float kJointProjectionSlop = 0.04f;
constexpr float kContactProjectionSlop = 0.03f;
// Queries with an infinite distance reach this far.
constexpr float kMaxQueryDistance = 10000.0f;

// The world's records and lists live on Bullet's recycled blocks, as its objects do: bodies, pick-ups
// and shots made mid-fight, and a new world's lists, reuse what earlier ones freed.
template <class K, class V>
using RoomMap = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, BulletAllocator<std::pair<const K, V>>>;

// One collision object in the world: a body (owning the shape of its non-trigger colliders) or a
// collider of its own (static, or a trigger that follows its body).
struct PhysObject {
  BT_DECLARE_ALIGNED_ALLOCATOR();
  std::unique_ptr<btCollisionObject> co;  // a btRigidBody for bodies
  std::unique_ptr<btCompoundShape> compound;
  Rigidbody* body = nullptr;       // the body, or the body a trigger follows
  Collider* collider = nullptr;    // set for a collider of its own
  RoomVector<Collider*> parts;     // a body's colliders in compound child order
  Transform* transform = nullptr;  // the transform whose writes teleport this object
  int layer = 0;
  int depth = 0;  // transform depth, for writing poses parents first
  bool inWorld = false;
  bool shapeDirty = true;
  btVector3 preVelocity{0, 0, 0};  // linear velocity before the solver, for contact reports
  bool sweepsWhenFast = false;     // the world set this step's sweep threshold (a fast body)

  btRigidBody* rb() const { return static_cast<btRigidBody*>(co.get()); }
  bool IsBodyObject() const { return collider == nullptr; }
  bool IsDynamic() const;
  // The collider behind a hit on child `index` (compound) or the object's only collider.
  Collider* ColliderAt(int index) const;
};

struct JointRec {
  BT_DECLARE_ALIGNED_ALLOCATOR();
  Joint* joint = nullptr;
  std::unique_ptr<btTypedConstraint> constraint;
  btJointFeedback feedback;
  Rigidbody* a = nullptr;
  Rigidbody* b = nullptr;
  bool dirty = true;
  bool broken = false;
  bool spring = false;       // a SpringJoint: forces of its own, no constraint
  bool watchForces = false;  // its applied force was read: report it every step from now on
  int rows = 0;              // solver rows its constraint may bring at most
  Vector3 springForce;       // spring joints: force of the last step
  // Bullet reports a constraint's force only when asked (at a cost per step): for joints that
  // can break, and for those whose force is read.
  bool NeedsFeedback() const;
};

// Links a transform to the objects that follow its writes.
struct TransformLink {
  BT_DECLARE_ALIGNED_ALLOCATOR();
  RoomVector<PhysObject*> objects;
};

struct Settings {
  Vector3 gravity{0, -9.81f, 0};
  int solverIterations = 6;
  int solverVelocityIterations = 1;
  bool queriesHitTriggers = true;
  bool sweepFastBodies = true;
  bool projectJoints = true;
  float sleepThreshold = 0.005f;
  int workerThreads = WorkerPool::DefaultThreadCount();
  uint32_t ignoreLayers[32] = {};                // bit j of entry i: layers i and j do not collide
  std::vector<std::pair<int, int>> ignorePairs;  // collider instance ids, sorted, first < second
};
Settings& settings();

struct PairState {
  uint64_t key = 0;       // collider instance ids: lower in the high half
  Collider* a = nullptr;  // the lower id
  Collider* b = nullptr;
  Ref<Collider> refA, refB;
  bool trigger = false;
  float minDistance = 0;
  int firstPoint = 0, pointCount = 0;  // into contactPoints, as seen by a
  Vector3 impulseOnA;
  Vector3 relVelocityForA;  // velocity of b relative to a
};

// A contact point of the step with what its pair is made from, for grouping points by pair.
struct GatheredPoint {
  uint64_t key;
  uint32_t seq;  // manifold order, kept within a pair
  bool swap;     // the manifold's body 0 is the pair's b
  const btManifoldPoint* pt;
  PhysObject* o0;
  PhysObject* o1;
  Collider* a;
  Collider* b;
};

struct World {
  World();
  ~World();
  // The world, or null when nothing made one since the last reset.
  static World* Get();
  static World& Ensure();
  static void Reset();

  void Register(Rigidbody* rb);
  void Unregister(Rigidbody* rb);
  void Register(Collider* c);
  void Unregister(Collider* c);
  void Register(Joint* j);
  void Unregister(Joint* j);
  void MarkTopologyDirty() { topologyDirty = true; }
  void MarkShapeDirty(Collider* c);
  void MarkBodyDirty(Rigidbody* rb);
  void MarkJointDirty(Joint* j);
  // Starts the constraint's force reports when the joint now needs them.
  void UpdateFeedback(Joint* j);

  // Brings attachments, shapes and transform-driven poses up to date.
  void Sync();
  void Step(float dt);
  void OnTransformWritten(Transform* t);

  void ApplyBodySettings(Rigidbody* rb);
  void RefreshFilters();
  bool ShouldPair(const PhysObject* a, const PhysObject* b) const;
  // Writes every collision object's pair filter word (pair_filter.h) from its current state.
  void RefreshPairWords();
  // Updates the broad phase's bounds of the moving objects, its offers judged by fresh words.
  void UpdateBounds();
  // World pose of a collider's shape centre, and its scale.
  static void ColliderPose(const Collider* c, Vector3& pos, Quaternion& rot);
  static Vector3 ColliderScale(const Collider* c);
  // Whether a query with these rules sees the collider.
  static bool QueryAccepts(const Collider* c, int layerMask, QueryTriggerInteraction q);
  static void FillDebug(std::vector<PhysicsDebugShape>& out);

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<StepDispatcher> dispatcher;
  std::unique_ptr<PairCache> pairs;  // the broad phase's, which does not own it
  std::unique_ptr<StepBroadphase> broadphase;
  std::unique_ptr<IslandSolver> solver;
  std::unique_ptr<StepWorld> dynamics;
  std::unique_ptr<btOverlapFilterCallback> filter;
  btEmptyShape emptyShape;
  // Threads for the step's parallel passes (island solve, per-body work).
  WorkerPool workers{settings().workerThreads};

  RoomVector<Rigidbody*> bodies;
  RoomVector<Collider*> colliders;
  RoomVector<std::unique_ptr<JointRec>> joints;
  RoomVector<JointRec*> springJoints;
  int jointRows = 0;      // rows the constraints in the world may bring at most
  int unionFindRoom = 0;  // elements Bullet's island union-find has room for
  RoomVector<std::unique_ptr<PhysObject>> objects;
  // Objects of destroyed bodies and colliders, emptied, with their parts lists' room.
  RoomVector<std::unique_ptr<PhysObject>> spareObjects;
  // A new object in `objects`: a spare one when there is one.
  PhysObject* NewObject();
  RoomVector<PhysObject*> followers;  // colliders of their own that follow a body (triggers)
  bool followersDirty = false;
  RoomMap<Transform*, std::unique_ptr<TransformLink>> links;
  // Entries of transforms that lost their last object, with their lists' room: the next
  // transform to link takes one instead of allocating.
  RoomVector<decltype(links)::node_type> spareLinks;
  RoomVector<PhysObject*> writeOrder;  // dynamic bodies, parents first
  bool topologyDirty = false;
  // The broadphase bounds may lag behind the bodies (a step moved them, bodies came or went):
  // queries refresh them first. Writes through transforms refresh their own bounds.
  bool queryBoundsStale = true;
  bool orderDirty = true;
  bool stepping = false;

  // Contacts of the last step and this one, sorted by key.
  std::vector<PairState> pairsPrev, pairsNow;
  std::vector<ContactPoint> contactPoints, contactScratch;
  std::vector<GatheredPoint> pointScratch;
  std::vector<Ref<ScriptBehaviour>> receiverScratch;

 private:
  void AttachCollider(Collider* c, Rigidbody* rb);
  void DetachCollider(Collider* c);
  void RebuildBody(Rigidbody* rb);
  void AddToWorld(PhysObject* o);
  void RemoveFromWorld(PhysObject* o);
  // Takes the object out of the world and frees it with its Bullet objects.
  void DestroyObject(PhysObject* o);
  void Link(PhysObject* o, Transform* t);
  void Unlink(PhysObject* o);
  void DestroyConstraint(JointRec* r);
  void BuildJoint(JointRec* r);
  void PlaceStandalone(PhysObject* o);
  void Teleport(PhysObject* o);
  // Asks for the memory of the bodies a per-body loop at place i reaches next.
  static void WarmAhead(const RoomVector<Rigidbody*>& list, size_t i);
  static void WarmAhead(const RoomVector<PhysObject*>& list, size_t i);
  // The pose of every active dynamic body (and the moves of kinematic ones) to its transform.
  void WritePoses();
  // Last step's touching pairs become the previous ones; this step's are collected.
  void GatherContacts();
  void CollectContacts();
  void DeliverContacts();
  // Breaks the joints pulled past their limits; true when any broke.
  bool CheckBreaks();
  void ApplySpringJoints(float dt);
  // Pulls the two anchor points of every joint with locked linear axes back together.
  void ProjectJoints();
  // One pass of it over the joints, and over the contacts with fixed geometry; true when any moved.
  bool ProjectJointPass();
  bool ProjectStaticContactPass();
  bool Grounded(const btCollisionObject& o) const {
    const int i = o.getWorldArrayIndex();
    return i >= 0 && size_t(i) < grounded.size() && grounded[size_t(i)];
  }
  // Per collision object, while the passes run: it touched fixed geometry.
  std::vector<char> grounded;
  // Per collision object: how many locked joints away from a fixed body it is held (1: pinned to
  // one directly), 0 when no chain of locked joints holds it. Filled by HoldChains.
  std::vector<int> pinDepth;
  int PinDepth(const btCollisionObject& o) const {
    const int i = o.getWorldArrayIndex();
    return i >= 0 && size_t(i) < pinDepth.size() ? pinDepth[size_t(i)] : 0;
  }
  void HoldChains();
  void SyncLayers();
};

}  // namespace rt::physics_detail
