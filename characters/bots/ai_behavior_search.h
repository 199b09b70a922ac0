#pragma once
// The shared decision of the standing and running behaviours (the search), and the running
// behaviours that go for a goal with path feelers: Chase (the opponent) and PickUpWeapon (the
// nearest spawned weapon).
#include "characters/bots/aai_behavior.h"

class AIBehaviorSearch : public AAIBehavior {
 public:
  using AAIBehavior::AAIBehavior;
  // The search: by the nearest opponent's distance and the weapon in hand, moves the bot on to
  // Shoot, Chase, Beat, Walk, PickUpWeapon or back to Idle.
  void OnUpdate() override;

  // The search areas of the configuration: half-widths along z (X) and half-heights (Y).
  virtual float GuardAreaX() const { return config.searchStateConfig.guardArea.x; }
  virtual float GuardAreaY() const { return config.searchStateConfig.guardArea.y; }
  virtual float GuardAreaSX() const { return config.searchStateConfig.guardAreaS.x; }
  virtual float GuardAreaSY() const { return config.searchStateConfig.guardAreaS.y; }
  virtual float WeaponAreaX() const { return config.searchStateConfig.weaponCheckArea.x; }
  virtual float WeaponAreaY() const { return config.searchStateConfig.weaponCheckArea.y; }

 protected:
  // The first thing a ray from 1 above the hip to `opponent`'s hip meets, or null; `any` tells
  // whether it met anything.
  rt::Transform* FirstHitOnLine(const PlayerRootScript* opponent, bool& any);
};

// Runs toward its target (or a fixed side) with three box feelers: a wall ahead (jump over it),
// ground ahead (walk), ground farther ahead (jump the gap); deadly things stop it. The feelers are
// re-cast once a second, and also whenever the bot has run kResenseTravel since the last pass, so
// that the ground feeler, 2 units ahead, sees a drop before the bot reaches it. A bot that has not
// got 2 units away both ways in 2 s goes for a walk.
class AIBehaviorRun : public AIBehaviorSearch {
 public:
  using AIBehaviorSearch::AIBehaviorSearch;
  void OnEnter() override;
  void OnUpdate() override;
  // Whether the direction is fixed (IsLeft) rather than taken from the target.
  virtual bool UseTargetDire() const { return false; }
  virtual bool IsLeft() const { return true; }

  rt::Vector3 lockPos;
  // Real time the stuck check was armed; 0 when not armed.
  float lockTime = 0;
  rt::Ref<rt::Transform> _target;
  // The hip at the last sensing.
  rt::Vector3 initpos;
  rt::Vector3 startPos, endPos;
  bool canWalk = false;
  bool canJump = false;
  bool forwardIsDanger = false;
  // Walking stopped because a feeler met something deadly (not merely no ground: a drop with
  // nothing seen below is coasted over as before).
  bool deadlyAhead = false;
  // The number of hits of the last cast, in the buffer.
  int hits = 0;
  RayConfig rayConfig;
  rt::Ref<rt::Transform> hitWall;
  // The last box cast.
  rt::Vector3 center, half, dic;
  // +1 left, -1 right.
  int direction = -1;
  // Real time of the last sensing.
  float m_lastCheckTime = 0;
  // Units along z after which the feelers are re-cast early.
  static constexpr float kResenseTravel = 0.5f;

 protected:
  // One sensing pass; false when there is nothing to run toward (the step ends).
  bool Sense();
  // The box feeler: its hits, also kept for the debug view.
  std::span<rt::RaycastHit> Feel(const rt::Vector3& c, const rt::Vector3& h, const rt::Vector3& d, float length);
  void Act();
  // True when it asked for a walk (the step ends).
  bool StuckCheck();
};

class AIBehaviorChase : public AIBehaviorRun {
 public:
  using AIBehaviorRun::AIBehaviorRun;
  EBehavior ID() const override { return EBehavior::Chase; }
  float Duration() const override { return config.chaseStateConfig.duration; }
  bool IsStatifySwitch() override;
};

class AIBehaviorPickUpWeapon : public AIBehaviorRun {
 public:
  using AIBehaviorRun::AIBehaviorRun;
  EBehavior ID() const override { return EBehavior::PickUpWeapon; }
  float Duration() const override { return config.pickUpWeaponConfig.duration; }
  // The nearest opponent, and the nearest spawned weapon to run to.
  TargetData& Target() override;
  bool IsStatifySwitch() override;
};
