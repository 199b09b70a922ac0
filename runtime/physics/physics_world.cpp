#include "runtime/physics/physics_world.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/physics/bullet_memory.h"
#include "runtime/physics/pair_filter.h"
#include "runtime/physics/warm_lines.h"

namespace rt::physics_detail {

namespace {

// Freed by the statics reset, never at exit: the objects its records point to may be gone by then.
World* g_world = nullptr;

const PhysicMaterial* MaterialOf(const btCollisionObject* co) {
  PhysObject* o = ObjOf(co);
  if (!o) return nullptr;
  Collider* c = o->collider ? o->collider : (o->parts.empty() ? nullptr : o->parts.front());
  return c ? c->sharedMaterial() : nullptr;
}

// Of two rules the one with the higher priority applies: Average < Minimum < Multiply < Maximum.
float Combine(float a, float b, PhysicMaterialCombine ra, PhysicMaterialCombine rb) {
  auto prio = [](PhysicMaterialCombine r) {
    switch (r) {
      case PhysicMaterialCombine::Average:
        return 0;
      case PhysicMaterialCombine::Minimum:
        return 1;
      case PhysicMaterialCombine::Multiply:
        return 2;
      case PhysicMaterialCombine::Maximum:
        return 3;
    }
    return 0;
  };
  PhysicMaterialCombine r = prio(ra) >= prio(rb) ? ra : rb;
  switch (r) {
    case PhysicMaterialCombine::Average:
      return (a + b) * 0.5f;
    case PhysicMaterialCombine::Minimum:
      return std::min(a, b);
    case PhysicMaterialCombine::Multiply:
      return a * b;
    case PhysicMaterialCombine::Maximum:
      return std::max(a, b);
  }
  return (a + b) * 0.5f;
}

btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
  const PhysicMaterial* ma = MaterialOf(a);
  const PhysicMaterial* mb = MaterialOf(b);
  return Combine(ma ? ma->dynamicFriction : 0.6f, mb ? mb->dynamicFriction : 0.6f,
                 ma ? ma->frictionCombine : PhysicMaterialCombine::Average,
                 mb ? mb->frictionCombine : PhysicMaterialCombine::Average);
}

btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  const PhysicMaterial* ma = MaterialOf(a);
  const PhysicMaterial* mb = MaterialOf(b);
  return Combine(ma ? ma->bounciness : 0.f, mb ? mb->bounciness : 0.f,
                 ma ? ma->bounceCombine : PhysicMaterialCombine::Average,
                 mb ? mb->bounceCombine : PhysicMaterialCombine::Average);
}

struct Filter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
    PhysObject* oa = ObjOf(a);
    PhysObject* ob = ObjOf(b);
    if (!oa || !ob || !g_world) return false;
    return g_world->ShouldPair(oa, ob);
  }
};

// Before the solver, so that the constraints solve with the speed the body will have; and after
// the step, for reads.
void ClampAngular(const Rigidbody* rb, btRigidBody* body) {
  btVector3 w = body->getAngularVelocity();
  float lim = rb->maxAngularVelocity();
  if (w.length2() > lim * lim) body->setAngularVelocity(w * (lim / w.length()));
}

// Read float by float and inlined: the caller has just stored w that way, and a wide load of it
// waits for those stores to retire.
[[gnu::always_inline]] inline btVector3 ClampedAngular(const Rigidbody* rb, const btVector3& w) {
  const float lim = rb->maxAngularVelocity();
  const float x = w.x(), y = w.y(), z = w.z();
  const float len2 = x * x + y * y + z * z;
  if (len2 > lim * lim) {
    const float s = lim / btSqrt(len2);
    return btVector3(x * s, y * s, z * s);
  }
  btVector3 same(x, y, z);
  same.setW(w.w());
  return same;
}

