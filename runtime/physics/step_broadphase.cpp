#include "runtime/physics/step_broadphase.h"

#include <algorithm>

#include "runtime/physics/pair_cache.h"
#include "runtime/physics/pair_filter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rt::physics_detail {

namespace {

// The tree's overlap test (Bullet's scalar form: false with a NaN).
inline bool Overlap(const btDbvtVolume& a, const btDbvtVolume& b) {
  return a.Mins().x() <= b.Maxs().x() && a.Maxs().x() >= b.Mins().x() && a.Mins().y() <= b.Maxs().y() &&
         a.Maxs().y() >= b.Mins().y() && a.Mins().z() <= b.Maxs().z() && a.Maxs().z() >= b.Mins().z();
}

void ListAppend(btDbvtProxy* item, btDbvtProxy*& list) {
  item->links[0] = nullptr;
  item->links[1] = list;
  if (list) list->links[0] = item;
  list = item;
}

void ListRemove(btDbvtProxy* item, btDbvtProxy*& list) {
  if (item->links[0]) item->links[0]->links[1] = item->links[1];
  else list = item->links[1];
  if (item->links[1]) item->links[1]->links[0] = item->links[0];
}

}  // namespace

StepBroadphase::StepBroadphase(PairCache* cache) : btDbvtBroadphase(cache), cache_(*cache) {
  // Deeper than any tree of a fight's few hundred proxies gets; Search grows it if one does.
  stack_.resize(256);
}

void StepBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                             btDispatcher* dispatcher) {
  if (!ownWalk_) {
    btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
    return;
  }
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  btDbvtVolume aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
  bool docollide = false;
  if (proxy->stage == STAGECOUNT) {
    // From the fixed tree back to the dynamic one.
    m_sets[1].remove(proxy->leaf);
    proxy->leaf = m_sets[0].insert(aabb, proxy);
    docollide = true;
  } else {
    ++m_updates_call;
    if (Overlap(proxy->leaf->volume, aabb)) {
      // Moving: the tree volume grows only when the box leaves it.
      const btVector3 delta = aabbMin - proxy->m_aabbMin;
      btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
      if (delta[0] < 0) velocity[0] = -velocity[0];
      if (delta[1] < 0) velocity[1] = -velocity[1];
      if (delta[2] < 0) velocity[2] = -velocity[2];
      if (m_sets[0].update(proxy->leaf, aabb, velocity, gDbvtMargin)) {
        ++m_updates_done;
        docollide = true;
      }
    } else {
      // Teleported.
      m_sets[0].update(proxy->leaf, aabb);
      ++m_updates_done;
      docollide = true;
    }
  }
  ListRemove(proxy, m_stageRoots[proxy->stage]);
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
  proxy->stage = m_stageCurrent;
  ListAppend(proxy, m_stageRoots[m_stageCurrent]);
  if (!docollide) return;
  m_needcleanup = true;
  if (m_deferedcollide) return;
  ++searches_;
  Search(m_sets[1].m_root, proxy->leaf);
  Search(m_sets[0].m_root, proxy->leaf);
}

void StepBroadphase::Search(const btDbvtNode* root, const btDbvtNode* leaf) {
  if (!root) return;
  // A node pushes its children only after it was popped: the stack never holds more than the
  // tree's depth plus one (and a slot written past it), and no tree is deeper than its leaves.
  const size_t room = size_t(m_sets[0].m_leaves + m_sets[1].m_leaves) + 3;
  if (stack_.size() < room) stack_.resize(std::max(room, 2 * stack_.size()));
  const btDbvtNode** stack = stack_.data();
#if defined(__SSE2__)
  const __m128 mins = _mm_loadu_ps(leaf->volume.Mins().m_floats);
  const __m128 maxs = _mm_loadu_ps(leaf->volume.Maxs().m_floats);
  // All three axes at once: whether a node is hit is unpredictable, one branch instead of six.
  // Ordered comparisons, as the scalar test.
  auto hits = [&](const btDbvtNode* n) {
    const __m128 hit = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(n->volume.Mins().m_floats), maxs),
                                  _mm_cmpge_ps(_mm_loadu_ps(n->volume.Maxs().m_floats), mins));
    return (_mm_movemask_ps(hit) & 7) == 7;
  };
#else
  auto hits = [&](const btDbvtNode* n) { return Overlap(n->volume, leaf->volume); };
#endif
  // Bullet's order: the last child pushed is visited first, with its whole subtree. Children are
  // tested when their parent is expanded, both at once, and pushed without a branch: only nodes
  // known to be hit are on the stack.
  auto pushIfHit = [&](const btDbvtNode* n, int& depth) {
    stack[depth] = n;
    depth += (n != leaf && hits(n)) ? 1 : 0;
  };
  int depth = 0;
  pushIfHit(root, depth);
  while (depth) {
    const btDbvtNode* n = stack[--depth];
    if (n->isinternal()) {
      const btDbvtNode* first = n->childs[0];
      const btDbvtNode* second = n->childs[1];
      pushIfHit(first, depth);
      pushIfHit(second, depth);
    } else {
      Offer(static_cast<btDbvtProxy*>(n->data), static_cast<btDbvtProxy*>(leaf->data));
    }
  }
}

void StepBroadphase::Offer(btDbvtProxy* a, btDbvtProxy* b) {
  // Every offer counts, made or not: the clean-up checks at least as many pairs.
  ++m_newpairs;
  ++offers_;
  if (ignoreLayers_ && pair_filter::Judge(static_cast<const btCollisionObject*>(a->m_clientObject),
                                           static_cast<const btCollisionObject*>(b->m_clientObject),
                                           ignoreLayers_) == pair_filter::Verdict::Refused)
    return;
  // A pair that is there stays as it is, whatever the filter says now (it has no side effects).
  if (cache_.Has(a, b)) return;
  m_paircache->addOverlappingPair(a, b);
}

}  // namespace rt::physics_detail
