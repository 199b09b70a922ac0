#pragma once
// Sits on every body part: the entry of damage to a character (completed with contact damage).
#include "runtime/engine/component.h"

class PlayerRootScript;
class PlayerInfo;

class RigidbodiesBodyUnit : public rt::MonoBehaviour {
 public:
  rt::Ref<PlayerRootScript> controller;
  bool thisIsWeapon = false;
  rt::Ref<PlayerInfo> info;
  float hp = 1;
};

// A striking body: its swing may land on others.
class PlayerStampingHit : public rt::MonoBehaviour {
 public:
  void Start() override;
  // The swing's force turned on: every target may be struck once again.
  void Stamping();

  float added = 1;
  bool noweaponflag = true;
  bool alwaysIsStamping = false;
  rt::Ref<class PlayerAggress> aggress;
};
