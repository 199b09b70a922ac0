#pragma once
// Colliders that exist only for a while: ColliderForPlayerSpawn goes once the level's colliders
// have been solid for its time (they stay triggers until play starts); ColliderForAntiThrought
// blocks passage for 3 s.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class ColliderForPlayerSpawn : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void Update() override;

  rt::Ref<rt::BoxCollider> collider;
  float time = 0;
  float timeToDestroy = 0;
};

class ColliderForAntiThrought : public rt::ScriptBehaviour {
 public:
  static constexpr float kLifetime = 3;

  void Start() override;

  bool HasLaunch = false;
};
