/*
 * Keeps a punch's inputs and progress between physics steps in a recyclable object. The scene
 * objects are held by Ref and looked up again on each step, since they can vanish mid-punch.
 */
#pragma once
// Drives one punch or kick over several physics steps along a strength curve.
#include "foundation/pools/object_pool.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/animation_curve.h"
#include "runtime/math/vector.h"

class PlayerAggress;
class PlayerStampingHit;

class DoPunchProcessor : public Base::ObjectRecycleableBase<DoPunchProcessor> {
 public:
  DoPunchProcessor() { factorIndexerV3 = rt::Vector3::zero; }
  void ctor() override;
  void dtor() override;

  void DoPunch(PlayerAggress* aggress1, rt::Rigidbody* rig1, float multiplier1, float timeToPunch1,
               const rt::AnimationCurve& curve1, bool check_rig_alive1);
  // One physics step.
  void Advance();

  bool IsRunning = false;
  rt::AnimationCurve curve;
  rt::Ref<rt::Rigidbody> rig;
  float multiplier = 0;
  float timeToPunch = 0;
  // When true, losing the rig ends the punch; when false, the torso push carries on without it.
  bool check_rig_alive = false;
  rt::Ref<PlayerAggress> aggress;
  rt::Ref<PlayerStampingHit> _punchForce;
  // Progress along the curve from 0 to 1, not seconds.
  float timeLimit = 0;
  bool hasSetPunch = false;
  rt::Vector3 factorIndexerV3;
  int countt = 0;
};
