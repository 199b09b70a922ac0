/*
 * Steers a wandering bot by casting rays from the hip: ahead for walls, down for ground, and up
 * once it has backed away from a wall. The checks run in a fixed order and most failures end the
 * update with a request for Idle, so the move along the facing comes last. hitWall, isRoadBack and
 * the lock fields carry the wall handling from one update to the next.
 */
#include "characters/bots/ai_behavior_walk.h"

#include <cmath>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "runtime/engine/transform.h"

void AIBehaviorWalk::OnEnter() {
  enterTime = Now();
  enterPos = HipPosition();
  jump = false;
  lockPos = rt::Vector3::zero;
  lockTime = 0;
  hitWall.reset();
  isRoadBack = false;
}

// Chase ranks above Walk, so the forced request needs no consent.
void AIBehaviorWalk::SwitchState() { AISystem->SwitchState(EBehavior::Chase, true); }

std::span<rt::RaycastHit> AIBehaviorWalk::Cast(const rt::Vector3& from, const rt::Vector3& dir, float length) {
  startPos = from;
  endPos = from + dir * length;
  auto found = RayAll(scratch_, from, dir, length, RayCastLayer);
  hits = int(found.size());
  return found;
}

void AIBehaviorWalk::BackOff(int s) {
  if (s == 1)
    MoveRight();
  else
    MoveLeft();
  const float now = Now();
  if (lockTime == 0) {
    lockTime = now;
    lockPos = HipPosition();
  } else if (now - lockTime > 2) {
    AISystem->SwitchState(EBehavior::Idle, false);
  }
}

void AIBehaviorWalk::OnUpdate() {
  PlayerRootScript* self = Self.get();
  if (!self || !self->hip) return;
  rt::Transform* hip = self->hip->transform();
  const rt::Vector3 p = hip->position();
  forward = hip->forward();
  const int s = forward.z > 0 ? 1 : -1;
  const rt::Vector3 f(0, 0, float(s));
  if (PlayerRootScript* opponent = FindAttack()) {
    const rt::Vector3 d = ToHip(opponent);
    if (std::fabs(d.z) < 2 && std::fabs(d.y) <= 2) {
      AISystem->SwitchState(EBehavior::Idle, false);
      return;
    }
  }
  if (!IsSafeForward(0)) {
    AISystem->SwitchState(EBehavior::Idle, false);
    return;
  }
  auto ahead = Cast(p, f, 3);
  if (!ahead.empty() && IsValid(HitObject(ahead.front()))) {
    rt::Transform* wall = HitObject(ahead.front());
    // The first wall is remembered; another at least 1 unit away in z, say at 5.5 after 4, means
    // Idle, while a nearer one marks the way back.
    if (!hitWall) {
      hitWall = wall;
    } else if (IsUnreachable(wall) || std::fabs(wall->position().z - hitWall->position().z) >= 1) {
      AISystem->SwitchState(EBehavior::Idle, false);
      return;
    } else {
      isRoadBack = true;
    }
    BackOff(s);
    return;
  }
  // Restarts the stuck timer, so the 2 s count only unbroken backing off.
  lockTime = 0;
  lockPos = rt::Vector3::zero;
  if (isRoadBack) {
    auto up = Cast(p - f * 1.5f, rt::Vector3::up, 4);
    if (up.empty() || !IsValid(HitObject(up.front()))) {
      if (s == 1)
        MoveRight();
      else
        MoveLeft();
      Jump();
      AISystem->SwitchState(EBehavior::Chase, false);
      return;
    }
  }
  auto near = Cast(p + f * 3, rt::Vector3::down, 20);
  if (near.empty() || IsUnreachable(HitObject(near.front()))) {
    // No usable ground 3 units ahead: ground 7 ahead makes it a gap to jump.
    auto far = Cast(p + f * 7, rt::Vector3::down, 20);
    if (far.empty() || IsUnreachable(HitObject(far.front()))) {
      AISystem->SwitchState(EBehavior::Idle, false);
      return;
    }
    Jump();
    // Keeps the time of the first jump, so later jumps do not postpone the chase.
    if (!jump) {
      jump = true;
      jumpTime = Now();
    }
  }
  if (s == 1)
    MoveLeft();
  else
    MoveRight();
  const float now = Now();
  if (now - enterTime > timeOut) SwitchState();
  if (jump && now - jumpTime > 2) SwitchState();
  if (std::fabs(HipPosition().y - enterPos.y) >= heightDiff) SwitchState();
}
