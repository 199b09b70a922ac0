#pragma once
// One shared buffer of ray-cast results for the non-allocating casts of level objects and
// projectiles, with a count of its users. Game thread only.
#include <memory>
#include <vector>

#include "runtime/physics/physics.h"

class PhysicsCommon {
 public:
  enum class CollisionObjectType : int { Player = 0, Wall = 1, Explosive = 2, DestructiblePiece = 3 };

  static inline std::shared_ptr<std::vector<rt::RaycastHit>> reuseRaycastHits;
  static inline int reuseRaycastHitsReferenceCount = 0;

  // Takes a use; makes a 60-entry buffer when there is none.
  static const std::shared_ptr<std::vector<rt::RaycastHit>>& GetReuseRaycastHits();
  // length <= 0 releases a use (dropping the buffer at 0); length > 0 replaces the buffer.
  static void SetReuseRaycastHits(int length);
};
