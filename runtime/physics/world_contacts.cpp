// Contacts: gathering touching pairs after the step and delivering their callbacks.
#include "runtime/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "runtime/engine/game_object.h"

namespace rt::physics_detail {

void World::GatherContacts() {
  std::swap(pairsPrev, pairsNow);
  CollectContacts();
}

void World::CollectContacts() {
  pairsNow.clear();
  contactPoints.clear();
  pointScratch.clear();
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
      uint32_t i0 = uint32_t(c0->GetInstanceID()), i1 = uint32_t(c1->GetInstanceID());
      bool swap = i0 > i1;
      uint64_t key = swap ? (uint64_t(i1) << 32) | i0 : (uint64_t(i0) << 32) | i1;
      pointScratch.push_back({key, uint32_t(pointScratch.size()), swap, &pt, o0, o1, swap ? c1 : c0, swap ? c0 : c1});
    }
  }
  // Points grouped by pair in key order, manifold order kept within a pair (an in-place sort on the
  // sequence number: std::stable_sort would allocate every step).
  std::sort(pointScratch.begin(), pointScratch.end(), [](const GatheredPoint& x, const GatheredPoint& y) {
    return x.key != y.key ? x.key < y.key : x.seq < y.seq;
  });
  for (size_t i = 0; i < pointScratch.size();) {
    const GatheredPoint& first = pointScratch[i];
    PairState& ps = pairsNow.emplace_back();
    ps.key = first.key;
    ps.a = first.a;
    ps.b = first.b;
    ps.refA = first.a;
    ps.refB = first.b;
    ps.trigger = first.a->isTrigger_ || first.b->isTrigger_;
    ps.minDistance = first.pt->getDistance();
    ps.firstPoint = int(contactPoints.size());
    PhysObject* oa = first.swap ? first.o1 : first.o0;
    PhysObject* ob = first.swap ? first.o0 : first.o1;
    ps.relVelocityForA = FromBt(ob->preVelocity - oa->preVelocity);
    for (; i < pointScratch.size() && pointScratch[i].key == ps.key; ++i) {
      const GatheredPoint& g = pointScratch[i];
      const btManifoldPoint& pt = *g.pt;
      ps.minDistance = std::min(ps.minDistance, float(pt.getDistance()));
      // The manifold's normal points from body 1 toward body 0.
      Vector3 nA = FromBt(g.swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
      ps.impulseOnA += nA * float(pt.m_appliedImpulse);
      ContactPoint& cp = contactPoints.emplace_back();
      cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      cp.normal = nA;
      cp.separation = pt.getDistance();
      cp.thisCollider = g.a;
      cp.otherCollider = g.b;
    }
    ps.pointCount = int(contactPoints.size()) - ps.firstPoint;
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
// its call, so a component destroyed by an earlier callback gets nothing more. A side's receivers
// are its behaviours that use the callback; a pair with none on either side costs no more.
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

  static ScriptBehaviour::PhysicsCallback CallbackOf(bool trigger, Kind k) {
    using M = ScriptBehaviour;
    if (trigger) return k == Enter ? M::kTriggerEnter : k == Stay ? M::kTriggerStay : M::kTriggerExit;
    return k == Enter ? M::kCollisionEnter : k == Stay ? M::kCollisionStay : M::kCollisionExit;
  }

  static void Pair(physics_detail::World& w, const physics_detail::PairState& ps, Kind kind) {
    // Colliders gone since (destroyed or disabled) get no exit.
    Collider* a = ps.refA.get();
    Collider* b = ps.refB.get();
    if (!a || !b || !a->registered_ || !b->registered_) return;
    const ScriptBehaviour::PhysicsCallback cb = CallbackOf(ps.trigger, kind);
    // A's receivers are gathered once. When a has none, b's are gathered at once and kept: no
    // callback runs before theirs, so nothing can have changed them.
    const bool aListens = Gather(w, a, cb);
    const bool bGathered = !aListens;
    if (bGathered && !Gather(w, b, cb)) return;
    // B's receivers, after a's callbacks (which may have destroyed either side).
    auto gatherB = [&] { return bGathered || (ps.refA.get() && ps.refB.get() && Gather(w, b, cb)); };
    if (ps.trigger) {
      if (aListens) Call(w, [&](ScriptBehaviour* mb) { Trigger(mb, b, kind); });
      if (gatherB()) Call(w, [&](ScriptBehaviour* mb) { Trigger(mb, a, kind); });
      return;
    }
    std::span<const ContactPoint> pts;
    if (kind != Exit)
      pts = std::span<const ContactPoint>(w.contactPoints).subspan(size_t(ps.firstPoint), size_t(ps.pointCount));
    const Vector3 impulse = kind == Exit ? Vector3::zero : ps.impulseOnA;
    if (aListens) {
      Collision col;
      col.other_ = b;
      col.otherBody_ = b->attachedRigidbody();
      col.relativeVelocity_ = ps.relVelocityForA;
      col.impulse_ = impulse;
      col.contacts_ = pts;
      Call(w, [&](ScriptBehaviour* mb) { Collide(mb, col, kind); });
    }
    if (!gatherB()) return;
    // The other side sees the normals reversed.
    w.contactScratch.assign(pts.begin(), pts.end());
    for (auto& cp : w.contactScratch) {
      cp.normal = -cp.normal;
      std::swap(cp.thisCollider, cp.otherCollider);
    }
    Collision col;
    col.other_ = a;
    col.otherBody_ = a->attachedRigidbody();
    col.relativeVelocity_ = -ps.relVelocityForA;
    col.impulse_ = -impulse;
    col.contacts_ = w.contactScratch;
    Call(w, [&](ScriptBehaviour* mb) { Collide(mb, col, kind); });
  }

  static void Collide(ScriptBehaviour* mb, const Collision& c, Kind k) {
    if (k == Enter)
      mb->OnCollisionEnter(c);
    else if (k == Stay)
      mb->OnCollisionStay(c);
    else
      mb->OnCollisionExit(c);
  }
  static void Trigger(ScriptBehaviour* mb, Collider* other, Kind k) {
    if (k == Enter)
      mb->OnTriggerEnter(other);
    else if (k == Stay)
      mb->OnTriggerStay(other);
    else
      mb->OnTriggerExit(other);
  }

  // A side is the collider's object and its body's object when that is another one; disabled
  // behaviours receive these callbacks too.
  template <class F>
  static bool EachBehaviour(Collider* self, F&& fn) {
    GameObject* go = self->gameObject();
    for (Component* c : go->components())
      if (ScriptBehaviour* mb = c->AsScriptBehaviour(); mb && fn(mb)) return true;
    Rigidbody* rb = self->attachedRigidbody();
    if (GameObject* bodyGo = rb ? rb->gameObject() : nullptr; bodyGo && bodyGo != go)
      for (Component* c : bodyGo->components())
        if (ScriptBehaviour* mb = c->AsScriptBehaviour(); mb && fn(mb)) return true;
    return false;
  }
  // The side's receivers, in the world's scratch list; false when there are none.
  static bool Gather(physics_detail::World& w, Collider* self, ScriptBehaviour::PhysicsCallback cb) {
    auto& recv = w.receiverScratch;
    recv.clear();
    EachBehaviour(self, [&](ScriptBehaviour* mb) {
      if (mb->WantsCallback(cb)) recv.emplace_back(mb);
      return false;
    });
    return !recv.empty();
  }
  template <class F>
  static void Call(physics_detail::World& w, F&& fn) {
    auto& recv = w.receiverScratch;
    for (size_t i = 0; i < recv.size(); ++i) {
      ScriptBehaviour* mb = recv[i].get();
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