// Hands velocity changes to the solver as this step's force and torque, which it adds to the
// velocity while it solves; without a usable mass or inertia they are written directly.
void ApplyAsForces(btRigidBody* body, const btVector3& inertiaLocal, const btVector3& dv, const btVector3& dw,
                   float dt) {
  if (!dv.isZero()) {
    if (body->getInvMass() > 0)
      body->applyCentralForce(dv / (body->getInvMass() * dt));
    else
      body->setLinearVelocity(body->getLinearVelocity() + dv);
  }
  if (!dw.isZero()) {
    const btVector3& invLocal = body->getInvInertiaDiagLocal();
    if (std::fabs(invLocal.x() * invLocal.y() * invLocal.z()) > 1e-30f) {
      // The world inertia times dw, from the diagonal local inertia: R (I (R^T dw)). The solver
      // applies the inverse inertia to the torque; applyTorque would also scale it by the angular
      // factor, which dw already has.
      const btMatrix3x3& basis = body->getWorldTransform().getBasis();
      btVector3 factor = body->getAngularFactor();
      body->setAngularFactor(btVector3(1, 1, 1));
      body->applyTorque(basis * ((dw * basis) * inertiaLocal) / dt);
      body->setAngularFactor(factor);
    } else {
      body->setAngularVelocity(body->getAngularVelocity() + dw);
    }
  }
}

// A body that would move more than its own thickness in this step sweeps for continuous
// collision: a limb thrown by a hit at tens of metres a second would otherwise pass into or
// through a floor between two steps and stay stuck inside it. Slower bodies do not sweep, so
// most steps keep the passes for bodies without sweeps.
void SweepIfFast(PhysObject* o, btRigidBody* body, const btVector3& motion) {
  // A sweep that someone else set up stays as it is.
  if (!o->sweepsWhenFast && body->getCcdMotionThreshold() != 0) return;
  // Thinner than any body part the game makes: nothing slower can pass through one.
  constexpr float kSlowest = 0.04f;
  const float len2 = motion.length2();
  float threshold = 0;
  // A body without a collider touches nothing: a sweep would hold it on the first floor below
  // while its speed grew with every step.
  const bool touches = body->getCollisionShape()->getShapeType() != EMPTY_SHAPE_PROXYTYPE;
  if (touches && len2 > kSlowest * kSlowest) {
    btVector3 mn, mx;
    body->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
    const btVector3 half = (mx - mn) * 0.5f;
    const float thin = std::max(kSlowest, std::min(half.x(), std::min(half.y(), half.z())));
    if (len2 > thin * thin) {
      threshold = thin;
      body->setCcdSweptSphereRadius(thin * 0.8f);
    }
  }
  if (body->getCcdMotionThreshold() != threshold) body->setCcdMotionThreshold(threshold);
  o->sweepsWhenFast = threshold != 0;
}

}  // namespace

Settings& settings() {
  static Settings s;
  return s;
}

bool PhysObject::IsDynamic() const { return IsBodyObject() && body && !body->isKinematic(); }

Collider* PhysObject::ColliderAt(int index) const {
  if (collider) return collider;
  if (compound) return index >= 0 && size_t(index) < parts.size() ? parts[size_t(index)] : nullptr;
  return parts.empty() ? nullptr : parts.front();
}

// ---- lifetime ---------------------------------------------------------------------------------

World::World() {
  static_cast<void>(BulletMemoryRecycled());
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<StepDispatcher>(config.get());
  dispatcher->SetPool(&workers);
  pairs = std::make_unique<PairCache>();
  broadphase = std::make_unique<StepBroadphase>(pairs.get());
  solver = std::make_unique<IslandSolver>(workers);
  dynamics = std::make_unique<StepWorld>(dispatcher.get(), broadphase.get(), *solver, config.get(), workers);
  filter = std::make_unique<Filter>();
  dynamics->getPairCache()->setOverlapFilterCallback(filter.get());
  // Static objects update their bounds when moved; the step refreshes only moving ones.
  dynamics->setForceUpdateAllAabbs(false);
  dynamics->setGravity(ToBt(settings().gravity));
  auto& si = dynamics->getSolverInfo();
  si.m_numIterations = std::max(1, settings().solverIterations);
  si.m_splitImpulse = true;
  // Room for a fight's bodies, colliders and joints (four fighters and what they pick up and shoot
  // come to about a hundred of each), taken with the world, so that what comes mid-fight does not
  // grow the lists; a later world takes the same blocks again.
  constexpr size_t kObjectRoom = 256;
  bodies.reserve(kObjectRoom);
  colliders.reserve(kObjectRoom);
  objects.reserve(kObjectRoom);
  spareObjects.reserve(kObjectRoom);
  writeOrder.reserve(kObjectRoom);
  followers.reserve(kObjectRoom / 4);
  links.reserve(kObjectRoom);
  spareLinks.reserve(kObjectRoom);
  joints.reserve(kObjectRoom / 2);
  springJoints.reserve(kObjectRoom / 16);
  // Room for a busy scene's contacts, so that steps do not grow these buffers as contacts appear.
  pairsPrev.reserve(256);
  pairsNow.reserve(256);
  contactPoints.reserve(1024);
  pointScratch.reserve(1024);
  contactScratch.reserve(64);
  grounded.reserve(kObjectRoom);
  pinDepth.reserve(kObjectRoom);
  gCalculateCombinedFrictionCallback = &CombinedFriction;
  gCalculateCombinedRestitutionCallback = &CombinedRestitution;
}

