#include "runtime/physics/step_broadphase.h"

#include <algorithm>
#include <limits>

#include "runtime/physics/pair_cache.h"
#include "runtime/physics/pair_filter.h"
#include "runtime/physics/tree_update.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace rt::physics_detail {

namespace {

// The tree's overlap test (Bullet's scalar form: false with a NaN).
inline bool Overlap(const btDbvtVolume& a, const btDbvtVolume& b) {
  return a.Mins().x() <= b.Maxs().x() && a.Maxs().x() >= b.Mins().x() && a.Mins().y() <= b.Maxs().y() &&
         a.Maxs().y() >= b.Mins().y() && a.Mins().z() <= b.Maxs().z() && a.Maxs().z() >= b.Mins().z();
}

// v[i] = -v[i] where d[i] < 0 (x, y, z), without a branch: the signs of a body's motion are
// hard to foresee.
#if defined(__SSE2__)
// The four floats of a vector, each read on its own.
inline __m128 LoadByFloats(const btVector3& v) {
  const float* f = v.m_floats;
  return _mm_setr_ps(f[0], f[1], f[2], f[3]);
}

// Bullet's guess of a moving proxy's motion, ((max - min) / 2) * prediction from its last box,
// with its sign flipped per axis where the box's min moved down: in registers, stored whole (the
// tree's move reads it at once). The fourth float is zero, as btVector3's three-float
// constructor leaves it.
inline void MotionOf(__m128 newMin, const btVector3& lastMin, const btVector3& lastMax, btScalar prediction,
                     btVector3& out) {
  const __m128 lo = _mm_loadu_ps(lastMin.m_floats), hi = _mm_loadu_ps(lastMax.m_floats);
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const __m128 signs = _mm_castsi128_ps(_mm_set_epi32(0, int(0x80000000u), int(0x80000000u), int(0x80000000u)));
  const __m128 v = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(hi, lo), _mm_set1_ps(0.5f)), _mm_set1_ps(prediction));
  const __m128 flip = _mm_and_ps(_mm_cmplt_ps(_mm_sub_ps(newMin, lo), _mm_setzero_ps()), signs);
  _mm_storeu_ps(out.m_floats, _mm_and_ps(_mm_xor_ps(v, flip), xyz));
}
#else
inline void FlipWhereNegative(btVector3& v, const btVector3& d) {
  for (int i = 0; i < 3; ++i)
    if (d[i] < 0) v[i] = -v[i];
}
#endif

void ListAppend(btDbvtProxy* item, btDbvtProxy*& list) {
  item->links[0] = nullptr;
  item->links[1] = list;
  if (list) list->links[0] = item;
  list = item;
}

void ListRemove(btDbvtProxy* item, btDbvtProxy*& list) {
  if (item->links[0])
    item->links[0]->links[1] = item->links[1];
  else
    list = item->links[1];
  if (item->links[1]) item->links[1]->links[0] = item->links[0];
}

}  // namespace

StepBroadphase::StepBroadphase(PairCache* cache) : btDbvtBroadphase(cache), cache_(*cache) {
  // Deeper than any tree of a fight's few hundred proxies gets, and room for their volumes: the
  // lists grow only past that.
  stack_.resize(256);
  for (auto& axis : bounds_) axis.reserve(256);
  owners_.reserve(256);
  words_.reserve(256);
  hitWords_.reserve(8);
  bodies_.reserve(256);
  pairBits_.reserve(256 * 4);
  cache_.Watch(this);
}

StepBroadphase::~StepBroadphase() { cache_.Watch(nullptr); }

btBroadphaseProxy* StepBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                               void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                               btDispatcher* dispatcher) {
  flatValid_ = false;
  return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup, collisionFilterMask,
                                       dispatcher);
}

void StepBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  flatValid_ = false;
  btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void StepBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  // The pass moves the proxies of the coming stage to the fixed tree, with their tight boxes.
  if (m_stageRoots[(m_stageCurrent + 1) % STAGECOUNT]) flatValid_ = false;
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void StepBroadphase::resetPool(btDispatcher* dispatcher) {
  flatValid_ = false;
  btDbvtBroadphase::resetPool(dispatcher);
}

namespace {
bool HasNaN(const btDbvtVolume& v) {
  const btVector3 &a = v.Mins(), &b = v.Maxs();
  return a.x() != a.x() || a.y() != a.y() || a.z() != a.z() || b.x() != b.x() || b.y() != b.y() || b.z() != b.z();
}
btCollisionObject* ClientOf(const btBroadphaseProxy* p) { return static_cast<btCollisionObject*>(p->m_clientObject); }
}  // namespace

