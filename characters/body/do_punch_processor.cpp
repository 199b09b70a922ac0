/*
 * Spreads a punch over many physics steps. DoPunch loads the attacker, the target body, the curve
 * and the strengths; each Advance then moves timeLimit from 0 towards 1 and scales its pushes by
 * the curve at that point, until IsRunning turns false. DoPunch does not rewind the progress, the
 * step count or the one-time flag, so a reused object has to go through ctor or dtor first.
 */
#include "characters/body/do_punch_processor.h"

#include "characters/combat/player_aggress.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "combat/effects/screen_shocker.h"
#include "foundation/config/settings.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/math/random.h"
#include "runtime/physics/rigidbody.h"

void DoPunchProcessor::ctor() {
  timeLimit = 0;
  factorIndexerV3 = rt::Vector3::zero;
  countt = 0;
  hasSetPunch = false;
  aggress.reset();
  _punchForce.reset();
}

void DoPunchProcessor::dtor() {
  countt = 0;
  aggress.reset();
  _punchForce.reset();
  timeLimit = 0;
  hasSetPunch = false;
}

void DoPunchProcessor::DoPunch(PlayerAggress* aggress1, rt::Rigidbody* rig1, float multiplier1, float timeToPunch1,
                               const rt::AnimationCurve& curve1, bool check_rig_alive1) {
  aggress = aggress1;
  curve = curve1;
  rig = rig1;
  multiplier = multiplier1;
  timeToPunch = timeToPunch1;
  check_rig_alive = check_rig_alive1;
  _punchForce.reset();
  if (rig1) _punchForce = rig1->GetComponent<PlayerStampingHit>();
}

void DoPunchProcessor::Advance() {
  // Upper bound of 99999 steps, for a timeToPunch so long that timeLimit hardly moves.
  if (countt > 99998) {
    IsRunning = false;
    return;
  }
  rt::Rigidbody* r = rig.get();
  if (check_rig_alive && !r) {
    IsRunning = false;
    return;
  }
  IsRunning = true;
  countt += 1;
  if (timeLimit >= 1) {
    IsRunning = false;
    return;
  }
  PlayerAggress* a = aggress.get();
  const float s = rt::Time::fixedDeltaTime();
  bool rigUsable = r || !check_rig_alive;
  // Fires once, on the first step where the curve is above zero; hasSetPunch keeps the sound and
  // the Stamping call from repeating on later steps.
  if (curve.Evaluate(timeLimit) > 0 && rigUsable && !hasSetPunch) {
    if (a) {
      if (!a->stampClips.empty() && a->audioSource) {
        auto& clip = a->stampClips[size_t(rt::Random::Range(0, int(a->stampClips.size())))];
        if (clip) a->audioSource->PlayOneShot(clip.get(), Settings::EffectVolume());
      }
      a->timeStampRun = 0;
    }
    if (auto* p = _punchForce.get()) p->Stamping();
    hasSetPunch = true;
    if (a) a->stampUp = true;
  }
  // A fixed step of 0.02 with timeToPunch 0.2 adds 0.1, so the punch lasts about ten steps.
  timeLimit += s / timeToPunch;
  // Without a target transform the last direction stays in use.
  if (a && a->miaTargetTransform) factorIndexerV3 = a->miaTargetTransform->forward();
  const rt::Vector3 dir = factorIndexerV3;
  const float H = a ? a->stampingHitStrength : 0.0f;
  if (ScreenShocker* shaker = a ? a->socker() : nullptr) shaker->PostShock(dir * (H * 0.00001f * 0.0166f));
  const float c = curve.Evaluate(timeLimit);
  if (r) r->AddForce(dir * (s * multiplier * H * c), rt::ForceMode::Acceleration);
  if (check_rig_alive && !r) return;
  if (a && a->torsoRigidbody)
    a->torsoRigidbody->AddForce(dir * (s * multiplier * H * 0.03f * c), rt::ForceMode::Acceleration);
  // Damps the struck body on each step: left alone, a speed of 10 drops to 7, then 4.9.
  if (r) r->SetVelocity(r->velocity() * 0.7f);
}
