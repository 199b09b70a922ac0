#pragma once
// Shoot: aims at the opponent's torso with a random offset and fires single shots or bursts at
// random intervals; with the line blocked it chases, with the gun nearly empty it throws the gun
// away and goes to beat.
#include "characters/bots/ai_behavior_search.h"

class AIBehaviorShoot : public AIBehaviorSearch {
 public:
  using AIBehaviorSearch::AIBehaviorSearch;
  EBehavior ID() const override { return EBehavior::Shoot; }
  void OnEnter() override;
  void OnUpdate() override;
  // After 5 s, without a gun, or with 1 bullet or none left.
  bool IsStatifySwitch() override;

  // A random aim offset from the opponent's torso, within aimRange on y and z.
  rt::Vector3 CalculateAimPoint();
  // One shot attempt; true when a shot left the gun (or the gun was thrown away).
  bool Shoot();

  float elaspTime = 0;
  bool isMultiShoot = false;
  float shootInterval = 0;
  // Shots left in the burst.
  int oneGroupBulletsNum = 0;
  bool shooting = false;
  rt::Vector3 aimPoint;
  RangeF shootIntervalRange, bulletsRange, aimRange;
  // Real time of the last aiming.
  float histroyTime = 0;
};
