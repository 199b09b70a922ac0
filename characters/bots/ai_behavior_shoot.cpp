/*
 * Paces a bot's gunfire from a timer in elaspTime. On an update, the shared search runs first and
 * may change the behaviour; after that a due timer draws a fresh aim offset and either tries one
 * shot or opens a burst, which the following updates work off one attempt at a time. Shoot checks
 * gun, line of fire and ammunition, and asks for Beat or Chase when one of them fails. OnEnter has
 * to come first, since it chooses the ranges used in the draws.
 */
#include "characters/bots/ai_behavior_shoot.h"

#include <cmath>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "combat/weapons/armed_forces_gun.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/math/random.h"
#include "runtime/physics/rigidbody.h"

namespace {
float Draw(const RangeF& r) { return rt::Random::Range(r.min, r.max); }
}  // namespace

// Shoot has a higher id than Chase and Beat, so even forced requests for those two pass only while
// this returns true.
bool AIBehaviorShoot::IsStatifySwitch() {
  PlayerRootScript* self = Self.get();
  if (Now() - enterTime > 5) return true;
  if (!HoldsGun()) return true;
  return !self->aggress || self->aggress->bulletNumLeft() <= 1;
}

void AIBehaviorShoot::OnEnter() {
  enterTime = Now();
  isMultiShoot = false;
  const CAttackBehavior& a = config.attackStateConfig;
  PlayerRootScript* self = Self.get();
  ArmedForcesGun* gun = self && self->aggress ? self->aggress->attachedArmed() : nullptr;
  if (gun && gun->isGun && gun->enableMultiShoot) {
    isMultiShoot = true;
    shootIntervalRange = a.multiShootRange;
    bulletsRange = a.mulitBulletRange;
  } else {
    shootIntervalRange = a.singleShootRange;
  }
  aimRange = a.aimRange;
  // Coming back within 0.5 s of the last aiming keeps the time already waited.
  if (Now() - histroyTime > 0.5f) elaspTime = 0;
  shooting = false;
  shootInterval = 0.1f;
}

rt::Vector3 AIBehaviorShoot::CalculateAimPoint() {
  // Only the parity counts: with r1 = 0.2 and a = 3, the y offset is -0.2.
  const int a = rt::Random::Range(0, 10);
  const int b = rt::Random::Range(0, 10);
  const float r1 = Draw(aimRange), r2 = Draw(aimRange);
  return {0, (a % 2 ? -1.0f : 1.0f) * r1, (b % 2 ? -1.0f : 1.0f) * r2};
}

bool AIBehaviorShoot::Shoot() {
  PlayerRootScript* self = Self.get();
  if (!HoldsGun()) {
    AISystem->SwitchState(EBehavior::Beat, false);
    return false;
  }
  PlayerRootScript* opponent = Target().player.get();
  if (!opponent || !opponent->hip || !self->aggress) return false;
  const rt::Vector3 d = ToHip(opponent);
  bool clear = std::fabs(d.y) <= 2 && std::fabs(d.z) <= 2;
  if (!clear) {
    // Here an ordinary object in the way does not stop the shot; an "s" + digits object does.
    bool any = false;
    rt::Transform* first = FirstHitOnLine(opponent, any);
    clear = !any || IsValid(first);
  }
  if (!clear) {
    AISystem->SwitchState(EBehavior::Chase, true);
    return false;
  }
  if (self->aggress->bulletNumLeft() < 2) {
    self->aggress->ThrowWeapon();
    AISystem->SwitchState(EBehavior::Beat, true);
    shooting = false;
    return true;
  }
  if (self->aimTargetTransform && opponent->rigTorso)
    self->aimTargetTransform->LookAt(opponent->rigTorso->position() + aimPoint);
  // Starts at 1, so an Attack that leaves it alone counts as no shot.
  int shootStatus = 1;
  self->aggress->Attack(shootStatus);
  return shootStatus == 0;
}

void AIBehaviorShoot::OnUpdate() {
  AIBehaviorSearch::OnUpdate();
  if (!HoldsGun()) {
    AISystem->SwitchState(EBehavior::Beat, true);
    return;
  }
  if (shooting) {
    // A failed attempt is not counted, so the burst tries again on the next update.
    if (Shoot()) --oneGroupBulletsNum;
    if (oneGroupBulletsNum > 0) return;
    elaspTime = 0;
    shooting = false;
    shootInterval = Draw(shootIntervalRange);
    return;
  }
  elaspTime += rt::Time::deltaTime();
  if (elaspTime < shootInterval) return;
  histroyTime = Now();
  aimPoint = CalculateAimPoint();
  if (!isMultiShoot) {
    elaspTime = 0;
    shootInterval = Draw(shootIntervalRange);
    Shoot();
    return;
  }
  const int lo = int(bulletsRange.min), hi = int(bulletsRange.max);
  oneGroupBulletsNum = lo == hi ? lo : rt::Random::Range(lo, hi);
  shooting = true;
}
