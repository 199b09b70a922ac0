// Contacts: gathering touching pairs after the step and delivering their callbacks.
#include "runtime/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "runtime/engine/game_object.h"

namespace rt::physics_detail {

namespace {

uint64_t PairKey(const Collider* a, const Collider* b) {
  uint32_t ia = uint32_t(a->GetInstanceID()), ib = uint32_t(b->GetInstanceID());
  if (ia > ib) std::swap(ia, ib);
  return (uint64_t(ia) << 32) | ib;
}

}  // namespace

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
