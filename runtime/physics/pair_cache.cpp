#include "runtime/physics/pair_cache.h"

#include "runtime/physics/room.h"

namespace rt::physics_detail {

void PairCache::Reserve(int pairs) {
  btBroadphasePairArray& array = getOverlappingPairArray();
  if (array.capacity() >= pairs) return;
  GrowTo(array, pairs);
  const int capacity = array.capacity();
  m_hashTable.resize(capacity);
  m_next.resize(capacity);
  for (int i = 0; i < capacity; ++i) m_hashTable[i] = m_next[i] = BT_NULL_PAIR;
  // As Bullet rebuilds the chains when it grows the table: pairs in order, each at its chain's head.
  for (int i = 0; i < array.size(); ++i) {
    const btBroadphasePair& pair = array[i];
    const int hash =
        int(PairHash(unsigned(pair.m_pProxy0->getUid()), unsigned(pair.m_pProxy1->getUid())) & unsigned(capacity - 1));
    m_next[i] = m_hashTable[hash];
    m_hashTable[hash] = i;
  }
}

}  // namespace rt::physics_detail
