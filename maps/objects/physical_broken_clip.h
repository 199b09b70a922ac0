#pragma once
// One block of a breakable structure: a rigid body held kinematic until it breaks, found by the
// spawn id the map root gives it at load. (The breaking itself comes with the breakable
// structures.)
#include <cstdint>

#include "runtime/engine/component.h"

namespace rt {
class Rigidbody;
}
class PlayerRootScript;

class PhysicalBrokenClip : public rt::MonoBehaviour {
 public:
  static constexpr float LimitForce = 15;
  static constexpr float POWER_F = 300.1f;

  // Set: the block ignores every break.
  bool hasDestroy = false;
  rt::Ref<PlayerRootScript> who;
  // The block's own rigid body, found at creation.
  rt::Ref<rt::Rigidbody> attachedRig;
  bool isSended = false;
  // Spawn id.
  int id = 0;

  int SpawnId() const { return id; }
  // Stores only ids above 0.
  void SpawnId(int value) {
    if (value > 0) id = value;
  }
  void Init(int spawnId) { id = spawnId; }

  void Awake() override;
};
