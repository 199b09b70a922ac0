#pragma once
// Markers on a laser emitter's children: the beam, whose collider kills characters that touch it,
// and the spark; and a marker of level colliders with no behaviour.
#include "runtime/engine/component.h"

class MapRayLine : public rt::ScriptBehaviour {
 public:
  // The beam's own collider kills characters.
  bool isUseCollider = true;

  void Awake() override;
  void OnTriggerEnter(rt::Collider* other) override;
  void OnCollisionEnter(const rt::Collision& c) override;

 private:
  void Strike(rt::Collider* other);
};

class MapRayLineParticle : public rt::ScriptBehaviour {
 public:
  void Start() override;
};

class MapObjectCollision : public rt::ScriptBehaviour {};
