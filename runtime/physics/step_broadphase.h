#pragma once
// Internal to the physics layer: Bullet's dynamic-tree broad phase with a cheaper search for the
// pairs of a box that outgrew its tree volume. The bound update is Bullet's, step for step (a
// leaf's move in the tree is our copy of it, tree_update.h); the search walks the same trees in
// the same order (a node's second child before its first) with one branch per node, and offers
// each overlap as Bullet does, so pairs are added in exactly its order and the offers are counted
// as its clean-up expects.
//
// Most searches add nothing. So a flat copy of every proxy's tree volume is scanned first: a tree
// node's volume holds its children's, so the leaves the walk would reach are exactly those whose
// volume overlaps (NaN aside: then the walk runs). When at most one of them could make a new pair,
// the order does not matter and the walk is skipped; otherwise the walk runs as above. The copy
// follows every change of a leaf volume made through this class; a proxy's slot in it is kept in
// its collision object's user index.
//
// While the world updates its bounds it can lend a packed filter word per collision object (see
// pair_filter.h): offers it refuses, and pairs already in the cache, then cost a few loads instead
// of the filter callback. A pair already in the cache is not offered again (the cache would find
// it and change nothing); anything else goes through the cache's own filter and add.
//
// The scan knows the cache's pairs without asking it: beside the flat copy it keeps a bit per two
// slots, set while the cache holds their pair (it watches the cache's adds and removals and reads
// the whole cache when the slots are dealt anew). A proxy's row masks its hits, so the pairs it
// already has cost nothing.
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <vector>

#include "runtime/physics/pair_cache.h"

namespace rt::physics_detail {

// The flat scan's overlap tests: the slots whose volume overlaps `v`, as bits (slot i: bit i % 64
// of word i / 64), `n` a multiple of eight. Ordered comparisons, as the tree's scalar test: a NaN
// never hits. One form per instruction set.
namespace scan_hits {
#if defined(__x86_64__) || defined(__i386__)
void Sse(const std::vector<float> (&bounds)[6], size_t n, const btDbvtVolume& v, uint64_t* words);
void Avx2(const std::vector<float> (&bounds)[6], size_t n, const btDbvtVolume& v, uint64_t* words);
bool HasAvx2();
#else
void Scalar(const std::vector<float> (&bounds)[6], size_t n, const btDbvtVolume& v, uint64_t* words);
#endif
}  // namespace scan_hits

class StepBroadphase final : public btDbvtBroadphase, PairCache::Watcher {
 public:
  // The cache must outlive the broad phase.
  explicit StepBroadphase(PairCache* cache);
  ~StepBroadphase() override;

  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  void resetPool(btDispatcher* dispatcher) override;

  // Off: Bullet's own update and walk (for comparisons).
  void SetOwnWalk(bool on) { ownWalk_ = on; }
  // Until taken back, offers are first judged by the collision objects' filter words, against
  // this layer matrix (bit j of entry i: layers i and j never pair). The caller keeps the words
  // current meanwhile.
  void LendFilterWords(const uint32_t* ignoreLayers);
  void TakeFilterWordsBack() { ignoreLayers_ = nullptr; }

  // Searches so far (boxes that outgrew their volume), the offers they made, and the searches
  // that walked the trees.
  long searches() const { return searches_; }
  long offers() const { return offers_; }
  long walks() const { return walks_; }

 private:
  // New pairs one search may add without the walk (their order is the walk's).
  static constexpr int kMaxUnordered = 1;
  // Past this many slots the pair bits would take more memory than they save: the cache is asked.
  static constexpr size_t kMaxPairBitSlots = 512;

  void PairAdded(const btBroadphaseProxy* a, const btBroadphaseProxy* b) override { MarkPair(a, b, true); }
  void PairRemoved(const btBroadphaseProxy* a, const btBroadphaseProxy* b) override { MarkPair(a, b, false); }
  void MarkPair(const btBroadphaseProxy* a, const btBroadphaseProxy* b, bool paired);
  // The proxy's slot in the flat copy, or -1.
  long SlotOf(const btBroadphaseProxy* proxy) const;

  void Search(const btDbvtNode* root, const btDbvtNode* leaf);
  // Whether the proxy's search could be settled from the flat copy (and was).
  bool Scan(btDbvtProxy* proxy);
  void Offer(btDbvtProxy* a, btDbvtProxy* b);
  // Whether an offer of this pair could change the cache.
  bool MayAdd(btDbvtProxy* a, btDbvtProxy* b) const;
  // Whether the filter words let the two slots' proxies pair (or cannot say).
  bool Accepts(size_t slotA, size_t slotB) const;
  void CopyWords();
  void Rebuild();
  // The proxy's leaf volume changed.
  void Follow(const btDbvtProxy* proxy);

  PairCache& cache_;
  std::vector<const btDbvtNode*> stack_;
  // The flat copy: per slot a proxy's leaf volume, by axis (min x, y, z, max x, y, z), and the
  // proxy. Slots come in eights (the scan tests up to eight at once); spare ones hold NaN, which no
  // test hits.
  std::vector<float> bounds_[6];
  std::vector<btDbvtProxy*> owners_;
  std::vector<uint64_t> hitWords_;  // the scan's hits, a bit per slot
  // The cache's pairs: row s (rowWords_ words) has bit t for the pair of slots s and t. No rows
  // while rowWords_ is 0.
  std::vector<uint64_t> pairBits_;
  size_t rowWords_ = 0;
  // While words are lent: per slot the collision object's filter word and body id.
  std::vector<uint32_t> words_;
  std::vector<int> bodies_;
  bool flatValid_ = false;
  bool flatNaN_ = false;  // a volume with a NaN: the scan may not see what the walk sees
  const uint32_t* ignoreLayers_ = nullptr;
  bool ownWalk_ = true;
  long searches_ = 0;
  long offers_ = 0;
  long walks_ = 0;
};

}  // namespace rt::physics_detail