World::~World() {
  for (auto& r : joints) {
    DestroyConstraint(r.get());
    if (r->joint) r->joint->rec_ = nullptr;
  }
  joints.clear();
  for (auto& o : objects) RemoveFromWorld(o.get());
  objects.clear();
  for (Rigidbody* rb : bodies) rb->obj_ = nullptr;
  for (Collider* c : colliders) {
    c->shape_.reset();
    c->obj_ = nullptr;
    c->attachedBody_ = nullptr;
    c->registered_ = false;
  }
  for (auto& [t, link] : links) t->physicsBody = nullptr;
}

World* World::Get() { return g_world; }

World& World::Ensure() {
  if (!g_world) g_world = new World();
  return *g_world;
}

void World::Reset() {
  delete std::exchange(g_world, nullptr);
  settings() = Settings{};
}

namespace {
void OnWrite(Transform* t) {
  if (g_world) g_world->OnTransformWritten(t);
}
void OnPhysicsStep() {
  if (g_world) g_world->Step(Time::fixedDeltaTime());
}
// The hooks stay across test resets; the world itself goes with the reset (before the engine's,
// which frees the objects whose records point into it).
const bool g_hooks = [] {
  Transform::SetPhysicsWriteHook(&OnWrite);
  Engine::AddHook(Engine::Phase::PhysicsStep, &OnPhysicsStep);
  return true;
}();
}  // namespace
RT_STATIC_RESET_ORDERED(PhysicsWorld, -50, { World::Reset(); });

// ---- registration -----------------------------------------------------------------------------

void World::Register(Rigidbody* rb) {
  if (rb->obj_) return;
  PhysObject* o = NewObject();
  o->body = rb;
  btRigidBody::btRigidBodyConstructionInfo ci(rb->mass_, nullptr, &emptyShape);
  ci.m_friction = 0.6f;
  ci.m_restitution = 0;
  auto body = std::make_unique<btRigidBody>(ci);
  body->setUserPointer(o);
  body->setFlags(BT_DISABLE_WORLD_GRAVITY);  // no gyroscopic term: velocity changes stay as applied
  o->co = std::move(body);
  rb->obj_ = o;
  bodies.push_back(rb);
  Link(o, rb->transform());
  topologyDirty = true;
  orderDirty = true;
  for (auto& r : joints)
    if (r->joint->connectedBody() == rb || r->joint->gameObject() == rb->gameObject()) r->dirty = true;
}

void World::Unregister(Rigidbody* rb) {
  PhysObject* o = rb->obj_;
  if (!o) return;
  for (auto& r : joints)
    if (r->a == rb || r->b == rb) {
      DestroyConstraint(r.get());
      r->dirty = true;
    }
  // Its colliders become static or join a body above; triggers that followed it are rebuilt.
  for (Collider* c : colliders)
    if (c->attachedBody_ == rb) DetachCollider(c);
  bodies.erase(std::remove(bodies.begin(), bodies.end(), rb), bodies.end());
  DestroyObject(o);
  rb->obj_ = nullptr;
  topologyDirty = true;
  orderDirty = true;
}

void World::Register(Collider* c) {
  if (c->registered_) return;
  c->registered_ = true;
  colliders.push_back(c);
  topologyDirty = true;
}

void World::Unregister(Collider* c) {
  if (!c->registered_) return;
  DetachCollider(c);
  c->shape_.reset();
  c->registered_ = false;
  colliders.erase(std::remove(colliders.begin(), colliders.end(), c), colliders.end());
  topologyDirty = true;
}

