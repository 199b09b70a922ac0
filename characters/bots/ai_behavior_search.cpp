/*
 * Decides where a bot goes next and moves it there. The search picks the next state from the
 * distances to the opponent and to weapons; running adds movement in front of it. Sense feels the
 * level with box casts and leaves its findings in flags, Act turns those flags into pushes, jumps
 * or braking on the updates that follow, and StuckCheck ends a run that gets nowhere before the
 * search has its say.
 */
#include "characters/bots/ai_behavior_search.h"

#include <cmath>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "runtime/engine/transform.h"
#include "runtime/math/random.h"

namespace {
int Sign(float v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
}  // namespace

// ---- the search ----

rt::Transform* AIBehaviorSearch::FirstHitOnLine(const PlayerRootScript* opponent, bool& any) {
  // Starts 1 unit above the bot's hip. The caller must have checked that the opponent has a hip.
  const rt::Vector3 from = HipPosition() + rt::Vector3(0, 1, 0);
  const rt::Vector3 to = opponent->hip->transform()->position();
  auto hits = RayAll(scratch_, from, to - from, rt::Vector3::Distance(from, to), RayCastLayer);
  any = !hits.empty();
  return any ? HitObject(hits.front()) : nullptr;
}

void AIBehaviorSearch::OnUpdate() {
  PlayerRootScript* opponent = Target().player.get();
  if (!opponent || !opponent->hip) return;
  const rt::Vector3 d = ToHip(opponent);
  const float dy = std::fabs(d.y), dz = std::fabs(d.z);
  if (HoldsGun()) {
    // The random draw is a coin flip and comes last, so it is made only with the opponent in the
    // guard area.
    if (dz <= GuardAreaX() && dy <= GuardAreaY() && rt::Random::Range(0, 2) == 0) {
      // Shoot over an open line or one blocked only by an "s" + digits object; chase round a wall.
      bool any = false;
      if (dy <= 2 && dz <= 2) {
        AISystem->SwitchState(EBehavior::Shoot, true);
      } else {
        rt::Transform* first = FirstHitOnLine(opponent, any);
        // No hit gives Shoot, a first hit named "crate" gives Chase, and one named "s12" gives
        // Shoot.
        AISystem->SwitchState(any && IsValid(first) ? EBehavior::Chase : EBehavior::Shoot, true);
      }
    } else {
      AISystem->SwitchState(EBehavior::Idle, false);
    }
    return;
  }
  if (dz <= GuardAreaSX() && dy <= GuardAreaSY()) {
    // Beat reaches only 1 unit, so at 1.5 units it is entered and then itself asks for Chase.
    AISystem->SwitchState(dy <= 2 && dz <= 2 ? EBehavior::Beat : EBehavior::Walk, true);
    return;
  }
  // The vertical range goes in y and the horizontal one in z, although its setting is named X.
  rt::Transform* w = SearchWeapon({0, WeaponAreaY(), WeaponAreaX()});
  if (!w || rt::Random::Range(0, 2) == 0) {
    AISystem->SwitchState(EBehavior::Idle, false);
    return;
  }
  const rt::Vector3 e = w->position() - HipPosition();
  // SearchWeapon accepts a weapon that is near on one axis only, so both are tested here: 1 unit
  // along z but 3 up means Walk, not a pickup.
  if (std::fabs(e.z) > 2)
    AISystem->SwitchState(EBehavior::Walk, true);
  else if (std::fabs(e.y) <= 2)
    AISystem->SwitchState(EBehavior::PickUpWeapon, true);
  else
    AISystem->SwitchState(EBehavior::Walk, true);
}

// ---- running ----

void AIBehaviorRun::OnEnter() {
  enterTime = Now();
  lockPos = rt::Vector3::zero;
  lockTime = 0;
  // Zero makes the first update sense at once, provided the game has run for a second.
  m_lastCheckTime = 0;
}

std::span<rt::RaycastHit> AIBehaviorRun::Feel(const rt::Vector3& c, const rt::Vector3& h, const rt::Vector3& d,
                                              float length) {
  // The members keep the shape of the latest cast. The returned hits lie in scratch_, so the next
  // Feel overwrites them.
  center = c;
  half = h;
  dic = d;
  auto found = BoxAll(scratch_, c, h, d, length, RayCastLayer);
  hits = int(found.size());
  return found;
}

bool AIBehaviorRun::Sense() {
  TargetData& t = Target();
  // An object, such as the race finish, goes before the opponent.
  if (t.obj)
    _target = t.obj;
  else if (PlayerRootScript* p = t.player.get(); p && p->hip)
    _target = p->hip->transform();
  else
    _target.reset();
  const rt::Vector3 hip = HipPosition();
  if (UseTargetDire()) {
    direction = IsLeft() ? 1 : -1;
  } else {
    rt::Transform* target = _target.get();
    if (!target) return false;
    direction = target->position().z < hip.z ? -1 : 1;
  }
  const float dir = float(direction);
  initpos = hip;
  // The flags stay in force until the next Sense, so old findings must be cleared first.
  canWalk = canJump = forwardIsDanger = deadlyAhead = false;
  hitWall.reset();
  const CRunBehavior& rays = config.runStateConfig;
  // A wall ahead: something to jump over, unless it is deadly.
  rayConfig = rays.hRayConfig;
  float l = rayConfig.MaxLength;
  // With offset.x 0 and l 2 the box first fills 0 to 2 units ahead and is swept on to 4. With
  // offset.y 0 it spans 0.2 below the hip to 2.2 above it.
  auto wall = Feel(initpos + rt::Vector3(0, rayConfig.offset.y + 1, (rayConfig.offset.x + l / 2) * dir),
                   {0, 1.2f, l / 2}, {0, 0, dir}, l);
  if (!wall.empty()) {
    hitWall = HitObject(wall.front());
    canJump = true;
    for (const auto& h : wall) {
      if (!canJump) break;
      if (IsUnreachable(HitObject(h))) {
        forwardIsDanger = deadlyAhead = true;
        canWalk = canJump = false;
      }
    }
  }
  // Ground 2 units ahead.
  if (!forwardIsDanger) {
    rayConfig = rays.vRayConfig;
    l = rayConfig.MaxLength;
    // The box covers 1.6 to 2.4 units ahead, its top at offset.y. With offset.y 0 and l 3 it
    // reaches 3 units down and is swept to 6.
    auto ground = Feel(initpos + rt::Vector3(0, rayConfig.offset.y - l / 2, 2 * dir), {0, l / 2, 0.4f}, {0, -1, 0}, l);
    canWalk = !ground.empty();
    for (const auto& h : ground) {
      if (!canWalk) break;
      // forwardIsDanger stays false here, so the far cast can still find a landing place beyond
      // deadly ground.
      if (IsUnreachable(HitObject(h))) canWalk = false, deadlyAhead = true;
    }
  }
  // Ground 6 units ahead: a gap that can be jumped.
  if (!canJump && !forwardIsDanger && !canWalk) {
    rayConfig = rays.farRayConfig;
    l = rayConfig.MaxLength;
    auto far = Feel(initpos + rt::Vector3(0, 3 - l / 2, 6 * dir), {0, l / 2, 0.6f}, {0, -1, 0}, l);
    canJump = !far.empty();
    for (const auto& h : far) {
      if (!canJump) break;
      if (IsUnreachable(HitObject(h))) canJump = false;
    }
    // Act does nothing without canWalk, and the jump needs the push that carries the bot across.
    if (canJump) canWalk = true;
  }
  // A wall with the target on the bot's own side is no reason to jump.
  rt::Transform* wallT = hitWall.get();
  rt::Transform* target = _target.get();
  if (!forwardIsDanger && canJump && wallT && target) {
    const float wz = wallT->position().z;
    // With the wall at 5 and the hip at 3, a target at 4 lies on the same side and cancels the
    // jump, while one at 8 keeps it. Jumps over a gap have no wall and skip this test.
    if (Sign(target->position().z - wz) == Sign(hip.z - wz)) canJump = false;
  }
  return true;
}

void AIBehaviorRun::Act() {
  if (!canWalk || forwardIsDanger) {
    // Braking is for deadly things only; before a mere gap the bot just stops pushing.
    if (deadlyAhead) BrakeToward(direction);
    return;
  }
  if (direction == 1)
    MoveLeft();
  else
    MoveRight();
  if (canJump) Jump();
}

bool AIBehaviorRun::StuckCheck() {
  // Without a target, standing still is not being stuck, so the anchor is dropped.
  if (!_target) {
    lockPos = rt::Vector3::zero;
    lockTime = 0;
    return false;
  }
  const float now = Now();
  // A lockTime of 0 means no anchor; the next update with a target sets one.
  if (lockTime == 0) {
    lockPos = HipPosition();
    lockTime = now;
  } else if (now - lockTime > 2) {
    const rt::Vector3 g = lockPos - HipPosition();
    if (std::fabs(g.y) <= 2 || std::fabs(g.z) <= 2) {
      AISystem->SwitchState(EBehavior::Walk, true);
      // True tells OnUpdate to stop, so the search cannot replace the state just asked for.
      return true;
    }
    lockPos = rt::Vector3::zero;
    lockTime = 0;
  }
  return false;
}

void AIBehaviorRun::OnUpdate() {
  const float now = Now();
  // At cruising speed a second covers 4 units, past the ground felt 2 units ahead, so distance
  // travelled also triggers a new look.
  if (now - m_lastCheckTime >= 1 || std::fabs(HipPosition().z - initpos.z) >= kResenseTravel) {
    m_lastCheckTime = now;
    if (!Sense()) return;
  }
  Act();
  if (StuckCheck()) return;
  AIBehaviorSearch::OnUpdate();
}

bool AIBehaviorChase::IsStatifySwitch() { return Now() - enterTime >= Duration(); }

// Fills in both: Sense prefers the object, so the weapon is the goal and the opponent stands in
// when none is left. The choice is made afresh on each call.
TargetData& AIBehaviorPickUpWeapon::Target() { return cachedTarget.Reset(FindAttack(), SearchNearestWeapon()); }

bool AIBehaviorPickUpWeapon::IsStatifySwitch() { return Now() - enterTime >= Duration(); }
