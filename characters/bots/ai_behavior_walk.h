#pragma once
// Walk: wanders the way the hip faces, backs off walls, jumps gaps, stops before danger and
// drops, and after a while (or a jump, or a change of height) goes to chase.
#include "characters/bots/aai_behavior.h"

class AIBehaviorWalk : public AAIBehavior {
 public:
  using AAIBehavior::AAIBehavior;
  EBehavior ID() const override { return EBehavior::Walk; }
  void OnEnter() override;
  void OnUpdate() override;
  // A forced request for Chase.
  void SwitchState();

  // Seconds before it goes to chase.
  float timeOut = 10;
  // Height change that sends it to chase.
  float heightDiff = 3;
  rt::Vector3 enterPos;
  bool jump = false;
  float jumpTime = 0;
  rt::Vector3 lockPos;
  float lockTime = 0;
  rt::Ref<rt::Transform> hitWall;
  bool isRoadBack = false;
  int hits = 0;
  rt::Vector3 startPos, endPos;
  rt::Vector3 forward;

 private:
  // A move against the facing; Idle once it has backed off for 2 s.
  void BackOff(int s);
  // The hits of a ray, kept as the last cast.
  std::span<rt::RaycastHit> Cast(const rt::Vector3& from, const rt::Vector3& dir, float length);
};