void World::Register(Joint* j) {
  if (j->rec_) return;
  JointRec* r = joints.emplace_back(std::make_unique<JointRec>()).get();
  r->joint = j;
  r->spring = dynamic_cast<SpringJoint*>(j) != nullptr;
  if (r->spring) springJoints.push_back(r);
  j->rec_ = r;
}

void World::Unregister(Joint* j) {
  JointRec* r = j->rec_;
  if (!r) return;
  Rigidbody* a = r->a;
  Rigidbody* b = r->b;
  DestroyConstraint(r);
  j->rec_ = nullptr;
  if (r->spring) springJoints.erase(std::find(springJoints.begin(), springJoints.end(), r));
  joints.erase(std::find_if(joints.begin(), joints.end(), [r](const auto& p) { return p.get() == r; }));
  WakeBody(a);
  WakeBody(b);
}

void World::MarkShapeDirty(Collider* c) {
  if (!c->registered_) return;
  DetachCollider(c);
  c->shape_.reset();
  topologyDirty = true;
}

void World::MarkBodyDirty(Rigidbody* rb) {
  if (rb->obj_) {
    rb->obj_->shapeDirty = true;
    topologyDirty = true;
  }
}

void World::MarkJointDirty(Joint* j) {
  if (j->rec_) j->rec_->dirty = true;
}

bool JointRec::NeedsFeedback() const {
  return watchForces || std::isfinite(joint->breakForce()) || std::isfinite(joint->breakTorque());
}

void World::UpdateFeedback(Joint* j) {
  JointRec* r = j->rec_;
  if (!r || !r->constraint || r->constraint->getJointFeedback() || !r->NeedsFeedback()) return;
  r->feedback = btJointFeedback();
  r->constraint->setJointFeedback(&r->feedback);
}

void World::DestroyObject(PhysObject* o) {
  if (o->collider && o->body) followersDirty = true;
  RemoveFromWorld(o);
  Unlink(o);
  auto it = std::find_if(objects.begin(), objects.end(), [o](const auto& p) { return p.get() == o; });
  std::unique_ptr<PhysObject> spare = std::move(*it);
  objects.erase(it);
  RoomVector<Collider*> parts = std::move(spare->parts);
  spare->compound.reset();  // before its body, as when the object was freed
  *spare = PhysObject();
  parts.clear();
  spare->parts = std::move(parts);
  spareObjects.push_back(std::move(spare));
}

PhysObject* World::NewObject() {
  if (spareObjects.empty()) return objects.emplace_back(std::make_unique<PhysObject>()).get();
  objects.push_back(std::move(spareObjects.back()));
  spareObjects.pop_back();
  return objects.back().get();
}

void World::Link(PhysObject* o, Transform* t) {
  o->transform = t;
  auto it = links.find(t);
  if (it == links.end()) {
    if (spareLinks.empty()) {
      it = links.emplace(t, std::make_unique<TransformLink>()).first;
    } else {
      auto node = std::move(spareLinks.back());
      spareLinks.pop_back();
      node.key() = t;
      it = links.insert(std::move(node)).position;
    }
  }
  TransformLink* link = it->second.get();
  link->objects.push_back(o);
  t->physicsBody = link;
}

void World::Unlink(PhysObject* o) {
  Transform* t = o->transform;
  if (!t) return;
  o->transform = nullptr;
  auto it = links.find(t);
  if (it == links.end()) return;
  auto& v = it->second->objects;
  v.erase(std::remove(v.begin(), v.end(), o), v.end());
  if (v.empty()) {
    t->physicsBody = nullptr;
    spareLinks.push_back(links.extract(it));
  }
}

void World::AddToWorld(PhysObject* o) {
  if (o->inWorld) return;
  queryBoundsStale = true;
  o->layer = o->transform ? o->transform->gameObject()->layer() : 0;
  const int all = int(btBroadphaseProxy::AllFilter);
  if (o->IsBodyObject()) {
    dynamics->addRigidBody(o->rb(), all, all);
    ApplyBodySettings(o->body);
  } else {
    dynamics->addCollisionObject(o->co.get(), all, all);
  }
  o->inWorld = true;
}

