// Attachment of colliders to bodies, their shapes, mass properties and poses.
#include "runtime/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "runtime/engine/game_object.h"

namespace rt::physics_detail {

// Colliders end up either as parts of a rigid body or as collision objects of their own. Attaching
// a solid collider to a body only lists it and sets shapeDirty; RebuildBody later turns that list
// into part poses, centre of mass, inertia and one Bullet shape, then clears the flag. Triggers
// and colliders without a body get their own object, placed and added at once. Bullet puts a
// body's origin at its centre of mass, so RebuildBody and Teleport both offset the transform's
// position by com_. Later transform writes move the existing objects without a rebuild.
int Depth(Transform* t) {
  int d = 0;
  for (Transform* p = t->parent(); p; p = p->parent()) ++d;
  return d;
}

// ---- attachment and shapes --------------------------------------------------------------------

void World::ColliderPose(const Collider* c, Vector3& pos, Quaternion& rot) {
  Transform* t = c->transform();
  rot = t->rotation();
  // The position is the shape's centre in world space, which differs from the transform's position
  // when LocalCenter is not zero.
  pos = t->TransformPoint(c->LocalCenter());
}

Vector3 World::ColliderScale(const Collider* c) {
  Vector3 s = c->transform()->lossyScale();
  // Mirrored objects have negative scale, but a shape needs positive sizes: (-2, 1, 1) gives (2,
  // 1, 1).
  return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

void World::DetachCollider(Collider* c) {
  PhysObject* o = c->obj_;
  if (!o) return;
  // A collider with its own object takes that object with it; a part only leaves the list of a
  // body that lives on.
  if (o->collider == c) {
    DestroyObject(o);
  } else {
    auto& p = o->parts;
    p.erase(std::remove(p.begin(), p.end(), c), p.end());
    o->shapeDirty = true;
    topologyDirty = true;
    // The body's shape is the part's own or holds it, and the part's may go before the body is
    // rebuilt at the next sync: until then the body has none (a body setting changed meanwhile
    // would otherwise read a freed shape).
    if (o->body && o->co) o->rb()->setCollisionShape(&emptyShape);
  }
  c->obj_ = nullptr;
  c->attachedBody_ = nullptr;
  c->childIndex_ = -1;
}

// The collider must be detached first: obj_ is overwritten here, and a second call would list a
// part twice. A solid part also needs rb->obj_ to exist already.
void World::AttachCollider(Collider* c, Rigidbody* rb) {
  Vector3 scale = ColliderScale(c);
  // The shape is kept across attachments and made anew only when the scale differs from the one it
  // was built with.
  if (!c->shape_ || c->shapeScale_ != scale) {
    c->shape_.reset(c->CreateShape(scale));
    c->shapeScale_ = scale;
    c->shape_->setUserPointer(c);
  }
  c->attachedBody_ = rb;
  if (rb && !c->isTrigger_) {
    PhysObject* bo = rb->obj_;
    // Creation order keeps the child order (and so the simulation) the same on every run: the
    // list stays sorted, and the new part goes after those made before or with it.
    auto& parts = bo->parts;
    parts.insert(std::upper_bound(parts.begin(), parts.end(), c,
                                  [](Collider* x, Collider* y) { return x->creationSeq() < y->creationSeq(); }),
                 c);
    bo->shapeDirty = true;
    c->obj_ = bo;
    return;
  }
  PhysObject* o = NewObject();
  o->collider = c;
  o->body = rb;
  if (rb) followersDirty = true;
  auto co = std::make_unique<btCollisionObject>();
  co->setCollisionShape(c->shape_.get());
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
  o->co = std::move(co);
  c->obj_ = o;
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
  // The broadphase holds an AABB only for objects in the world.
  if (o->inWorld) dynamics->updateSingleAabb(o->co.get());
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
  RoomVector<Part> parts;
  parts.reserve(o->parts.size());
  float totalVol = 0;
  Vector3 weighted;
  for (size_t i = 0; i < o->parts.size(); ++i) {
    Collider* c = o->parts[i];
    Vector3 cp;
    Quaternion cq;
    ColliderPose(c, cp, cq);
    // Poses are relative to the body's transform, not its centre of mass. The floor on volume
    // keeps totalVol above zero for flat or empty shapes, so the divisions below stay finite.
    Part p{inv * (cp - bp), inv * cq, std::max(1e-9f, c->Volume(c->shapeScale_))};
    c->relPos_ = p.pos;
    c->relRot_ = p.rot;
    c->childIndex_ = int(i);
    totalVol += p.vol;
    weighted += p.pos * p.vol;
    parts.push_back(p);
  }
  // Volume stands in for mass, as for uniform density: volumes 1 and 3 at x = 0 and x = 4 give x =
  // 12 / 4 = 3.
  if (!rb->comSet_) rb->com_ = parts.empty() ? Vector3::zero : weighted / totalVol;
  const Vector3 com = rb->com_;

  if (!rb->inertiaSet_) {
    if (parts.empty()) {
      rb->inertia_ = Vector3(1, 1, 1) * rb->mass_;
    } else {
      btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
      for (size_t i = 0; i < parts.size(); ++i) {
        float m = rb->mass_ * (parts[i].vol / totalVol);
        btVector3 li;
        o->parts[i]->shape_->calculateLocalInertia(m, li);
        btMatrix3x3 r(ToBt(parts[i].rot));
        btMatrix3x3 d(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
        btMatrix3x3 rotated = r * d * r.transpose();
        btVector3 off = ToBt(parts[i].pos - com);
        btScalar o2 = off.length2();
        // Parallel axis theorem: a part of mass 3 at offset (2, 0, 0) adds 3 * 4 = 12 about y and
        // z and nothing about x.
        btMatrix3x3 shift(o2 - off.x() * off.x(), -off.x() * off.y(), -off.x() * off.z(), -off.y() * off.x(),
                          o2 - off.y() * off.y(), -off.y() * off.z(), -off.z() * off.x(), -off.z() * off.y(),
                          o2 - off.z() * off.z());
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) sum[a][b] += rotated[a][b] + shift[a][b] * m;
      }
      // Products of inertia are dropped: bodies are built from shapes aligned with their frame.
      rb->inertia_ = {float(sum[0][0]), float(sum[1][1]), float(sum[2][2])};
    }
  }

  // The body may still point at the old compound, so nothing may read its shape until
  // setCollisionShape below.
  o->compound.reset();
  btCollisionShape* shape = &emptyShape;
  // A lone part serves as the body's shape only when it sits on the centre of mass unrotated. A
  // centre of mass set elsewhere needs the compound to hold the offset.
  if (parts.size() == 1 && (parts[0].pos - com).sqrMagnitude() < 1e-12f &&
      Quaternion::Dot(parts[0].rot, Quaternion::identity) > 0.9999999f) {
    shape = o->parts[0]->shape_.get();
  } else if (!parts.empty()) {
    // Children go in parts order, so child i is the collider whose childIndex_ is i.
    o->compound = std::make_unique<btCompoundShape>(false, int(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
      o->compound->addChildShape(ToBt(parts[i].pos - com, parts[i].rot), o->parts[i]->shape_.get());
    shape = o->compound.get();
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
  // Read after setMassProps, which marks a body of zero mass as static; a kinematic body must
  // carry only the kinematic flag.
  int flags =
      body->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (kin) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body->setCollisionFlags(flags);
  // Bullet's setActivationState ignores changes once deactivation is disabled, so a body that
  // stops being kinematic has to be forced back to active or it would never sleep.
  if (kin)
    body->setActivationState(DISABLE_DEACTIVATION);
  else if (body->getActivationState() == DISABLE_DEACTIVATION)
    body->forceActivationState(ACTIVE_TAG);
  body->setDamping(0, 0);
  // Mass-normalised kinetic energy e = v^2 / 2, so a threshold speed of sqrt(2 e).
  float sp = std::sqrt(2 * std::max(0.f, settings().sleepThreshold));
  // A sleepThreshold of 0.005 gives sqrt(0.01) = 0.1, used for both linear and angular speed.
  body->setSleepingThresholds(sp, sp);
  // Bullet stores gravity as a force, acceleration times mass, so the mass must be set before
  // this.
  body->setGravity(rb->useGravity_ && !kin ? ToBt(settings().gravity) : btVector3(0, 0, 0));
  rb->ApplyFactors();
  body->updateInertiaTensor();
}

void World::OnTransformWritten(Transform* t) {
  auto* link = static_cast<TransformLink*>(t->physicsBody);
  if (!link) return;
  for (PhysObject* o : link->objects) {
    if (o->IsBodyObject())
      Teleport(o);
    else
      PlaceStandalone(o);
  }
}

void World::Teleport(PhysObject* o) {
  Rigidbody* rb = o->body;
  Transform* t = rb->transform();
  Quaternion q = t->rotation();
  btTransform wt = ToBt(t->position() + q * rb->com_, q);
  btRigidBody* body = o->rb();
  body->setWorldTransform(wt);
  // Bullet derives a kinematic body's velocity from the step between its interpolation and world
  // transforms, so the old one stays and the move can push others. A dynamic body jumps without
  // such a step and keeps its velocity.
  if (!rb->isKinematic_) body->setInterpolationWorldTransform(wt);
  if (o->inWorld) {
    dynamics->updateSingleAabb(body);
    // A sleeping body would otherwise hang at its new place, even in mid-air.
    body->activate(true);
  }
}

}  // namespace rt::physics_detail
