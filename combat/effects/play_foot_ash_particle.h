#pragma once
// Dust at a living character's feet where a foot lands on ground: a contact with another root
// outside the characters' layers, whose normal is within 70 degrees of up.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class PlayerRootScript;

class PlayFootAshParticle : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void OnCollisionEnter(const rt::Collision& c) override;

  // The dust particle system (the character's dust marker's).
  rt::Ref<rt::ParticleSystem> ani;
  rt::Ref<PlayerRootScript> controller;
  rt::Vector3 up = rt::Vector3::up;
};