void World::RemoveFromWorld(PhysObject* o) {
  if (!o->inWorld) return;
  if (o->IsBodyObject())
    dynamics->removeRigidBody(o->rb());
  else
    dynamics->removeCollisionObject(o->co.get());
  o->inWorld = false;
}

// ---- per-step ---------------------------------------------------------------------------------

void World::Sync() {
  if (topologyDirty || orderDirty) queryBoundsStale = true;
  if (topologyDirty) {
    topologyDirty = false;
    // Every collider goes to the nearest enabled body at or above it.
    for (Collider* c : colliders) {
      Rigidbody* rb = nullptr;
      for (Transform* t = c->transform(); t && !rb; t = t->parent()) {
        Rigidbody* r = t->gameObject()->GetComponent<Rigidbody>();
        if (r && r->obj_) rb = r;
      }
      bool standalone = c->isTrigger_ || !rb;
      bool ok = c->obj_ && c->attachedBody_ == rb && ((c->obj_->collider == c) == standalone) &&
                c->shapeScale_ == ColliderScale(c);
      if (ok) continue;
      DetachCollider(c);
      AttachCollider(c, rb);
    }
    for (Rigidbody* rb : bodies)
      if (rb->obj_->shapeDirty) RebuildBody(rb);
    topologyDirty = false;
  }
  if (orderDirty) {
    orderDirty = false;
    writeOrder.clear();
    int deepest = 0;
    for (Rigidbody* rb : bodies) {
      rb->obj_->depth = Depth(rb->transform());
      deepest = std::max(deepest, rb->obj_->depth);
    }
    // Parents first, bodies of one depth in body order: a stable sort by depth without the
    // buffer std::stable_sort takes each time (bodies come and go with every shot).
    for (int d = 0; d <= deepest; ++d)
      for (Rigidbody* rb : bodies)
        if (rb->obj_->depth == d) writeOrder.push_back(rb->obj_);
  }
}

void World::SyncLayers() {
  for (auto& o : objects) {
    if (!o->inWorld || !o->transform) continue;
    int layer = o->transform->gameObject()->layer();
    if (layer != o->layer) {
      o->layer = layer;
      dynamics->refreshBroadphaseProxy(o->co.get());
    }
  }
}

void World::RefreshFilters() {
  for (auto& o : objects)
    if (o->inWorld) dynamics->refreshBroadphaseProxy(o->co.get());
}

bool World::ShouldPair(const PhysObject* a, const PhysObject* b) const {
  if (a->body && a->body == b->body) return false;
  if (a->body && !a->body->detectCollisions_) return false;
  if (b->body && !b->body->detectCollisions_) return false;
  bool trig = (a->collider && a->collider->isTrigger_) || (b->collider && b->collider->isTrigger_);
  bool dyn = a->IsDynamic() || b->IsDynamic();
  // Without a moving body nothing is reported, except a trigger touched by any body.
  if (!dyn && !(trig && (a->body || b->body))) return false;
  const Settings& s = settings();
  if (s.ignoreLayers[a->layer & 31] & (1u << (b->layer & 31))) return false;
  if (!s.ignorePairs.empty()) {
    auto check = [&](const Collider* x, const Collider* y) {
      int ia = x->GetInstanceID(), ib = y->GetInstanceID();
      if (ia > ib) std::swap(ia, ib);
      return std::binary_search(s.ignorePairs.begin(), s.ignorePairs.end(), std::make_pair(ia, ib));
    };
    auto each = [](const PhysObject* o, auto&& fn) {
      if (o->collider) return fn(o->collider);
      for (Collider* c : o->parts)
        if (fn(c)) return true;
      return false;
    };
    bool ignored = each(a, [&](Collider* x) { return each(b, [&](Collider* y) { return check(x, y); }); });
    if (ignored) return false;
  }
  return true;
}