namespace scan_hits {

#if defined(__x86_64__) || defined(__i386__)
// Each word of hits is gathered in a register and stored once: or-ing every step's bits into
// memory made each step wait for the last one's store.
void Sse(const std::vector<float> (&bounds)[6], size_t n, const btDbvtVolume& v, uint64_t* words) {
  const __m128 lx = _mm_set1_ps(v.Mins()[0]), ly = _mm_set1_ps(v.Mins()[1]), lz = _mm_set1_ps(v.Mins()[2]);
  const __m128 hx = _mm_set1_ps(v.Maxs()[0]), hy = _mm_set1_ps(v.Maxs()[1]), hz = _mm_set1_ps(v.Maxs()[2]);
  const float *minX = bounds[0].data(), *minY = bounds[1].data(), *minZ = bounds[2].data();
  const float *maxX = bounds[3].data(), *maxY = bounds[4].data(), *maxZ = bounds[5].data();
  for (size_t w = 0; w * 64 < n; ++w) {
    const size_t end = std::min(n, w * 64 + 64);
    uint64_t word = 0;
    for (size_t i = w * 64; i < end; i += 4) {
      const __m128 x = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(minX + i), hx), _mm_cmpge_ps(_mm_loadu_ps(maxX + i), lx));
      const __m128 y = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(minY + i), hy), _mm_cmpge_ps(_mm_loadu_ps(maxY + i), ly));
      const __m128 z = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(minZ + i), hz), _mm_cmpge_ps(_mm_loadu_ps(maxZ + i), lz));
      word |= uint64_t(unsigned(_mm_movemask_ps(_mm_and_ps(x, _mm_and_ps(y, z))))) << (i % 64);
    }
    words[w] = word;
  }
}

bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

__attribute__((target("avx2"))) void Avx2(const std::vector<float> (&bounds)[6], size_t n, const btDbvtVolume& v,
                                          uint64_t* words) {
  const __m256 lx = _mm256_set1_ps(v.Mins()[0]), ly = _mm256_set1_ps(v.Mins()[1]), lz = _mm256_set1_ps(v.Mins()[2]);
  const __m256 hx = _mm256_set1_ps(v.Maxs()[0]), hy = _mm256_set1_ps(v.Maxs()[1]), hz = _mm256_set1_ps(v.Maxs()[2]);
  const float *minX = bounds[0].data(), *minY = bounds[1].data(), *minZ = bounds[2].data();
  const float *maxX = bounds[3].data(), *maxY = bounds[4].data(), *maxZ = bounds[5].data();
  for (size_t w = 0; w * 64 < n; ++w) {
    const size_t end = std::min(n, w * 64 + 64);
    uint64_t word = 0;
    for (size_t i = w * 64; i < end; i += 8) {
      const __m256 x = _mm256_and_ps(_mm256_cmp_ps(_mm256_loadu_ps(minX + i), hx, _CMP_LE_OQ),
                                     _mm256_cmp_ps(_mm256_loadu_ps(maxX + i), lx, _CMP_GE_OQ));
      const __m256 y = _mm256_and_ps(_mm256_cmp_ps(_mm256_loadu_ps(minY + i), hy, _CMP_LE_OQ),
                                     _mm256_cmp_ps(_mm256_loadu_ps(maxY + i), ly, _CMP_GE_OQ));
      const __m256 z = _mm256_and_ps(_mm256_cmp_ps(_mm256_loadu_ps(minZ + i), hz, _CMP_LE_OQ),
                                     _mm256_cmp_ps(_mm256_loadu_ps(maxZ + i), lz, _CMP_GE_OQ));
      word |= uint64_t(unsigned(_mm256_movemask_ps(_mm256_and_ps(x, _mm256_and_ps(y, z))))) << (i % 64);
    }
    words[w] = word;
  }
}
#else
void Scalar(const std::vector<float> (&bounds)[6], size_t n, const btDbvtVolume& v, uint64_t* words) {
  for (size_t w = 0; w * 64 < n; ++w) words[w] = 0;
  for (size_t i = 0; i < n; ++i) {
    bool hit = true;
    for (int a = 0; a < 3; ++a) hit = hit && bounds[a][i] <= v.Maxs()[a] && bounds[3 + a][i] >= v.Mins()[a];
    words[i / 64] |= uint64_t(hit) << (i % 64);
  }
}
#endif

}  // namespace scan_hits

