#pragma once
// The network half of a character: on the client that controls it (and on the host for bots) it
// sends the character's status 40 times a second; elsewhere it applies received status and pulls
// the character toward the received position. It also carries the character's other network
// actions: damage, impulses and the weapon requests, which offline act at once.
#include <cstdint>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"
#include "runtime/physics/physics.h"

class PlayerAggress;
class PlayerHealth;
class PlayerRootScript;
class TagPlayerAim;

class SyncablePlayer : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void Update() override;
  void LateUpdate() override;

  // ---- status ----
  void SendNewPlayerStatus();
  // A received status; `fight_type` 0 none, 1 shot, 2 punch.
  void SyncNewPlayerStstus(const rt::Vector3& position, float yValue, uint8_t move, const rt::Vector3& rotationAim,
                           bool fightstate, int fight_type, const rt::Vector3& bposition,
                           const rt::Vector3& bdirection);
  // The character belongs to the signed-in user.
  bool IsLocalControl() const;
  void ResetPosition();
  // The mean position of all body parts.
  rt::Vector3 GetRootPosition() const;
  // False also stops the character's motion bits.
  void SetActive(bool act);

  // ---- attacks and damage ----
  // Marks a punch for the next status message; the arguments are not sent.
  void SendPlayerAttack(const rt::Vector3& position, const rt::Vector3& direction);
  // Marks a shot for the next status message.
  void AddSendPlayerAttackShoot(const rt::Vector3& position, const rt::Vector3& direction);
  void SyncPlayerAttack();
  void SyncPlayerAttackShoot(const rt::Vector3& position, const rt::Vector3& direction);
  void SendPlayerTakeDamage(int attacker, int new_hp, int damage);
  // A received take-damage result for this character.
  void SyncPlayerTakeDamage(int attacker, int new_hp, int damage);

  // ---- boss transformation announced by another client ----
  void SyncChangeToBoss();
  void SyncChangeToBossNormal();

  // ---- impulses ----
  // Networked only; the caller applies the force itself.
  void SendPlayerAddForce(int index, const rt::Vector3& force, rt::ForceMode mode);
  void SyncPlayerAddForce(int index, const rt::Vector3& force, rt::ForceMode mode);

  // ---- weapons ----
  // At most one request per 0.6 s of game time.
  void SendRequestWeaponPickUp(int index, int weapopPickupId);
  void SendWeaponPickUp(int index, int object_id);
  // A pick-up the server granted (or a bot's, from the server): weapon `index` and the spawned
  // weapon `object_id` it takes.
  void SyncPlayerWeaponPickUp(int index, int object_id);
  void SendThrowWeapon(int object_id, int weapon_id, const rt::Vector3& position, const rt::Vector3& direction);
  void SyncThrowWeapon(int object_id, int weapon_index, const rt::Vector3& position, const rt::Vector3& direction);
  // A drop that leaves a usable weapon (the position travels only for that type).
  void SendDropWeapon(int type, int object_id, int weapon_id, const rt::Vector3& position);
  void SendDropWeapon(int type);
  void SyncDropWeapon(int object_id, int weapon_index, const rt::Vector3& position);
  void SyncDropWeapon();

  // The seat in the room.
  int id = 0;
  float mSendTimeInterval = 0.025f;
  bool mHasLocalControl = true;
  rt::Ref<PlayerAggress> aggress;
  rt::Ref<PlayerHealth> health;
  rt::Ref<PlayerRootScript> controller;
  rt::Ref<TagPlayerAim> tagPlayerAim;
  // The body parts under "Rigidbodies" in hierarchy order; the index is the impulse message's part.
  std::vector<rt::Ref<rt::Rigidbody>> mAllRigidbody;
  std::vector<rt::Ref<rt::Transform>> _trans;
  float mSendTime = 0;
  rt::Vector3 mPositionEnd;
  float mLerpTime = 0;
  bool hasSync = false;
  bool isBad = false;
  bool is_fatal_error = false;
  bool hasFireBullet = false;
  rt::Vector3 _FireBulletPosition, _FireBulletDir;
  bool has_punch = false;
  float last_send_weapon_pickup_ts = -1000;
  bool _willSend = false;
  bool act = true;

 private:
  bool SendsHere() const;
  void Pull();
};