void World::RefreshPairWords() {
  using namespace pair_filter;
  // Bodies by their place in the list, for the rule that parts of one body never pair.
  for (size_t i = 0; i < objects.size(); ++i) {
    PhysObject* o = objects[i].get();
    if (o->co && o->IsBodyObject()) o->co->setUserIndex3(int(i) + 1);
  }
  for (auto& p : objects) {
    PhysObject* o = p.get();
    if (!o->co) continue;
    uint32_t word = uint32_t(o->layer & 31);
    int body = 0;
    if (o->body) {
      word |= kHasBody;
      if (!o->body->detectCollisions_) word |= kNoDetect;
      if (o->IsDynamic()) word |= kDynamic;
      // A collider of its own that follows a body takes that body's id.
      PhysObject* bo = o->body->obj_;
      if (bo && bo->co && bo->IsBodyObject())
        body = bo->co->getUserIndex3();
      else
        word |= kAsk;
    }
    if (o->collider && o->collider->isTrigger_) word |= kTrigger;
    o->co->setUserIndex3(body);
    o->co->setUserIndex2(int(word));
  }
}

void World::UpdateBounds() {
  RefreshPairWords();
  broadphase->LendFilterWords(settings().ignoreLayers);
  dynamics->updateAabbs();
  broadphase->TakeFilterWordsBack();
}

void World::Step(float dt) {
  if (dt <= 0) return;
  stepping = true;
  Sync();
  SyncLayers();
  for (auto& r : joints)
    if (r->dirty && !r->broken) BuildJoint(r.get());

  const size_t n = bodies.size();
  for (size_t i = 0; i < n; ++i) {
    WarmAhead(bodies, i);
    Rigidbody* rb = bodies[i];
    PhysObject* o = rb->obj_;
    btRigidBody* body = o->rb();
    if (rb->isKinematic_) {
      if (rb->hasMove_ || rb->hasMoveRot_) {
        Quaternion q = rb->hasMoveRot_ ? rb->moveRot_ : rb->transform()->rotation();
        Vector3 p = rb->hasMove_ ? rb->movePos_ : rb->transform()->position();
        body->setWorldTransform(ToBt(p + q * rb->com_, q));
      }
      o->preVelocity = btVector3(0, 0, 0);
      continue;
    }
    if (rb->hasMove_ || rb->hasMoveRot_) {
      Quaternion q = rb->hasMoveRot_ ? rb->moveRot_ : FromBt(body->getOrientation());
      Vector3 p = rb->hasMove_ ? rb->movePos_ + q * rb->com_ : FromBt(body->getCenterOfMassPosition());
      btTransform wt = ToBt(p, q);
      body->setWorldTransform(wt);
      body->setInterpolationWorldTransform(wt);
      rb->hasMove_ = rb->hasMoveRot_ = false;
      body->activate(true);
    }
    // This step's pushes as velocity changes, with the frozen axes applied.
    btVector3 dv(0, 0, 0), dw(0, 0, 0);
    if (rb->hasPending_) {
      const btVector3& lf = body->getLinearFactor();
      const btVector3& af = body->getAngularFactor();
      dv = (ToBt(rb->linImpulse_) * body->getInvMass() + ToBt(rb->linDv_)) * lf;
      dw = (body->getInvInertiaTensorWorld() * ToBt(rb->angImpulse_) + ToBt(rb->angDw_)) * af;
      rb->linImpulse_ = rb->linDv_ = rb->angImpulse_ = rb->angDw_ = Vector3::zero;
      rb->hasPending_ = false;
      body->activate(true);
    }
    btVector3 v = body->getLinearVelocity(), w = body->getAngularVelocity();
    if (body->isActive()) {
      // Drag scales the velocity the step starts with, pushes included.
      float ld = std::max(0.f, 1 - rb->drag_ * dt);
      float ad = std::max(0.f, 1 - rb->angularDrag_ * dt);
      v *= ld;
      dv *= ld;
      w *= ad;
      dw *= ad;
    }
    w = ClampedAngular(rb, w);
    dw = ClampedAngular(rb, w + dw) - w;
    body->setLinearVelocity(v);
    body->setAngularVelocity(w);
    SweepIfFast(o, body, settings().sweepFastBodies ? (v + dv) * dt : btVector3(0, 0, 0));
    // The pushes go to the solver as forces, not into the velocity: a 6-DoF limit that sees a body
    // arrive faster than it could stop in one step halts it where it is, short of the limit.
    ApplyAsForces(body, ToBt(rb->inertia_), dv, dw, dt);
    o->preVelocity = v + dv;
  }
  ApplySpringJoints(dt);

  solver->Configure(dynamics->getSolverInfo());
  // Room for this step from what the world holds, whatever islands the fight forms.
  const StepRoom room = StepRoom{dynamics->getNumCollisionObjects(), dispatcher->getNumManifolds(), 0,
                                 dynamics->getNumConstraints(), jointRows}
                            .WithFloors();
  solver->Reserve(room);
  dispatcher->Reserve(room.manifolds);
  // Pairs come with manifolds, one each (or one per touching part for compound bodies).
  pairs->Reserve(room.manifolds);
  // Bullet's union-find takes an element per object each step; it is not in use between steps.
  if (room.bodies > unionFindRoom) {
    unionFindRoom = 16;
    while (unionFindRoom < room.bodies) unionFindRoom *= 2;
    dynamics->getSimulationIslandManager()->getUnionFind().allocate(unionFindRoom);
  }
  // Nothing the pair rule reads changes inside the step.
  RefreshPairWords();
  broadphase->LendFilterWords(settings().ignoreLayers);
  dynamics->stepSimulation(dt, 1, dt);
  broadphase->TakeFilterWordsBack();
  if (settings().projectJoints) ProjectJoints();

  // The poses are written back on this thread while a worker clamps the spins and gathers the
  // step's contacts: neither side reads what the other writes.
  workers.ParallelFor(2, [this](int job, int) {
    if (job == 0) {
      WritePoses();
      return;
    }
    for (Rigidbody* rb : bodies)
      if (!rb->isKinematic_) ClampAngular(rb, rb->obj_->rb());
    GatherContacts();
  });
  // Triggers that follow a body take its new pose for the next step.
  if (followersDirty) {
    followersDirty = false;
    followers.clear();
    for (auto& o : objects)
      if (o->collider && o->body) followers.push_back(o.get());
  }
  for (PhysObject* o : followers) PlaceStandalone(o);

  // A broken joint's callbacks may have changed what touches: its contacts are gathered again.
  if (CheckBreaks()) CollectContacts();
  stepping = false;
  queryBoundsStale = true;
  DeliverContacts();
}

