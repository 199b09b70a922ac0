#pragma once
// The physics service: global settings, the layer collision matrix, queries and the contact types.
//
// One dynamics world serves every loaded scene. It steps once per fixed step, after FixedUpdate;
// body poses are then written to their transforms and contact and trigger callbacks delivered.
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "runtime/engine/object.h"
#include "runtime/math/geometry.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/vector.h"

namespace rt {

class Collider;
class Rigidbody;
class Transform;

enum class ForceMode {
  Force = 0,           // divided by the mass, acts over the next step
  Impulse = 1,         // divided by the mass, acts at once (at the next step)
  VelocityChange = 2,  // ignores the mass, acts at once
  Acceleration = 5,    // ignores the mass, acts over the next step
};

// Whether a query sees trigger colliders.
enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // null for a static collider
  Transform* transform = nullptr;  // the rigid body's transform, else the collider's
};

struct ContactPoint {
  Vector3 point;
  Vector3 normal;  // from the other collider toward the receiver
  float separation = 0;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What a collision callback receives. Valid during the callback only: copy what must be kept.
class Collision {
 public:
  Collision() = default;
  // A contact made by hand (tests, tools): `other` is the touched collider, its body taken from it.
  Collision(Collider* other, Vector3 relativeVelocity, std::span<const ContactPoint> contacts,
            Vector3 impulse = Vector3::zero);

  Collider* collider() const { return other_; }        // the other collider
  Rigidbody* rigidbody() const { return otherBody_; }  // the other body, null when static
  Transform* transform() const;
  GameObject* gameObject() const;
  // Linear velocity of the other body relative to the receiver's, taken before the solver.
  Vector3 relativeVelocity() const { return relativeVelocity_; }
  // Total impulse the solver applied in the step, pointing toward the receiver.
  Vector3 impulse() const { return impulse_; }
  int contactCount() const { return int(contacts_.size()); }
  ContactPoint GetContact(int i) const { return contacts_[size_t(i)]; }
  std::span<const ContactPoint> contacts() const { return contacts_; }

 private:
  friend struct PhysicsDelivery;
  Collider* other_ = nullptr;
  Rigidbody* otherBody_ = nullptr;
  Vector3 relativeVelocity_;
  Vector3 impulse_;
  std::span<const ContactPoint> contacts_;
};

// A collider shape in the world, for a debug view.
struct PhysicsDebugShape {
  enum class Kind { Box, Sphere, Capsule, ConvexMesh, Mesh };
  Kind kind = Kind::Box;
  Vector3 position;     // world centre of the shape
  Quaternion rotation;  // world orientation
  Vector3 size;         // box: full size; sphere: (r, r, r); capsule: (radius, height, axis 0-2)
  Collider* collider = nullptr;
  bool isTrigger = false;
  bool sleeping = false;
};

class Physics {
 public:
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
  static constexpr int AllLayers = -1;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  static Vector3 gravity();
  static void SetGravity(const Vector3& g);
  static int defaultSolverIterations();
  static void SetDefaultSolverIterations(int n);
  static int defaultSolverVelocityIterations();
  static void SetDefaultSolverVelocityIterations(int n);
  // Whether queries with the UseGlobal rule hit triggers (default true).
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool on);
  // Bodies slower than this (mass-normalised kinetic energy) may fall asleep.
  static float sleepThreshold();
  static void SetSleepThreshold(float t);
  // Threads the step may use, the calling one included (0 and 1: all on the calling thread).
  // Results do not depend on it. Default: 1 (more gain only on a host with cores to spare).
  static int workerThreads();
  static void SetWorkerThreads(int n);
  // A body that would move more than its own thickness in a step sweeps against static geometry
  // and stops at it (default on).
  static bool sweepFastBodies();
  static void SetSweepFastBodies(bool on);
  // After each step, bodies are moved (their speeds untouched) to close the joints with locked
  // linear axes that the solver left open and out of fixed geometry they sank into (default on).
  static bool projectJoints();
  static void SetProjectJoints(bool on);
  // Separation (metres) up to which a pair counts as touching.
  static constexpr float kContactOffset = 0.01f;

  // Collision matrix of the 32 layers.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
  // Per pair of colliders.
  static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
  static bool GetIgnoreCollision(Collider* a, Collider* b);

  // Multi-hit results are ordered by distance, then by collider instance id.
  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                            int layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Writes the first hits (nearest first) into `results` and returns how many; the rest is untouched.
  static int RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance = kInfinity,
                             int layerMask = DefaultRaycastLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static int RaycastNonAlloc(const Vector3& origin, const Vector3& direction, std::span<RaycastHit> results,
                             float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

  // A cast that starts overlapping a collider reports it with distance 0 and point (0, 0, 0).
  static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = kInfinity,
                         int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                               float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                                               QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> SphereCastAll(const Ray& ray, float radius, float maxDistance = kInfinity,
                                               int layerMask = DefaultRaycastLayers,
                                               QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static int SphereCastNonAlloc(const Vector3& origin, float radius, const Vector3& direction,
                                std::span<RaycastHit> results, float maxDistance = kInfinity,
                                int layerMask = DefaultRaycastLayers,
                                QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Box casts take the half extents; zero thickness is allowed.
  static bool BoxCast(const Vector3& center, const Vector3& halfExtents, const Vector3& direction, RaycastHit& hit,
                      const Quaternion& orientation = Quaternion::identity, float maxDistance = kInfinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> BoxCastAll(const Vector3& center, const Vector3& halfExtents, const Vector3& direction,
                                            const Quaternion& orientation = Quaternion::identity,
                                            float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

  // Writes the first hits (nearest first) into `results` and returns how many; allocates nothing
  // once the query's buffers have grown.
  static int BoxCastNonAlloc(const Vector3& center, const Vector3& halfExtents, const Vector3& direction,
                             std::span<RaycastHit> results, const Quaternion& orientation = Quaternion::identity,
                             float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

  // Colliders overlapping the volume, ordered by collider instance id.
  static std::vector<Collider*> OverlapSphere(const Vector3& position, float radius, int layerMask = AllLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static int OverlapSphereNonAlloc(const Vector3& position, float radius, std::span<Collider*> results,
                                   int layerMask = AllLayers,
                                   QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<Collider*> OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation = Quaternion::identity,
                                           int layerMask = AllLayers,
                                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool CheckBox(const Vector3& center, const Vector3& halfExtents,
                       const Quaternion& orientation = Quaternion::identity, int layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool CheckSphere(const Vector3& position, float radius, int layerMask = DefaultRaycastLayers,
                          QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Cheap and conservative: whether a collider the mask and trigger rule let through may reach into
  // `bounds` (its broad-phase box meets them; no shape test). False means that no ray, cast or
  // overlap lying wholly inside `bounds` can hit anything, so a caller may skip its queries.
  static bool CheckBounds(const Bounds& bounds, int layerMask = DefaultRaycastLayers,
                          QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // The point on `collider`, placed at position/rotation, nearest to `point` (the point itself inside).
  static Vector3 ClosestPoint(const Vector3& point, Collider* collider, const Vector3& position,
                              const Quaternion& rotation);

  // Every enabled collider shape with its world pose, in collider creation order.
  static void GetDebugShapes(std::vector<PhysicsDebugShape>& out);

  // Runs one physics step now (the engine does this once per fixed step; tools and benchmarks may
  // call it directly).
  static void Simulate(float step);
  // Applies transform changes made outside the step (the engine does it before each step and query).
  static void SyncTransforms();
};

}  // namespace rt