namespace {

using HitsFn = void (*)(const std::vector<float> (&)[6], size_t, const btDbvtVolume&, uint64_t*);

HitsFn PickHits() {
#if defined(__x86_64__) || defined(__i386__)
  static const HitsFn fn = scan_hits::HasAvx2() ? &scan_hits::Avx2 : &scan_hits::Sse;
  return fn;
#else
  return &scan_hits::Scalar;
#endif
}

}  // namespace

void StepBroadphase::Rebuild() {
  for (auto& axis : bounds_) axis.clear();
  owners_.clear();
  flatNaN_ = false;
  // Every proxy is on one stage list: the dynamic tree's stages and the fixed tree's.
  for (btDbvtProxy* root : m_stageRoots)
    for (btDbvtProxy* q = root; q; q = q->links[1]) {
      ClientOf(q)->setUserIndex(int(owners_.size()));
      owners_.push_back(q);
      for (auto& axis : bounds_) axis.push_back(0);
    }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  while (owners_.size() % 8) {
    owners_.push_back(nullptr);
    for (auto& axis : bounds_) axis.push_back(nan);
  }
  hitWords_.resize(owners_.size() / 64 + 1);
  flatValid_ = true;
  for (btDbvtProxy* q : owners_)
    if (q) Follow(q);
  if (ignoreLayers_) CopyWords();
  rowWords_ = 0;
  if (owners_.size() > kMaxPairBitSlots) return;
  const size_t rowWords = (owners_.size() + 63) / 64;
  pairBits_.assign(owners_.size() * rowWords, 0);
  rowWords_ = rowWords;
  const btBroadphasePairArray& pairs = cache_.getOverlappingPairArray();
  for (int i = 0; i < pairs.size() && rowWords_; ++i) MarkPair(pairs[i].m_pProxy0, pairs[i].m_pProxy1, true);
}

long StepBroadphase::SlotOf(const btBroadphaseProxy* proxy) const {
  const int slot = ClientOf(proxy)->getUserIndex();
  if (slot < 0 || size_t(slot) >= owners_.size() || owners_[size_t(slot)] != proxy) return -1;
  return slot;
}

void StepBroadphase::MarkPair(const btBroadphaseProxy* a, const btBroadphaseProxy* b, bool paired) {
  if (!flatValid_ || !rowWords_) return;
  const long sa = SlotOf(a), sb = SlotOf(b);
  if (sa < 0 || sb < 0) {
    // Not a proxy of the copy: the bits cannot say, the cache is asked until the next rebuild.
    rowWords_ = 0;
    return;
  }
  auto mark = [&](size_t row, size_t slot) {
    uint64_t& word = pairBits_[row * rowWords_ + slot / 64];
    const uint64_t bit = uint64_t(1) << (slot % 64);
    word = paired ? word | bit : word & ~bit;
  };
  mark(size_t(sa), size_t(sb));
  mark(size_t(sb), size_t(sa));
}

void StepBroadphase::LendFilterWords(const uint32_t* ignoreLayers) {
  ignoreLayers_ = ignoreLayers;
  if (flatValid_) CopyWords();
}

void StepBroadphase::CopyWords() {
  words_.resize(owners_.size());
  bodies_.resize(owners_.size());
  for (size_t i = 0; i < owners_.size(); ++i) {
    const btDbvtProxy* q = owners_[i];
    words_[i] = q ? uint32_t(ClientOf(q)->getUserIndex2()) : pair_filter::kAsk;
    bodies_[i] = q ? ClientOf(q)->getUserIndex3() : 0;
  }
}

void StepBroadphase::Follow(const btDbvtProxy* proxy) {
  if (!flatValid_) return;
  const int slot = ClientOf(proxy)->getUserIndex();
  if (slot < 0 || size_t(slot) >= owners_.size() || owners_[size_t(slot)] != proxy) {
    flatValid_ = false;
    return;
  }
  const btDbvtVolume& v = proxy->leaf->volume;
  const size_t i = size_t(slot);
  for (int a = 0; a < 3; ++a) {
    bounds_[a][i] = v.Mins()[a];
    bounds_[3 + a][i] = v.Maxs()[a];
  }
  flatNaN_ |= HasNaN(v);
}

void StepBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                             btDispatcher* dispatcher) {
  if (!ownWalk_) {
    btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
    return;
  }
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
#if defined(__SSE2__)
  // The caller has just written the box, maybe float by float: read back the same way, a whole
  // corner would wait for those stores to retire.
  const __m128 boxMin = LoadByFloats(aabbMin), boxMax = LoadByFloats(aabbMax);
  btDbvtVolume aabb;
  _mm_storeu_ps(aabb.tMins().m_floats, boxMin);
  _mm_storeu_ps(aabb.tMaxs().m_floats, boxMax);
#else
  btDbvtVolume aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
#endif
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
#if defined(__SSE2__)
      btVector3 velocity;
      MotionOf(boxMin, proxy->m_aabbMin, proxy->m_aabbMax, m_prediction, velocity);
#else
      const btVector3 delta = aabbMin - proxy->m_aabbMin;
      btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
      FlipWhereNegative(velocity, delta);
#endif
      if (MoveLeaf(m_sets[0], proxy->leaf, aabb, velocity, gDbvtMargin)) {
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
#if defined(__SSE2__)
  _mm_storeu_ps(proxy->m_aabbMin.m_floats, boxMin);
  _mm_storeu_ps(proxy->m_aabbMax.m_floats, boxMax);
#else
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
#endif
  proxy->stage = m_stageCurrent;
  ListAppend(proxy, m_stageRoots[m_stageCurrent]);
  if (!docollide) return;
  Follow(proxy);
  m_needcleanup = true;
  if (m_deferedcollide) return;
  ++searches_;
  if (Scan(proxy)) return;
  ++walks_;
  Search(m_sets[1].m_root, proxy->leaf);
  Search(m_sets[0].m_root, proxy->leaf);
}

// Asked for most of a scan's hits (those that are not pairs yet are mostly refused): inlined.
[[gnu::always_inline]] inline bool StepBroadphase::Accepts(size_t slotA, size_t slotB) const {
  return !ignoreLayers_ || pair_filter::Judge(words_[slotA], bodies_[slotA], words_[slotB], bodies_[slotB],
                                              ignoreLayers_) != pair_filter::Verdict::Refused;
}

bool StepBroadphase::Scan(btDbvtProxy* proxy) {
  if (!flatValid_) Rebuild();
  if (flatNaN_) return false;
  const btDbvtVolume& volume = proxy->leaf->volume;
  btDbvtProxy* adds[kMaxUnordered];
  int found = 0, overlaps = 0;
  const size_t n = owners_.size();
  const size_t self = size_t(ClientOf(proxy)->getUserIndex());  // Follow checked it
  uint64_t* words = hitWords_.data();
  PickHits()(bounds_, n, volume, words);
  words[self / 64] &= ~(uint64_t(1) << (self % 64));
  // With the bits, the hits that are pairs already are counted and passed over.
  const uint64_t* paired = rowWords_ ? &pairBits_[self * rowWords_] : nullptr;
  for (size_t w = 0; w * 64 < n; ++w) {
    uint64_t bits = words[w];
    overlaps += __builtin_popcountll(bits);
    if (paired) bits &= ~paired[w];
    for (; bits; bits &= bits - 1) {
      const size_t i = w * 64 + size_t(__builtin_ctzll(bits));
      btDbvtProxy* other = owners_[i];
      if (!Accepts(i, self) || (!paired && cache_.Has(other, proxy))) continue;
      if (found == kMaxUnordered) return false;  // the walk's order decides
      adds[found++] = other;
    }
  }
  // The walk would offer each overlap once; all but these change nothing.
  m_newpairs += overlaps;
  offers_ += overlaps;
  for (int i = 0; i < found; ++i) m_paircache->addOverlappingPair(adds[i], proxy);
  return true;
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

bool StepBroadphase::MayAdd(btDbvtProxy* a, btDbvtProxy* b) const {
  if (ignoreLayers_ && pair_filter::Judge(ClientOf(a), ClientOf(b), ignoreLayers_) == pair_filter::Verdict::Refused)
    return false;
  // A pair that is there stays as it is, whatever the filter says now (it has no side effects).
  return !cache_.Has(a, b);
}

void StepBroadphase::Offer(btDbvtProxy* a, btDbvtProxy* b) {
  // Every offer counts, made or not: the clean-up checks at least as many pairs.
  ++m_newpairs;
  ++offers_;
  if (MayAdd(a, b)) m_paircache->addOverlappingPair(a, b);
}

}  // namespace rt::physics_detail
