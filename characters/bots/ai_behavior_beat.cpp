/*
 * Rechecks distance, then weapon, then the punch timer on each update. Distance comes first, so a
 * bot with a gun whose opponent has moved off chases before it shoots.
 */
#include "characters/bots/ai_behavior_beat.h"

#include <cmath>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_aggress.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"

void AIBehaviorBeat::OnEnter() {
  enterTime = Now();
  // Zero makes the first punch due at once, provided the game has been running for at least one
  // beat interval.
  lastBeatTime = 0;
}

void AIBehaviorBeat::OnUpdate() {
  PlayerRootScript* opponent = Target().player.get();
  PlayerRootScript* self = Self.get();
  if (!opponent || !self) return;
  const rt::Vector3 d = ToHip(opponent);
  if (!(std::fabs(d.z) < 1 && std::fabs(d.y) < 1)) {
    AISystem->SwitchState(EBehavior::Chase, false);
    return;
  }
  if (HoldsGun()) {
    AISystem->SwitchState(EBehavior::Shoot, true);
    return;
  }
  const float now = Now();
  if (now - lastBeatTime < config.attackStateConfig.beatInterval) return;
  lastBeatTime = now;
  self->Move(d.z > 0 ? 1.0f : -1.0f);
  if (self->aimTargetTransform && opponent->rigTorso) self->aimTargetTransform->LookAt(opponent->rigTorso->position());
  if (self->aggress) self->aggress->Attack();
}
