#pragma once
// The effect and attack parts of the third boss: its head glow, damage and death effects, its
// laser lines, and the blasts of its blast attack.
#include <cstdint>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class PlayerRootScript;

// The head's two particle systems (the first two under it unless set).
class Boss3Head : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::ParticleSystem> part1, part2;

  void Play();
  void Hide();
  void Awake() override;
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

// One laser line: it turns about its local x while the set runs, casts its ray along its local
// down, sizes its beam to what the ray meets and puts its end particle there; on the host a
// living character the ray meets takes the line's damage once until the next reset.
class Boss3RayLineTag : public rt::ScriptBehaviour {
 public:
  static constexpr float kRayLength = 10000;
  static constexpr float kMissLength = 1000;

  rt::Vector3 rotation;         // only x changes
  bool DirectionIsLeft = true;  // x decreases
  float Speed = 10;             // degrees per second of scaled time
  int32_t damage = 150;
  std::vector<rt::Ref<PlayerRootScript>> hasHit;
  int32_t RayLineMaskForDistance = 1;
  rt::Ref<rt::GameObject> child;  // the beam, stretched along its local y
  rt::Ref<rt::GameObject> part;   // the end particle
  rt::Ref<rt::GameObject> rayLineTag;

  // Finds the beam and the end particle below the line (inactive ones included).
  void Collect();
  void Reset();
  void UpdateWithRayLine();
  void Awake() override;
};

// The boss's laser set: its lines, collected at creation.
class Boss3RayLines : public rt::ScriptBehaviour {
 public:
  std::vector<rt::Ref<Boss3RayLineTag>> tags;

  void Run();
  // Every line one step, in order.
  void UpdateMS();
  // Every line reset, then the set hidden; nothing before the lines were collected.
  void Reset();
  void Awake() override;

 private:
  bool collected_ = false;
};

// A blast of the boss's blast attack: at its creation, on the networked host, every living
// character whose hip is within 1 unit takes 50.
class Boss3BoomBlastObject : public rt::ScriptBehaviour {
 public:
  static constexpr float kReach = 1;
  static constexpr int32_t kDamage = 50;

  void Awake() override;
};
