#pragma once
// The base of every bot behaviour: the bot's view of the world (whom to attack, where weapons lie,
// which ground is safe) and its three movement commands. Distances are between hips; +1 along z
// is left, -1 right; durations use real time. Every cast reports each hit along it, triggers
// included (the deadly laser line is one).
#include <array>
#include <span>
#include <string>

#include "characters/bots/ai_system.h"
#include "foundation/config/config_tables.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"
#include "runtime/math/vector.h"
#include "runtime/physics/physics.h"

class AAIBehavior {
 public:
  AAIBehavior(PlayerRootScript* self, ::AISystem* system);
  virtual ~AAIBehavior() = default;

  virtual EBehavior ID() const = 0;
  // Seconds the behaviour wants to last.
  virtual float Duration() const { return 0; }
  // The opponent to attack, or the race finish in parkour mode. The same record each time.
  virtual TargetData& Target();
  virtual AAIBehavior* Initialize(const ConfigAIMainfest& config);
  virtual void SwitchLeafState(int stateID, bool force) {
    (void)stateID;
    (void)force;
  }
  virtual void OnEnter();
  virtual void OnExit() {}
  virtual void OnUpdate() {}
  virtual void SelfWeaponChange() {}
  // Whether the behaviour may be left now.
  virtual bool IsStatifySwitch() { return true; }
  virtual void OnInspectorGUI() {}

  // The nearest opponent: alive, not the bot, not a team-mate; on the lowest level (height gaps
  // within a unit of the smallest one), the horizontally nearest, a tie keeping the one listed
  // first. The choice does not depend on the list's order otherwise. Null outside a battle.
  PlayerRootScript* FindAttack() const;
  // The newest spawned weapon within `area.z` horizontally or `area.y` vertically of the hip.
  rt::Transform* SearchWeapon(const rt::Vector3& area) const;
  // The spawned weapon nearest to the hip.
  rt::Transform* SearchNearestWeapon() const;
  // A push toward +z (left) or -z (right), as a held stick gives, with the movement bit. A bot
  // already running at kCruiseSpeed that way is not pushed further: the stick's push takes a body
  // to about 40 units/s, from which it slides some 18 units, far beyond what the feelers see.
  void MoveLeft();
  void MoveRight();
  // A bot that stops pushing still slides on, about its speed / drag (2 units from cruise speed),
  // farther than the feelers leave it before a deadly drop: while it moves toward `side` faster
  // than kBrakeSpeed it pushes the other way, as a player pulls the stick back.
  void BrakeToward(int side);
  void Jump();
  // Units per second.
  static constexpr float kCruiseSpeed = 4;
  static constexpr float kBrakeSpeed = 0.5f;
  // False for none or an object named like "s" + digits.
  static bool IsValid(const rt::Transform* obj);
  // Named like "s" + digits, tagged "Death" or a deadly laser line; false for none.
  static bool IsUnreachable(const rt::Transform* obj);
  static bool IsCanReachable(const rt::Transform* obj) { return !IsUnreachable(obj); }
  // Whether walking `nDirection` (+1, -1, or 0 for the way the hip faces) is safe: no deadly thing
  // close ahead at three heights, and ground under 3 and 7 units ahead.
  bool IsSafeForward(int nDirection);
  // "/root/.../obj".
  static std::string GetPath(const rt::Transform* obj);
  void DrawRay(const rt::Vector3& start, const rt::Vector3& dir, const rt::Color& color) const {
    (void)start, (void)dir, (void)color;
  }
  void DrawBox(const rt::Vector3& center, const rt::Vector3& halfExtents, const rt::Color& color) const {
    (void)center, (void)halfExtents, (void)color;
  }

  ::AISystem* AISystem;
  rt::Ref<PlayerRootScript> Self;
  std::string deathTag = "Death";
  std::string pattern = "^s\\d+";
  TargetData cachedTarget;
  // Real time of the last entry.
  float enterTime = 0;
  bool IsParkourMode = false;
  // The layers every cast looks at.
  int RayCastLayer = 0;
  ConfigAIMainfest config;

 protected:
  // Hit buffers of the casts; every hit the world reports fits.
  static constexpr int kMaxHits = 32;
  using Hits = std::array<rt::RaycastHit, kMaxHits>;
  // Every hit of a ray (nearest first).
  static std::span<rt::RaycastHit> RayAll(Hits& out, const rt::Vector3& origin, const rt::Vector3& dir, float length,
                                          int mask);
  static std::span<rt::RaycastHit> BoxAll(Hits& out, const rt::Vector3& center, const rt::Vector3& half,
                                          const rt::Vector3& dir, float length, int mask);
  // The hit's object: the body's transform, else the collider's.
  static rt::Transform* HitObject(const rt::RaycastHit& h);
  rt::Vector3 HipPosition() const;
  // The opponent's hip minus the bot's.
  rt::Vector3 ToHip(const PlayerRootScript* other) const;
  // The weapon in hand when it is a gun.
  bool HoldsGun() const;
  // Whether the hip already runs at cruising speed toward `side` (+1 left, -1 right).
  bool AtCruiseSpeed(int side) const;
  static float Now();

  Hits scratch_;
};
