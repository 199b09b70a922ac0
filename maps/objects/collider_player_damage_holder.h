#pragma once
// A one-shot damaging piece: its first contact, whatever it touches, spends it (a character
// touched is hurt on the host), shows its hit effect and removes it. A piece that never touches
// anything goes after 15 s.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class ColliderPlayerDamageHolder : public rt::ScriptBehaviour {
 public:
  static constexpr float kLifetime = 15;

  void Start() override;
  void OnCollisionEnter(const rt::Collision& c) override;

  int damage = 10;
  rt::Ref<rt::Prefab> hit_effect;
  bool hasHit = false;
};