void World::WarmAhead(const RoomVector<Rigidbody*>& list, size_t i) {
  if (i + kWarmAhead < list.size()) WarmLines(list[i + kWarmAhead], 4);
  if (i + kWarmPointeesAhead < list.size()) WarmLines(list[i + kWarmPointeesAhead]->obj_, 2);
  if (i + kWarmPointeesAhead / 2 < list.size()) WarmBody(list[i + kWarmPointeesAhead / 2]->obj_->rb());
}

void World::WarmAhead(const RoomVector<PhysObject*>& list, size_t i) {
  if (i + kWarmAhead < list.size()) WarmLines(list[i + kWarmAhead], 2);
  if (i + kWarmPointeesAhead < list.size()) {
    const PhysObject* o = list[i + kWarmPointeesAhead];
    WarmLines(o->body, 4);
    WarmBody(o->rb());
  }
}

void World::WritePoses() {
  Transform::SuppressPhysicsHook suppress;
  const size_t n = writeOrder.size();
  for (size_t i = 0; i < n; ++i) {
    WarmAhead(writeOrder, i);
    PhysObject* o = writeOrder[i];
    Rigidbody* rb = o->body;
    btRigidBody* body = o->rb();
    if (rb->isKinematic_) {
      if (rb->hasMove_ || rb->hasMoveRot_) {
        if (rb->hasMove_ && rb->hasMoveRot_)
          rb->transform()->SetPositionAndRotation(rb->movePos_, rb->moveRot_);
        else if (rb->hasMove_)
          rb->transform()->SetPosition(rb->movePos_);
        else
          rb->transform()->SetRotation(rb->moveRot_);
        rb->hasMove_ = rb->hasMoveRot_ = false;
      }
      continue;
    }
    if (!body->isActive()) continue;
    const btTransform& wt = body->getWorldTransform();
    const btQuaternion* solved = dynamics->SolvedRotation(body);
    Quaternion q = FromBt(solved ? *solved : wt.getRotation());
    rb->transform()->SetPositionAndRotation(FromBt(wt.getOrigin()) - q * rb->com_, q);
  }
}

}  // namespace rt::physics_detail
