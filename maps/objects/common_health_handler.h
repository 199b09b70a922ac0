#pragma once
// The hit points of a destructible level object. The host decides each new value; every client
// applies it, calls the object's death once and tells the scripts.
#include <cstdint>

#include "maps/objects/damage_taker.h"
#include "runtime/engine/component.h"

class PlayerRootScript;
class SyncableMapObject;

class CommonHealthHandler : public rt::ScriptBehaviour {
 public:
  // Identifies the object in the hit-point event.
  enum class Tag : int { None = 0, MapObjectBoss3 = 1 };

  int max_hp = 6000;
  int hp = 6000;
  // Death has been applied.
  bool isDie = false;
  Tag _Tag = Tag::None;
  // Bars shown by the scripts' health bar.
  int curBloodBars = 1;
  // The synced level object found at creation on the object, its parents or its children.
  rt::Ref<SyncableMapObject> sync;

  // Applies a value the host decided: the first one at or below 0 calls the object's death (before
  // hp changes), then hp is stored and the scripts get ("uib", "CommonHealthHandlerHpChange").
  void TakeDamageNet(int type, int64_t uuid, int new_hp);
  // The authoritative step: offline the new value is applied at once; networked only the host
  // decides it, and only for a hit with an attacker, and broadcasts it.
  void TakeDamage(PlayerRootScript* who, DamageTaker::DamageType type, int how);

  void Awake() override;
};
