#pragma once
// Sits on every body part and on the body of every weapon: the entry of damage to a character
// (completed with contact damage), and the part that asks for a weapon it touches.
#include <vector>

#include "runtime/engine/component.h"

namespace rt {
class Collision;
}
class PlayerAggress;
class PlayerHealth;
class PlayerInfo;
class PlayerRootScript;
class SyncablePlayer;

class RigidbodiesBodyUnit : public rt::MonoBehaviour {
 public:
  void Awake() override;
  void Start() override;
  void OnCollisionEnter(const rt::Collision& c) override;

  rt::Ref<PlayerRootScript> controller;
  bool thisIsWeapon = false;
  rt::Ref<PlayerInfo> info;
  // When this part last asked for a weapon, game seconds.
  float sinceSendPickUpWeapon = -1000;
  float hp = 1;
  rt::Ref<PlayerAggress> aggress;
  rt::Ref<PlayerHealth> health;
  rt::Ref<SyncablePlayer> sync;

 private:
  // A weapon the owner may ask for at this touch.
  void TryPickUp(const rt::Collision& c);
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
  rt::Ref<PlayerAggress> aggress;
};
