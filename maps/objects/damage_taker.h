#pragma once
// The damageable collider of a level object: bullets, blasts and stamping characters hand their
// hit to it, and it passes the hit to the object's health.
#include "runtime/engine/component.h"

class CommonHealthHandler;
class PlayerRootScript;

class DamageTaker : public rt::ScriptBehaviour {
 public:
  enum class DamageType : int { Normal = 1, Player = 2 };
  // One hit, built by the caller (Normal when it has no attacker).
  struct DamageData {
    DamageType type = DamageType::Player;
    int how = 0;
    rt::Ref<PlayerRootScript> who;
  };

  // The health handler on this object, else its parents, else its children.
  rt::Ref<CommonHealthHandler> health;

  void Awake() override;
  // False (and nothing happens) without a health handler; true when the handler took the hit.
  bool TakeDamage(const DamageData& data);
};
