#pragma once
// The effect parts of the third boss: its head glow, damage and death effects, and its laser set.
#include <cstdint>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class PlayerRootScript;

// Plays the head's particle systems (the first two under it).
class Boss3Head : public rt::ScriptBehaviour {
 public:
  void Play();
};

class Boss3DamageParticle : public rt::ScriptBehaviour {
 public:
  // Plays unless it already plays.
  void Play();
};

class Boss3DieParticle : public rt::ScriptBehaviour {
 public:
  void Play();
};

// The boss's laser set: each laser child turns from rest while the set runs, casts its ray and
// sizes its beam; on the host a living character is damaged the first time a laser meets it.
class Boss3RayLines : public rt::ScriptBehaviour {
 public:
  static constexpr float kLength = 10000;
  // Degrees per second each laser turns while running (alternate lasers turn the other way).
  float rotateSpeed = 40;
  // Damage of a laser's first meeting with a character.
  int32_t damage = 2000;
  int32_t RayLineMaskForDistance = -1;
  // Characters already hit in this run.
  std::vector<rt::Ref<PlayerRootScript>> hitList;

  void Run();
  void Reset();
  void UpdateMS();
  void Awake() override;

 private:
  struct Laser {
    rt::Ref<rt::Transform> t;
    rt::Ref<rt::Transform> beam;
    float restZ = 0;
  };
  std::vector<Laser> lasers_;
  bool HitBefore(const PlayerRootScript* p) const;
};
