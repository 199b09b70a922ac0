#pragma once
// The festival creature: a ball that rolls back and forth on a platform, turns at walls and
// edges, flinches when hit and dies when its hit points run out; the host reports each kill to
// the account servers as a claim. Every client rolls its own copy from the same start.
#include <cstdint>
#include <string>

#include "net/battle/syncable_map_object.h"
#include "runtime/engine/fwd.h"

class MapObjectTangyuan : public SyncableMapObject {
 public:
  static constexpr float kDieSeconds = 1.2f;
  static constexpr float kHurtSeconds = 0.48f;
  static constexpr float kFallLimit = -40;

  rt::Vector3 Dir;
  rt::Vector3 lastPos;
  bool hasDamaged = false;
  float timeForDie = 0;
  bool ToDie = false;
  bool hasHurt = false;
  float TimeHurt = 0;
  bool canMove = false;
  bool LeftMove = false;
  bool RightMove = false;
  rt::Ref<rt::Animator> animator;

  // The claim text of a kill: "target:<killer>,uuid:<own account>,".
  static std::string KillReport(int64_t killer, const std::string& own);

  void Die(int64_t KillerUUID) override;
  void TakeDamaged(int64_t uuid) override;
  void SetMoveAnimation();
  void DestoryObject();
  void OnAwake() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnCollisionEnter(const rt::Collision& c) override;

 private:
  void Turn();
};

// Moves a fixed step every physics step; reverses its z step when it stops making progress.
class TangYuanMoveRandom : public rt::ScriptBehaviour {
 public:
  rt::Vector3 Dir;
  rt::Vector3 lastPos;

  void FixedUpdate() override;
};

// An edge sensor beside the creature: ground inside its trigger means ground ahead on its side.
class CliffChecker : public rt::ScriptBehaviour {
 public:
  rt::Ref<MapObjectTangyuan> tangyuan;
  // "left" for the left-side checker, anything else for the right.
  std::string Forward;

  void Awake() override;
  void OnTriggerEnter(rt::Collider* other) override;
  void OnTriggerStay(rt::Collider* other) override;
  void OnTriggerExit(rt::Collider* other) override;

 private:
  void Set(bool ground);
};
