#pragma once
// Explosions: a blast damages the characters' parts and level objects within its reach and pushes
// every body there. The plain blast reaches with an overlap sphere and hurts each part in reach;
// the extended one sweeps a sphere after a delay and hurts each character once; the delayed one
// goes off after its delay unless it is destroyed first.
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/physics/physics.h"

class PlayerRootScript;
class TagDamagerKeeper;

class BlastObject : public rt::ScriptBehaviour {
 public:
  static constexpr const char* kEffect = "Weapons/Effects_Bomb01";

  void Start() override { OnStarted(); }
  void FixedUpdate() override { Step(); }
  void OnDestroy() override { OnEnded(); }

  // ---- virtual steps, in slot order ----
  virtual void OnStarted();
  virtual void Step() {}
  // One explosion.
  virtual void Blast(bool playEffect);
  virtual void OnEnded() {}

  // The two explosion forces of a body that is not a character's part.
  void ApplyBlastForce(rt::Rigidbody* rigs);

  float forceNotToPlayer = 50;
  float hpReduce = 200;
  float rangeHalfRaius = 3;
  double force = 0;
  rt::Ref<PlayerRootScript> damager;
  float forceNotToPlayer2 = 10;
  rt::Ref<TagDamagerKeeper> th;
  rt::Ref<rt::AudioClip> clip;
  bool blastSelfAct = false;
  static inline rt::Ref<rt::Prefab> cache;

 protected:
  // The attacker from the keeper on the blast object.
  void TakeDamager();
  // A team keeper on the blast object shares the attacker's non-zero team.
  bool Friendly() const;
  // The damage holder on `go` (or a parent or a child) takes `how`, on the host unless friendly.
  void DamageHolder(rt::GameObject* go, int how);

 private:
  std::vector<rt::Collider*> inReach_;
  std::vector<int> shieldsHit_;
};

class BlastObjectExtra : public BlastObject {
 public:
  void OnStarted() override;
  void Step() override;
  void Blast(bool playEffect) override;
  void OnEnded() override;

  int32_t searchUnitLayerMask = 133363712;
  bool isIgnoreSelf = false;
  bool isIgnoreTeammate = false;
  bool isAutomaticDestroy = false;
  float delayExplosionTime = 1;
  float delayExplosionMarkTime = 0;
  std::shared_ptr<std::vector<rt::RaycastHit>> reuseRaycastHits;
  int32_t timingPhase = 0;
  std::unordered_set<int32_t> currentUnitHashSet;
  rt::Ref<rt::Transform> mTransform;
  // Among extended blasts after one start, only the first is heard.
  static inline bool hasPlayedSoundEffect = false;

 private:
  void HitCharacterPart(const rt::RaycastHit& hit, const rt::Vector3& at);
  void HitObject(const rt::RaycastHit& hit, rt::Transform* struck, const rt::Vector3& at);
  void PlaySound();
};

class DelayBlastObject : public BlastObject {
 public:
  void OnStarted() override;
  void Update() override;
  void OnEnded() override { waiting_ = false; }

  float delayTime = 0;

 private:
  bool waiting_ = false;
  float waited_ = 0;
};
