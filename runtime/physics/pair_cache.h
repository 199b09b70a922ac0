#pragma once
// Internal to the physics layer: the broad phase's pair cache, Bullet's hashed one, with room
// taken ahead: Bullet grows its pair array and hash tables when a pair count reaches a new high,
// which in a fight is whenever bodies pile up closer than before.
#include <btBulletCollisionCommon.h>

namespace rt::physics_detail {

class PairCache final : public btHashedOverlappingPairCache {
 public:
  // Room for this many pairs (in powers of two, as the hash needs): the pairs keep their order,
  // only the hash chains are rebuilt for the larger table.
  void Reserve(int pairs);
};

}  // namespace rt::physics_detail
