#pragma once
// Bombs: synced level objects with hit points. Once the points are gone a fuse burns; the host
// commands the fuse animation and then the explosion through the blast on the same object, and
// every client plays both. The extended bomb also lights its fuse by itself after a delay; the
// touch bomb explodes at its first contact, on each client for itself.
#include <cstdint>

#include "net/battle/syncable_map_object.h"
#include "runtime/engine/fwd.h"
#include "runtime/physics/physics.h"

class PlayerRootScript;

class BombTicker : public SyncableMapObject {
 public:
  static constexpr int32_t kExplode = 1;
  static constexpr int32_t kFuse = 2;

  void OnAwake() override;
  void OnStart() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
  void FixedUpdate() override { Tick(); }

  // The damage entry: bullets and blasts call it; the bomb keeps the attacker and loses points.
  virtual void Calculate(int damage, PlayerRootScript* damager, const rt::RaycastHit& targetRaycastHit,
                         const rt::Vector3& forwardVector3);
  // The physics-step tick: the fuse and the explosion, issued once by the host.
  virtual void Tick();

  // The effect instance, shown at the bomb.
  void PlayEffect();
  // The bomb reacts `seconds` after now.
  void SetCanStart(float seconds);

  int32_t CuttentHP = 0;
  bool canStart = false;
  float startTime = 3;
  bool hasSend = false;
  bool hasSendBucket = false;
  float waitForExpolsionTime = 5;
  float currentWaitTime = 0;
  rt::Ref<rt::Prefab> effectGameObject;
  rt::Ref<rt::GameObject> eff;
  rt::Ref<rt::Animator> BucketAnimator;
  rt::Ref<PlayerRootScript> damager;

 protected:
  // The fuse burns while this holds.
  virtual bool Fusing() const { return CuttentHP <= 0; }

 private:
  float canStartAt_ = -1;
};

class BombTickerExtra : public BombTicker {
 public:
  void OnStart() override;

  float delayTime = 5;
  float delayMarkTime = 0;

 protected:
  bool Fusing() const override;
};

class TouchBombTicker : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void OnCollisionEnter(const rt::Collision& c) override;

  rt::Ref<rt::Prefab> effectGameObject;
  rt::Ref<rt::GameObject> eff;

 private:
  bool blasted_ = false;
};
