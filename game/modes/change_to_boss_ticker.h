#pragma once
// The boss hat of a three-against-one level, and the one-shot form changes it leads to. The hat
// is shown (collider on, gravity on) 5 s after it is made; the first living character to touch it
// becomes the flying boss. The networked host decides the touch and broadcasts the change, every
// other living character becoming a challenger; offline only the toucher changes. A taken hat is
// parked far away: at once where a change message is applied, and by the host 0.2 s later.
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class ChangeToBossTicker : public rt::ScriptBehaviour {
 public:
  // The registered hat, or null.
  static ChangeToBossTicker* ins() { return ins_.get(); }
  static void SetIns(ChangeToBossTicker* hat) { ins_ = hat; }

  void Awake() override;
  void Update() override;
  void OnCollisionEnter(const rt::Collision& c) override;
  void OnDestroy() override;
  // Taken: parked at once (every hat, when a change message is applied).
  void SetUse();
  // Every hat of the loaded scenes taken.
  static void SetUseAll();

  rt::Ref<rt::Rigidbody> rig;
  rt::Ref<rt::Collider> mCollider;
  rt::Ref<rt::GameObject> hatGameObject;  // the first child, the visible hat
  float delayShowTime = 5;                // seconds before the hat is shown
  float delayShowMarkTime = 0;            // scaled game time at creation; 999999 once shown
  bool HasUse = false;
  float sinceUse = 0;  // scaled seconds since it was taken
  float SecondToDestroyWhenUse = 0.2f;
  bool HasDestroy = false;  // parked by the host
  rt::Vector3 posDestroy{1000, 1000, 1000};

 private:
  void Park();
  static inline rt::Ref<ChangeToBossTicker> ins_;
  friend struct ChangeToBossTickerReset;
};

// Turns the character of its object into the boss at its first frame, then goes.
class ChangeToBoss : public rt::ScriptBehaviour {
 public:
  void Update() override;
};

// Turns the character of its object into a challenger at its first frame, then goes.
class ChangeToBossNormal : public rt::ScriptBehaviour {
 public:
  void Update() override;
};

// The hat the character template wears in boss form.
class BossNormalHat : public rt::ScriptBehaviour {};

// A boss level's start: at the end of the frame of its game-start event, the level's hat is the
// registered one. Put beside the level's information, it binds itself to that event.
class BossSceneRunner : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void CustomEventForGameStart();

 private:
  static rt::Routine CoRegister(rt::Ref<BossSceneRunner> self);
};
