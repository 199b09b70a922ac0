#pragma once
// Internal to the physics layer: the broad phase's pair cache, Bullet's hashed one, with room
// taken ahead: Bullet grows its pair array and hash tables when a pair count reaches a new high,
// which in a fight is whenever bodies pile up closer than before.
#include <btBulletCollisionCommon.h>

#include <utility>

namespace rt::physics_detail {

// Bullet's pair hash (Thomas Wang's integer hash of the two proxy ids), which the cache's
// lookups use with the mask of its capacity.
inline unsigned int PairHash(unsigned int id0, unsigned int id1) {
  unsigned int key = id0 | (id1 << 16);
  key += ~(key << 15);
  key ^= (key >> 10);
  key += (key << 3);
  key ^= (key >> 6);
  key += ~(key << 11);
  key ^= (key >> 16);
  return key;
}

class PairCache final : public btHashedOverlappingPairCache {
 public:
  // Told of every pair that is added (or was there already) and of every removal asked for,
  // after the add and before the removal.
  class Watcher {
   public:
    virtual void PairAdded(const btBroadphaseProxy* a, const btBroadphaseProxy* b) = 0;
    virtual void PairRemoved(const btBroadphaseProxy* a, const btBroadphaseProxy* b) = 0;

   protected:
    ~Watcher() = default;
  };
  // One watcher at a time; null: none.
  void Watch(Watcher* watcher) { watcher_ = watcher; }

  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (pair && watcher_) watcher_->PairAdded(a, b);
    return pair;
  }
  void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) override {
    if (watcher_) watcher_->PairRemoved(a, b);
    return btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
  }

  // Room for this many pairs (in powers of two, as the hash needs): the pairs keep their order,
  // only the hash chains are rebuilt for the larger table.
  void Reserve(int pairs);

  // Whether the pair is in the cache: Bullet's findPair without the call.
  bool Has(const btBroadphaseProxy* a, const btBroadphaseProxy* b) const {
    if (a->m_uniqueId > b->m_uniqueId) std::swap(a, b);
    const btBroadphasePairArray& array = getOverlappingPairArray();
    const unsigned id0 = unsigned(a->m_uniqueId), id1 = unsigned(b->m_uniqueId);
    const int hash = int(PairHash(id0, id1) & unsigned(array.capacity() - 1));
    if (hash >= m_hashTable.size()) return false;
    for (int i = m_hashTable[hash]; i != BT_NULL_PAIR; i = m_next[i])
      if (unsigned(array[i].m_pProxy0->m_uniqueId) == id0 && unsigned(array[i].m_pProxy1->m_uniqueId) == id1)
        return true;
    return false;
  }

 private:
  Watcher* watcher_ = nullptr;
};

}  // namespace rt::physics_detail
