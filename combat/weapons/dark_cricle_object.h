#pragma once
// The black hole left by a black-hole bullet. While it lives it pulls every character, weapon and
// loose body toward its centre (its parent's position), swallows breakable pieces and level
// destructibles that come close and, on the host, kills characters that reach its core. Its
// strength is its own local x scale, so an animation of its scale drives growth and collapse.
// Weapons that appear while it lives register their bodies with it.
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class PlayerRootScript;

class DarkCricleObject : public rt::ScriptBehaviour {
 public:
  static constexpr float Factor = 20;
  // Damage per physics step to a character inside the core.
  static constexpr int kCoreDamage = 500;

  // The current black hole (the last one started), or null.
  static DarkCricleObject* ins() { return ins_.get(); }

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override {
    if (ins_.get() == this) ins_.reset();
  }

  // Lists a weapon's body once; null is ignored.
  void AddWeaponRigidbody(rt::Rigidbody* newWeapon);
  // The strength: the local x scale within [-Factor, Factor].
  float Strength() const;

  std::vector<rt::Ref<rt::Rigidbody>> worldAllAttachedFhysicsBodies;
  rt::Ref<PlayerRootScript> whoLaunchThis;
  // Weapon bodies registered after the black hole started.
  std::vector<rt::Ref<rt::Rigidbody>> _list;
  float forceMultiplierToPlayer = 0.5f;
  rt::Ref<rt::AudioSource> m_pAudioSource;
  rt::Ref<rt::AudioClip> m_pLoopAudioClip;
  float m_fVolume = 0;

 private:
  void PullCharacter(PlayerRootScript* p, const rt::Vector3& centre, float s, float dt, bool host);
  void PullBodies(const rt::Vector3& centre, float s, float dt);

  static inline rt::Ref<DarkCricleObject> ins_;
  friend struct DarkCricleObjectReset;
};
