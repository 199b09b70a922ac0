#include "runtime/physics/physics_world.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>

#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"

namespace rt::physics_detail {

namespace {

World* g_world = nullptr;

PhysObject* ObjOf(const btCollisionObject* co) { return static_cast<PhysObject*>(co->getUserPointer()); }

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
      case PhysicMaterialCombine::Average: return 0;
      case PhysicMaterialCombine::Minimum: return 1;
      case PhysicMaterialCombine::Multiply: return 2;
      case PhysicMaterialCombine::Maximum: return 3;
    }
    return 0;
  };
  PhysicMaterialCombine r = prio(ra) >= prio(rb) ? ra : rb;
  switch (r) {
    case PhysicMaterialCombine::Average: return (a + b) * 0.5f;
    case PhysicMaterialCombine::Minimum: return std::min(a, b);
    case PhysicMaterialCombine::Multiply: return a * b;
    case PhysicMaterialCombine::Maximum: return std::max(a, b);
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

int Depth(Transform* t) {
  int d = 0;
  for (Transform* p = t->parent(); p; p = p->parent()) ++d;
  return d;
}

uint64_t PairKey(const Collider* a, const Collider* b) {
  uint32_t ia = uint32_t(a->GetInstanceID()), ib = uint32_t(b->GetInstanceID());
  if (ia > ib) std::swap(ia, ib);
  return (uint64_t(ia) << 32) | ib;
}

// Euler angles (x, y, z) of a rotation matrix in the order the 6-DoF constraint uses.
btVector3 EulerXYZ(const btMatrix3x3& m) {
  btScalar fi = m[0][2];
  if (fi < 1 && fi > -1) return {std::atan2(-m[1][2], m[2][2]), std::asin(m[0][2]), std::atan2(-m[0][1], m[0][0])};
  if (fi <= -1) return {-std::atan2(m[1][0], m[1][1]), -SIMD_HALF_PI, 0};
  return {std::atan2(m[1][0], m[1][1]), SIMD_HALF_PI, 0};
}

// Before the solver, so that the constraints solve with the speed the body will have; and after
// the step, for reads.
void ClampAngular(const Rigidbody* rb, btRigidBody* body) {
  btVector3 w = body->getAngularVelocity();
  float lim = rb->maxAngularVelocity();
  if (w.length2() > lim * lim) body->setAngularVelocity(w * (lim / w.length()));
}

btVector3 ClampedAngular(const Rigidbody* rb, const btVector3& w) {
  float lim = rb->maxAngularVelocity();
  return w.length2() > lim * lim ? w * (lim / w.length()) : w;
}

// Hands velocity changes to the solver as this step's force and torque, which it adds to the
// velocity while it solves; without a usable mass or inertia they are written directly.
void ApplyAsForces(btRigidBody* body, const btVector3& dv, const btVector3& dw, float dt) {
  if (!dv.isZero()) {
    if (body->getInvMass() > 0) body->applyCentralForce(dv / (body->getInvMass() * dt));
    else body->setLinearVelocity(body->getLinearVelocity() + dv);
  }
  if (!dw.isZero()) {
    const btMatrix3x3& invI = body->getInvInertiaTensorWorld();
    if (std::fabs(invI.determinant()) > 1e-30f) {
      // The solver applies the inverse inertia to the torque; applyTorque would also scale it by
      // the angular factor, which dw already has.
      btVector3 factor = body->getAngularFactor();
      body->setAngularFactor(btVector3(1, 1, 1));
      body->applyTorque(invI.inverse() * dw / dt);
      body->setAngularFactor(factor);
    } else {
      body->setAngularVelocity(body->getAngularVelocity() + dw);
    }
  }
}

void WakeBody(Rigidbody* rb) {
  if (rb) rb->WakeUp();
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
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  filter = std::make_unique<Filter>();
  dynamics->getPairCache()->setOverlapFilterCallback(filter.get());
  // Static objects update their bounds when moved; the step refreshes only moving ones.
  dynamics->setForceUpdateAllAabbs(false);
  dynamics->setGravity(ToBt(settings().gravity));
  auto& si = dynamics->getSolverInfo();
  si.m_numIterations = std::max(1, settings().solverIterations);
  si.m_splitImpulse = true;
  // Room for a busy scene's contacts, so that steps do not grow these buffers as contacts appear.
  pairsPrev.reserve(256);
  pairsNow.reserve(256);
  contactPoints.reserve(1024);
  pointScratch.reserve(1024);
  contactScratch.reserve(64);
  gCalculateCombinedFrictionCallback = &CombinedFriction;
  gCalculateCombinedRestitutionCallback = &CombinedRestitution;
}

World::~World() {
  for (JointRec* r : joints) {
    DestroyConstraint(r);
    if (r->joint) r->joint->rec_ = nullptr;
    delete r;
  }
  joints.clear();
  for (PhysObject* o : objects) {
    if (o->inWorld) {
      if (o->IsBodyObject()) dynamics->removeRigidBody(o->rb());
      else dynamics->removeCollisionObject(o->co);
    }
    if (o->transform) o->transform->physicsBody = nullptr;
    delete o->co;
    delete o->compound;
    delete o;
  }
  objects.clear();
  for (Rigidbody* rb : bodies) rb->obj_ = nullptr;
  for (Collider* c : colliders) {
    delete c->shape_;
    c->shape_ = nullptr;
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
  delete g_world;
  g_world = nullptr;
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
  auto* o = new PhysObject();
  o->body = rb;
  btRigidBody::btRigidBodyConstructionInfo ci(rb->mass_, nullptr, &emptyShape);
  ci.m_friction = 0.6f;
  ci.m_restitution = 0;
  auto* body = new btRigidBody(ci);
  body->setUserPointer(o);
  body->setFlags(BT_DISABLE_WORLD_GRAVITY);  // no gyroscopic term: velocity changes stay as applied
  o->co = body;
  rb->obj_ = o;
  objects.push_back(o);
  bodies.push_back(rb);
  Link(o, rb->transform());
  topologyDirty = true;
  orderDirty = true;
  for (JointRec* r : joints)
    if (r->joint->connectedBody() == rb || r->joint->gameObject() == rb->gameObject()) r->dirty = true;
}

void World::Unregister(Rigidbody* rb) {
  PhysObject* o = rb->obj_;
  if (!o) return;
  for (JointRec* r : joints)
    if (r->a == rb || r->b == rb) {
      DestroyConstraint(r);
      r->dirty = true;
    }
  // Its colliders become static or join a body above; triggers that followed it are rebuilt.
  for (Collider* c : colliders)
    if (c->attachedBody_ == rb) DetachCollider(c);
  RemoveFromWorld(o);
  Unlink(o);
  objects.erase(std::remove(objects.begin(), objects.end(), o), objects.end());
  bodies.erase(std::remove(bodies.begin(), bodies.end(), rb), bodies.end());
  delete o->co;
  delete o->compound;
  delete o;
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
  delete c->shape_;
  c->shape_ = nullptr;
  c->registered_ = false;
  colliders.erase(std::remove(colliders.begin(), colliders.end(), c), colliders.end());
  topologyDirty = true;
}

void World::Register(Joint* j) {
  if (j->rec_) return;
  auto* r = new JointRec();
  r->joint = j;
  j->rec_ = r;
  joints.push_back(r);
}

void World::Unregister(Joint* j) {
  JointRec* r = j->rec_;
  if (!r) return;
  Rigidbody* a = r->a;
  Rigidbody* b = r->b;
  DestroyConstraint(r);
  joints.erase(std::remove(joints.begin(), joints.end(), r), joints.end());
  delete r;
  j->rec_ = nullptr;
  WakeBody(a);
  WakeBody(b);
}

void World::MarkShapeDirty(Collider* c) {
  if (!c->registered_) return;
  DetachCollider(c);
  delete c->shape_;
  c->shape_ = nullptr;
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

void World::Link(PhysObject* o, Transform* t) {
  o->transform = t;
  auto& link = links[t];
  if (!link) link = std::make_unique<TransformLink>();
  link->objects.push_back(o);
  t->physicsBody = link.get();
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
    links.erase(it);
  }
}

void World::AddToWorld(PhysObject* o) {
  if (o->inWorld) return;
  o->layer = o->transform ? o->transform->gameObject()->layer() : 0;
  const int all = int(btBroadphaseProxy::AllFilter);
  if (o->IsBodyObject()) {
    dynamics->addRigidBody(o->rb(), all, all);
    ApplyBodySettings(o->body);
  } else {
    dynamics->addCollisionObject(o->co, all, all);
  }
  o->inWorld = true;
}

void World::RemoveFromWorld(PhysObject* o) {
  if (!o->inWorld) return;
  if (o->IsBodyObject()) dynamics->removeRigidBody(o->rb());
  else dynamics->removeCollisionObject(o->co);
  o->inWorld = false;
}

// ---- attachment and shapes --------------------------------------------------------------------

void World::ColliderPose(const Collider* c, Vector3& pos, Quaternion& rot) {
  Transform* t = c->transform();
  rot = t->rotation();
  pos = t->TransformPoint(c->LocalCenter());
}

Vector3 World::ColliderScale(const Collider* c) {
  Vector3 s = c->transform()->lossyScale();
  return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

void World::DetachCollider(Collider* c) {
  PhysObject* o = c->obj_;
  if (!o) return;
  if (o->collider == c) {
    RemoveFromWorld(o);
    Unlink(o);
    objects.erase(std::remove(objects.begin(), objects.end(), o), objects.end());
    delete o->co;
    delete o;
  } else {
    auto& p = o->parts;
    p.erase(std::remove(p.begin(), p.end(), c), p.end());
    o->shapeDirty = true;
    topologyDirty = true;
  }
  c->obj_ = nullptr;
  c->attachedBody_ = nullptr;
  c->childIndex_ = -1;
}

void World::AttachCollider(Collider* c, Rigidbody* rb) {
  Vector3 scale = ColliderScale(c);
  if (!c->shape_ || c->shapeScale_ != scale) {
    delete c->shape_;
    c->shape_ = c->CreateShape(scale);
    c->shapeScale_ = scale;
    c->shape_->setUserPointer(c);
  }
  c->attachedBody_ = rb;
  if (rb && !c->isTrigger_) {
    PhysObject* bo = rb->obj_;
    bo->parts.push_back(c);
    // Creation order keeps the child order (and so the simulation) the same on every run.
    std::stable_sort(bo->parts.begin(), bo->parts.end(),
                     [](Collider* x, Collider* y) { return x->creationSeq() < y->creationSeq(); });
    bo->shapeDirty = true;
    c->obj_ = bo;
    return;
  }
  auto* o = new PhysObject();
  o->collider = c;
  o->body = rb;
  auto* co = new btCollisionObject();
  co->setCollisionShape(c->shape_);
  co->setUserPointer(o);
  int flags = 0;
  if (c->isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (rb) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    co->setActivationState(DISABLE_DEACTIVATION);
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
  }
  co->setCollisionFlags(flags);
  co->setFriction(0.6f);
  o->co = co;
  c->obj_ = o;
  objects.push_back(o);
  Link(o, c->transform());
  PlaceStandalone(o);
  AddToWorld(o);
}

void World::PlaceStandalone(PhysObject* o) {
  Vector3 p;
  Quaternion q;
  ColliderPose(o->collider, p, q);
  btTransform t = ToBt(p, q);
  o->co->setWorldTransform(t);
  o->co->setInterpolationWorldTransform(t);
  if (o->inWorld) dynamics->updateSingleAabb(o->co);
}

void World::RebuildBody(Rigidbody* rb) {
  PhysObject* o = rb->obj_;
  btRigidBody* body = o->rb();
  bool wasIn = o->inWorld;
  btVector3 v = body->getLinearVelocity(), w = body->getAngularVelocity();
  RemoveFromWorld(o);
  Transform* t = rb->transform();
  Vector3 bp = t->position();
  Quaternion bq = t->rotation();
  Quaternion inv = Quaternion::Inverse(bq);

  struct Part {
    Vector3 pos;
    Quaternion rot;
    float vol;
  };
  std::vector<Part> parts;
  parts.reserve(o->parts.size());
  float totalVol = 0;
  Vector3 weighted;
  for (size_t i = 0; i < o->parts.size(); ++i) {
    Collider* c = o->parts[i];
    Vector3 cp;
    Quaternion cq;
    ColliderPose(c, cp, cq);
    Part p{inv * (cp - bp), inv * cq, std::max(1e-9f, c->Volume(c->shapeScale_))};
    c->relPos_ = p.pos;
    c->relRot_ = p.rot;
    c->childIndex_ = int(i);
    totalVol += p.vol;
    weighted += p.pos * p.vol;
    parts.push_back(p);
  }
  if (!rb->comSet_) rb->com_ = parts.empty() ? Vector3::zero : weighted / totalVol;
  const Vector3 com = rb->com_;

  if (!rb->inertiaSet_) {
    if (parts.empty()) {
      rb->inertia_ = Vector3(1, 1, 1) * rb->mass_;
    } else {
      btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
      for (size_t i = 0; i < parts.size(); ++i) {
        float m = rb->mass_ * parts[i].vol / totalVol;
        btVector3 li;
        o->parts[i]->shape_->calculateLocalInertia(m, li);
        btMatrix3x3 r(ToBt(parts[i].rot));
        btMatrix3x3 d(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
        btMatrix3x3 rotated = r * d * r.transpose();
        btVector3 off = ToBt(parts[i].pos - com);
        btScalar o2 = off.length2();
        btMatrix3x3 shift(o2 - off.x() * off.x(), -off.x() * off.y(), -off.x() * off.z(),
                          -off.y() * off.x(), o2 - off.y() * off.y(), -off.y() * off.z(),
                          -off.z() * off.x(), -off.z() * off.y(), o2 - off.z() * off.z());
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) sum[a][b] += rotated[a][b] + shift[a][b] * m;
      }
      // Products of inertia are dropped: bodies are built from shapes aligned with their frame.
      rb->inertia_ = {float(sum[0][0]), float(sum[1][1]), float(sum[2][2])};
    }
  }

  delete o->compound;
  o->compound = nullptr;
  btCollisionShape* shape = &emptyShape;
  if (parts.size() == 1 && (parts[0].pos - com).sqrMagnitude() < 1e-12f &&
      Quaternion::Dot(parts[0].rot, Quaternion::identity) > 0.9999999f) {
    shape = o->parts[0]->shape_;
  } else if (!parts.empty()) {
    o->compound = new btCompoundShape(false, int(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
      o->compound->addChildShape(ToBt(parts[i].pos - com, parts[i].rot), o->parts[i]->shape_);
    shape = o->compound;
  }
  body->setCollisionShape(shape);
  ApplyBodySettings(rb);
  btTransform wt = ToBt(bp + bq * com, bq);
  body->setWorldTransform(wt);
  body->setInterpolationWorldTransform(wt);
  body->setLinearVelocity(v);
  body->setAngularVelocity(w);
  o->shapeDirty = false;
  o->depth = Depth(t);
  orderDirty = true;
  (void)wasIn;
  AddToWorld(o);
}

void World::ApplyBodySettings(Rigidbody* rb) {
  PhysObject* o = rb->obj_;
  if (!o) return;
  btRigidBody* body = o->rb();
  const bool kin = rb->isKinematic_;
  btVector3 inertia = kin ? btVector3(0, 0, 0) : ToBt(rb->inertia_);
  body->setMassProps(kin ? 0 : rb->mass_, inertia);
  int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (kin) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body->setCollisionFlags(flags);
  if (kin) body->setActivationState(DISABLE_DEACTIVATION);
  else if (body->getActivationState() == DISABLE_DEACTIVATION) body->forceActivationState(ACTIVE_TAG);
  body->setDamping(0, 0);
  // Mass-normalised kinetic energy e = v^2 / 2, so a threshold speed of sqrt(2 e).
  float sp = std::sqrt(2 * std::max(0.f, settings().sleepThreshold));
  body->setSleepingThresholds(sp, sp);
  body->setGravity(rb->useGravity_ && !kin ? ToBt(settings().gravity) : btVector3(0, 0, 0));
  rb->ApplyFactors();
  body->updateInertiaTensor();
}

// ---- per-step ---------------------------------------------------------------------------------

void World::Sync() {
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
    for (Rigidbody* rb : bodies) {
      rb->obj_->depth = Depth(rb->transform());
      writeOrder.push_back(rb->obj_);
    }
    std::stable_sort(writeOrder.begin(), writeOrder.end(),
                     [](PhysObject* a, PhysObject* b) { return a->depth < b->depth; });
  }
}

void World::SyncLayers() {
  for (PhysObject* o : objects) {
    if (!o->inWorld || !o->transform) continue;
    int layer = o->transform->gameObject()->layer();
    if (layer != o->layer) {
      o->layer = layer;
      dynamics->refreshBroadphaseProxy(o->co);
    }
  }
}

void World::RefreshFilters() {
  for (PhysObject* o : objects)
    if (o->inWorld) dynamics->refreshBroadphaseProxy(o->co);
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

void World::OnTransformWritten(Transform* t) {
  auto* link = static_cast<TransformLink*>(t->physicsBody);
  if (!link) return;
  for (PhysObject* o : link->objects) {
    if (o->IsBodyObject()) Teleport(o);
    else PlaceStandalone(o);
  }
}

void World::Teleport(PhysObject* o) {
  Rigidbody* rb = o->body;
  Transform* t = rb->transform();
  Quaternion q = t->rotation();
  btTransform wt = ToBt(t->position() + q * rb->com_, q);
  btRigidBody* body = o->rb();
  body->setWorldTransform(wt);
  if (!rb->isKinematic_) body->setInterpolationWorldTransform(wt);
  if (o->inWorld) {
    dynamics->updateSingleAabb(body);
    body->activate(true);
  }
}

void World::ApplySpringJoints(float dt) {
  for (JointRec* r : joints) {
    auto* sj = dynamic_cast<SpringJoint*>(r->joint);
    if (!sj || !r->a || r->broken) continue;
    btRigidBody* a = r->a->obj_ ? r->a->obj_->rb() : nullptr;
    if (!a) continue;
    Transform* ta = sj->transform();
    Vector3 pa = ta->TransformPoint(sj->anchor_);
    Vector3 pb = sj->connectedAnchor_;
    btRigidBody* b = nullptr;
    if (Rigidbody* cb = r->b) {
      if (!cb->obj_) continue;
      b = cb->obj_->rb();
      pb = cb->transform()->TransformPoint(sj->connectedAnchor_);
    }
    Vector3 d = pb - pa;
    float dist = d.magnitude();
    float stretch = dist > sj->maxDistance_ ? dist - sj->maxDistance_
                    : dist < sj->minDistance_ ? dist - sj->minDistance_ : 0.f;
    Vector3 dir = dist > 1e-6f ? d / dist : Vector3::zero;
    btVector3 va = a->getVelocityInLocalPoint(ToBt(pa) - a->getCenterOfMassPosition());
    btVector3 vb = b ? b->getVelocityInLocalPoint(ToBt(pb) - b->getCenterOfMassPosition()) : btVector3(0, 0, 0);
    float relSpeed = Vector3::Dot(FromBt(vb - va), dir);
    float mag = stretch != 0 ? sj->spring_ * stretch + sj->damper_ * relSpeed : 0.f;
    Vector3 f = dir * mag;  // on a, toward b
    r->springForce = f;
    if (mag == 0) continue;
    a->applyImpulse(ToBt(f * dt), ToBt(pa) - a->getCenterOfMassPosition());
    a->activate();
    if (b) {
      b->applyImpulse(ToBt(-f * dt), ToBt(pb) - b->getCenterOfMassPosition());
      b->activate();
    }
  }
}

void World::Step(float dt) {
  if (dt <= 0) return;
  stepping = true;
  Sync();
  SyncLayers();
  for (JointRec* r : joints)
    if (r->dirty && !r->broken) BuildJoint(r);

  for (Rigidbody* rb : bodies) {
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
    // The pushes go to the solver as forces, not into the velocity: a 6-DoF limit that sees a body
    // arrive faster than it could stop in one step halts it where it is, short of the limit.
    ApplyAsForces(body, dv, dw, dt);
    o->preVelocity = v + dv;
  }
  ApplySpringJoints(dt);

  dynamics->stepSimulation(dt, 1, dt);

  for (Rigidbody* rb : bodies)
    if (!rb->isKinematic_) ClampAngular(rb, rb->obj_->rb());

  {
    Transform::SuppressPhysicsHook suppress;
    for (PhysObject* o : writeOrder) {
      Rigidbody* rb = o->body;
      btRigidBody* body = o->rb();
      if (rb->isKinematic_) {
        if (rb->hasMove_ || rb->hasMoveRot_) {
          if (rb->hasMove_ && rb->hasMoveRot_) rb->transform()->SetPositionAndRotation(rb->movePos_, rb->moveRot_);
          else if (rb->hasMove_) rb->transform()->SetPosition(rb->movePos_);
          else rb->transform()->SetRotation(rb->moveRot_);
          rb->hasMove_ = rb->hasMoveRot_ = false;
        }
        continue;
      }
      if (!body->isActive()) continue;
      const btTransform& wt = body->getWorldTransform();
      Quaternion q = FromBt(wt.getRotation());
      rb->transform()->SetPositionAndRotation(FromBt(wt.getOrigin()) - q * rb->com_, q);
    }
  }
  // Triggers that follow a body take its new pose for the next step.
  for (PhysObject* o : objects)
    if (o->collider && o->body) PlaceStandalone(o);

  CheckBreaks();
  GatherContacts();
  stepping = false;
  DeliverContacts();
}

// ---- joints -----------------------------------------------------------------------------------

void World::DestroyConstraint(JointRec* r) {
  if (r->constraint) {
    dynamics->removeConstraint(r->constraint);
    delete r->constraint;
    r->constraint = nullptr;
  }
  if (r->a && r->b && r->a->obj_ && r->b->obj_ && dynamic_cast<SpringJoint*>(r->joint)) {
    r->a->obj_->co->setIgnoreCollisionCheck(r->b->obj_->co, false);
    r->b->obj_->co->setIgnoreCollisionCheck(r->a->obj_->co, false);
  }
  r->a = r->b = nullptr;
}

void World::BuildJoint(JointRec* r) {
  Joint* j = r->joint;
  DestroyConstraint(r);
  Rigidbody* ra = j->GetComponent<Rigidbody>();
  if (!ra || !ra->obj_) return;
  Rigidbody* rbB = j->connectedBody_.get();
  if (j->connectedBody_.id().index != 0 && (!rbB || !rbB->obj_)) return;  // wait for the body
  r->dirty = false;
  r->a = ra;
  r->b = rbB;
  Transform* ta = j->transform();

  Vector3 x = j->axis_.sqrMagnitude() > 1e-12f ? j->axis_.normalized() : Vector3::right;
  Vector3 y0 = j->SecondaryAxis();
  Vector3 z = Vector3::Cross(x, y0);
  if (z.sqrMagnitude() < 1e-12f) z = Vector3::Cross(x, std::fabs(x.y) < 0.9f ? Vector3::up : Vector3::forward);
  z = z.normalized();
  Vector3 y = Vector3::Cross(z, x);
  btMatrix3x3 localBasis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
  btTransform objA = ToBt(ta->position(), ta->rotation());
  btTransform jointWorld(objA.getBasis() * localBasis, ToBt(ta->TransformPoint(j->anchor_)));

  if (j->autoConnected_) {
    j->connectedAnchor_ = rbB ? rbB->transform()->InverseTransformPoint(FromBt(jointWorld.getOrigin()))
                              : FromBt(jointWorld.getOrigin());
  }
  btVector3 anchorB = rbB ? ToBt(rbB->transform()->TransformPoint(j->connectedAnchor_)) : ToBt(j->connectedAnchor_);

  if (dynamic_cast<SpringJoint*>(j)) {
    if (rbB && !j->enableCollision_) {
      ra->obj_->co->setIgnoreCollisionCheck(rbB->obj_->co, true);
      rbB->obj_->co->setIgnoreCollisionCheck(ra->obj_->co, true);
    }
    return;
  }

  btRigidBody& bodyA = *ra->obj_->rb();
  btRigidBody& bodyB = rbB ? *rbB->obj_->rb() : btTypedConstraint::getFixedBody();
  btTransform frameA = bodyA.getWorldTransform().inverse() * jointWorld;
  btTransform frameB = (rbB ? bodyB.getWorldTransform().inverse() : btTransform::getIdentity()) *
                       btTransform(jointWorld.getBasis(), anchorB);
  // The connected body goes first. The constraint's angles are then the negation of ours (this body
  // relative to the connected one), so the limits swap and change sign.
  auto* c = new btGeneric6DofSpring2Constraint(bodyB, bodyA, frameB, frameA, RO_XYZ);
  auto setAngular = [&](int axis, ConfigurableJointMotion m, float lowDeg, float highDeg) {
    if (m == ConfigurableJointMotion::Locked) c->setLimit(axis + 3, 0, 0);
    else if (m == ConfigurableJointMotion::Free) c->setLimit(axis + 3, 1, -1);
    else c->setLimit(axis + 3, -highDeg * SIMD_RADS_PER_DEG, -lowDeg * SIMD_RADS_PER_DEG);
  };
  for (int i = 0; i < 6; ++i) {
    c->setLimit(i, 0, 0);
    // Stiff stops: a limit corrects most of its error in one step and does not give.
    c->setParam(BT_CONSTRAINT_STOP_ERP, kJointStopErp, i);
    c->setParam(BT_CONSTRAINT_STOP_CFM, 0, i);
  }

  if (auto* h = dynamic_cast<HingeJoint*>(j)) {
    setAngular(0, h->useLimits_ ? ConfigurableJointMotion::Limited : ConfigurableJointMotion::Free, h->limits_.min,
               h->limits_.max);
    if (h->useSpring_) {
      c->enableSpring(3, true);
      c->setStiffness(3, h->spring_.spring);
      c->setDamping(3, h->spring_.damper);
      c->setEquilibriumPoint(3, h->spring_.targetPosition * SIMD_RADS_PER_DEG);
    }
    if (h->useMotor_) {
      c->enableMotor(3, true);
      c->setTargetVelocity(3, h->motor_.targetVelocity * SIMD_RADS_PER_DEG);
      c->setMaxMotorForce(3, h->motor_.force);
    }
  } else if (auto* cj = dynamic_cast<ConfigurableJoint*>(j)) {
    for (int i = 0; i < 3; ++i) {
      ConfigurableJointMotion m = cj->motion_[i];
      float lim = cj->linearLimit_.limit;
      if (m == ConfigurableJointMotion::Free) c->setLimit(i, 1, -1);
      else if (m == ConfigurableJointMotion::Limited) c->setLimit(i, -lim, lim);
      const JointDrive& d = cj->drive_[i];
      if (m != ConfigurableJointMotion::Locked && (d.positionSpring > 0 || d.positionDamper > 0)) {
        c->enableSpring(i, true);
        c->setStiffness(i, d.positionSpring);
        c->setDamping(i, d.positionDamper);
        c->setEquilibriumPoint(i, cj->targetPosition_[i]);
      }
    }
    setAngular(0, cj->motion_[3], cj->lowX_.limit, cj->highX_.limit);
    setAngular(1, cj->motion_[4], -cj->yLimit_.limit, cj->yLimit_.limit);
    setAngular(2, cj->motion_[5], -cj->zLimit_.limit, cj->zLimit_.limit);
    btVector3 eq = EulerXYZ(btMatrix3x3(ToBt(cj->targetRotation_)));
    for (int i = 0; i < 3; ++i) {
      const JointDrive& d = cj->drive_[i == 0 ? 3 : 4];
      if (cj->motion_[3 + i] == ConfigurableJointMotion::Locked) continue;
      if (d.positionSpring > 0 || d.positionDamper > 0) {
        c->enableSpring(3 + i, true);
        c->setStiffness(3 + i, d.positionSpring);
        c->setDamping(3 + i, d.positionDamper);
        c->setEquilibriumPoint(3 + i, eq[i]);
      }
    }
  }
  r->feedback = btJointFeedback();
  c->setJointFeedback(&r->feedback);
  r->constraint = c;
  dynamics->addConstraint(c, !j->enableCollision_);
  bodyA.activate(true);
  if (rbB) bodyB.activate(true);
}

void World::CheckBreaks() {
  for (size_t i = 0; i < joints.size(); ++i) {
    JointRec* r = joints[i];
    Joint* j = r->joint;
    if (r->broken || !r->a) continue;
    if (!std::isfinite(j->breakForce_) && !std::isfinite(j->breakTorque_)) continue;
    float force = 0, torque = 0;
    if (r->constraint) {
      force = r->feedback.m_appliedForceBodyB.length();
      torque = r->feedback.m_appliedTorqueBodyB.length();
    } else {
      force = r->springForce.magnitude();
    }
    if (force <= j->breakForce_ && torque <= j->breakTorque_) continue;
    r->broken = true;
    Rigidbody* a = r->a;
    Rigidbody* b = r->b;
    DestroyConstraint(r);
    WakeBody(a);
    WakeBody(b);
    Ref<Joint> ref(j);
    float bf = j->breakForce_;
    receiverScratch.clear();
    for (Component* comp : j->gameObject()->components())
      if (auto* mb = dynamic_cast<MonoBehaviour*>(comp)) receiverScratch.emplace_back(mb);
    std::vector<Ref<MonoBehaviour>> receivers = receiverScratch;
    for (auto& m : receivers)
      if (MonoBehaviour* mb = m.get(); mb && !mb->IsDestroyQueued()) mb->OnJointBreak(bf);
    if (Joint* alive = ref.get()) Object::Destroy(alive);
  }
}

// ---- contacts ---------------------------------------------------------------------------------

void World::GatherContacts() {
  std::swap(pairsPrev, pairsNow);
  pairsNow.clear();
  contactPoints.clear();
  const int n = dispatcher->getNumManifolds();
  for (int m = 0; m < n; ++m) {
    btPersistentManifold* man = dispatcher->getManifoldByIndexInternal(m);
    const int np = man->getNumContacts();
    if (np == 0) continue;
    PhysObject* o0 = ObjOf(man->getBody0());
    PhysObject* o1 = ObjOf(man->getBody1());
    if (!o0 || !o1) continue;
    for (int p = 0; p < np; ++p) {
      const btManifoldPoint& pt = man->getContactPoint(p);
      Collider* c0 = o0->ColliderAt(pt.m_index0);
      Collider* c1 = o1->ColliderAt(pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      uint64_t key = PairKey(c0, c1);
      bool swap = c0->GetInstanceID() > c1->GetInstanceID();
      Collider* a = swap ? c1 : c0;
      Collider* b = swap ? c0 : c1;
      PairState* ps = nullptr;
      for (auto& e : pairsNow)
        if (e.key == key) {
          ps = &e;
          break;
        }
      if (!ps) {
        pairsNow.emplace_back();
        ps = &pairsNow.back();
        ps->key = key;
        ps->a = a;
        ps->b = b;
        ps->refA = a;
        ps->refB = b;
        ps->trigger = a->isTrigger_ || b->isTrigger_;
        ps->minDistance = pt.getDistance();
        ps->firstPoint = -1;
        PhysObject* oa = swap ? o1 : o0;
        PhysObject* ob = swap ? o0 : o1;
        ps->relVelocityForA = FromBt(ob->preVelocity - oa->preVelocity);
      }
      ps->minDistance = std::min(ps->minDistance, float(pt.getDistance()));
      // The manifold's normal points from body 1 toward body 0.
      Vector3 nA = FromBt(swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
      ps->impulseOnA += nA * float(pt.m_appliedImpulse);
      ContactPoint cp;
      cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      cp.normal = nA;
      cp.separation = pt.getDistance();
      cp.thisCollider = a;
      cp.otherCollider = b;
      pointScratch.push_back({key, uint32_t(pointScratch.size()), cp});
    }
  }
  // Group points by pair, keeping the manifold order within a pair (an in-place sort on the
  // sequence number: std::stable_sort would allocate every step).
  std::sort(pointScratch.begin(), pointScratch.end(), [](const SortedPoint& x, const SortedPoint& y) {
    return x.key != y.key ? x.key < y.key : x.seq < y.seq;
  });
  for (const SortedPoint& sp : pointScratch) contactPoints.push_back(sp.point);
  std::sort(pairsNow.begin(), pairsNow.end(), [](const PairState& x, const PairState& y) { return x.key < y.key; });
  size_t cpi = 0;
  for (auto& ps : pairsNow) {
    ps.firstPoint = int(cpi);
    while (cpi < pointScratch.size() && pointScratch[cpi].key == ps.key) ++cpi;
    ps.pointCount = int(cpi) - ps.firstPoint;
  }
  pointScratch.clear();
  // Touching: within the contact offset, or within the stay band for a pair that touched last step.
  size_t pi = 0;
  auto out = pairsNow.begin();
  for (auto& ps : pairsNow) {
    while (pi < pairsPrev.size() && pairsPrev[pi].key < ps.key) ++pi;
    bool was = pi < pairsPrev.size() && pairsPrev[pi].key == ps.key;
    float limit = was ? kStayDistance : Physics::kContactOffset;
    if (ps.minDistance <= limit) *out++ = ps;
  }
  pairsNow.erase(out, pairsNow.end());
}

}  // namespace rt::physics_detail

namespace rt {

// Delivery of contact and trigger callbacks, in pair order; each receiver is checked just before
// its call, so a component destroyed by an earlier callback gets nothing more.
struct PhysicsDelivery {
  enum Kind { Enter, Stay, Exit };

  static void Deliver(physics_detail::World& w) {
    auto& prev = w.pairsPrev;
    auto& now = w.pairsNow;
    size_t i = 0, j = 0;
    while (i < now.size() || j < prev.size()) {
      if (j >= prev.size() || (i < now.size() && now[i].key < prev[j].key)) {
        Pair(w, now[i], Enter);
        ++i;
      } else if (i >= now.size() || prev[j].key < now[i].key) {
        Pair(w, prev[j], Exit);
        ++j;
      } else {
        Pair(w, now[i], Stay);
        ++i;
        ++j;
      }
    }
  }

  static void Pair(physics_detail::World& w, const physics_detail::PairState& ps, Kind kind) {
    // Colliders gone since (destroyed or disabled) get no exit.
    Collider* a = ps.refA.get();
    Collider* b = ps.refB.get();
    if (!a || !b || !a->registered_ || !b->registered_) return;
    if (ps.trigger) {
      Side(w, a, [&](MonoBehaviour* mb) { Trigger(mb, b, kind); });
      if (ps.refB.get() && ps.refA.get()) Side(w, b, [&](MonoBehaviour* mb) { Trigger(mb, a, kind); });
      return;
    }
    Collision col;
    std::span<const ContactPoint> pts;
    if (kind != Exit) pts = std::span<const ContactPoint>(w.contactPoints).subspan(size_t(ps.firstPoint), size_t(ps.pointCount));
    col.other_ = b;
    col.otherBody_ = b->attachedRigidbody();
    col.relativeVelocity_ = ps.relVelocityForA;
    col.impulse_ = kind == Exit ? Vector3::zero : ps.impulseOnA;
    col.contacts_ = pts;
    Side(w, a, [&](MonoBehaviour* mb) { Call(mb, col, kind); });
    if (!ps.refA.get() || !ps.refB.get()) return;
    // The other side sees the normals reversed.
    w.contactScratch.assign(pts.begin(), pts.end());
    for (auto& cp : w.contactScratch) {
      cp.normal = -cp.normal;
      std::swap(cp.thisCollider, cp.otherCollider);
    }
    col.other_ = a;
    col.otherBody_ = a->attachedRigidbody();
    col.relativeVelocity_ = -ps.relVelocityForA;
    col.impulse_ = -col.impulse_;
    col.contacts_ = w.contactScratch;
    Side(w, b, [&](MonoBehaviour* mb) { Call(mb, col, kind); });
  }

  static void Call(MonoBehaviour* mb, const Collision& c, Kind k) {
    if (k == Enter) mb->OnCollisionEnter(c);
    else if (k == Stay) mb->OnCollisionStay(c);
    else mb->OnCollisionExit(c);
  }
  static void Trigger(MonoBehaviour* mb, Collider* other, Kind k) {
    if (k == Enter) mb->OnTriggerEnter(other);
    else if (k == Stay) mb->OnTriggerStay(other);
    else mb->OnTriggerExit(other);
  }

  // The behaviours of the collider's object, then of its body's object when that is another one;
  // disabled behaviours receive these callbacks too.
  template <class F>
  static void Side(physics_detail::World& w, Collider* self, F&& fn) {
    GameObject* go = self->gameObject();
    Rigidbody* rb = self->attachedRigidbody();
    GameObject* bodyGo = rb && rb->gameObject() != go ? rb->gameObject() : nullptr;
    auto& recv = w.receiverScratch;
    recv.clear();
    for (Component* c : go->components())
      if (c->IsBehaviour())
        if (auto* mb = dynamic_cast<MonoBehaviour*>(c)) recv.emplace_back(mb);
    if (bodyGo)
      for (Component* c : bodyGo->components())
        if (c->IsBehaviour())
          if (auto* mb = dynamic_cast<MonoBehaviour*>(c)) recv.emplace_back(mb);
    for (size_t i = 0; i < recv.size(); ++i) {
      MonoBehaviour* mb = recv[i].get();
      if (!mb || mb->IsDestroyQueued() || !mb->gameObject()->activeInHierarchy()) continue;
      fn(mb);
    }
  }
};

}  // namespace rt

namespace rt::physics_detail {
void World::DeliverContacts() {
  if (pairsNow.empty() && pairsPrev.empty()) return;
  // Receivers may step the world or query it; keep delivery's own buffers out of their reach.
  PhysicsDelivery::Deliver(*this);
}
}  // namespace rt::physics_detail
