#pragma once
// Internal to the physics layer: Bullet's dynamic-tree broad phase with a cheaper search for the
// pairs of a box that outgrew its tree volume. The bound update is Bullet's, step for step; the
// search walks the same trees in the same order (a node's second child before its first) with one
// branch per node, and offers each overlap as Bullet does, so pairs are added in exactly its order
// and the offers are counted as its clean-up expects.
//
// While the world updates its bounds it can lend a packed filter word per collision object (see
// pair_filter.h): offers it refuses, and pairs already in the cache, then cost a few loads instead
// of the filter callback. A pair already in the cache is not offered again (the cache would find
// it and change nothing); anything else goes through the cache's own filter and add.
#include <btBulletCollisionCommon.h>

#include <vector>

namespace rt::physics_detail {

class PairCache;

class StepBroadphase final : public btDbvtBroadphase {
 public:
  // The cache must outlive the broad phase.
  explicit StepBroadphase(PairCache* cache);

  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;

  // Off: Bullet's own update and walk (for comparisons).
  void SetOwnWalk(bool on) { ownWalk_ = on; }
  // Until taken back, offers are first judged by the collision objects' filter words, against
  // this layer matrix (bit j of entry i: layers i and j never pair). The caller keeps the words
  // current meanwhile.
  void LendFilterWords(const uint32_t* ignoreLayers) { ignoreLayers_ = ignoreLayers; }
  void TakeFilterWordsBack() { ignoreLayers_ = nullptr; }

  // Searches so far (boxes that outgrew their volume) and the offers they made.
  long searches() const { return searches_; }
  long offers() const { return offers_; }

 private:
  void Search(const btDbvtNode* root, const btDbvtNode* leaf);
  void Offer(btDbvtProxy* a, btDbvtProxy* b);

  PairCache& cache_;
  std::vector<const btDbvtNode*> stack_;
  const uint32_t* ignoreLayers_ = nullptr;
  bool ownWalk_ = true;
  long searches_ = 0;
  long offers_ = 0;
};

}  // namespace rt::physics_detail
