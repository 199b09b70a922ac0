#pragma once
// Internal to the physics layer: the world's pair rule packed per collision object, so that the
// broad phase can refuse most offers with a few loads and ANDs. A collision object's user index 2
// holds its word, its user index 3 the id of its body (0: none). The world writes them before it
// updates the bounds (World::RefreshPairWords) and lends them only for that update.
#include <btBulletCollisionCommon.h>

#include <cstdint>

namespace rt::physics_detail::pair_filter {

enum : uint32_t {
  kLayerMask = 31,
  kNoDetect = 1u << 5,  // its body detects no collisions
  kTrigger = 1u << 6,   // a trigger of its own
  kHasBody = 1u << 7,   // a body, or a collider of its own that follows one
  kDynamic = 1u << 8,   // a body that is not kinematic
  // The word cannot say (not one of the world's objects): ask the filter. Bullet's initial -1 has it.
  kAsk = 1u << 31,
};

enum class Verdict { Refused, Accepted, Ask };

// The world's rule (World::ShouldPair) on two objects' words and body ids, without the pairs of
// colliders told to ignore each other: Accepted means the rule passes unless such a list says
// otherwise.
inline Verdict Judge(uint32_t wa, int bodyA, uint32_t wb, int bodyB, const uint32_t* ignoreLayers) {
  const uint32_t any = wa | wb;
  if (any & kAsk) return Verdict::Ask;
  if (bodyA != 0 && bodyA == bodyB) return Verdict::Refused;
  if (any & kNoDetect) return Verdict::Refused;
  // Without a moving body nothing is reported, except a trigger touched by any body.
  if (!(any & kDynamic) && !((any & kTrigger) && (any & kHasBody))) return Verdict::Refused;
  if (ignoreLayers[wa & kLayerMask] & (1u << (wb & kLayerMask))) return Verdict::Refused;
  return Verdict::Accepted;
}

inline Verdict Judge(const btCollisionObject* a, const btCollisionObject* b, const uint32_t* ignoreLayers) {
  return Judge(uint32_t(a->getUserIndex2()), a->getUserIndex3(), uint32_t(b->getUserIndex2()), b->getUserIndex3(),
               ignoreLayers);
}

}  // namespace rt::physics_detail::pair_filter
