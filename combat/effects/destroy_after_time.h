#pragma once
// Self-removal timers of effect objects: DestroyAfterTime destroys its object when its time runs
// out; the pooled variants hand their object back to the scene-object pool instead, and restart
// when the pool hands it out again.
#include "app/pools/game_object_recycleable.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class DestroyAfterTime : public rt::ScriptBehaviour {
 public:
  // The object's timer (taken or added), set to `seconds`.
  static DestroyAfterTime* Set(rt::GameObject* go, float seconds);
  void Update() override;
  // Seconds left.
  float time = 10;

 private:
  bool done_ = false;
};

// Back to the pool after the life it was made with, counted anew at every hand-out.
class DestroyAfterTimeRecycleable : public GameObjectRecycleable {
 public:
  void Awake() override { Created(); }
  void OnRecycle() override { run = false; }
  void OnAlloc() override {
    // A copy of an inactive template is handed out before its creation callback.
    if (!created_) Created();
    run = true;
    leftTime = _time;
  }
  void Update() override;

  // The configured life, then the time left.
  float leftTime = 10;
  float _time = 0;
  bool run = false;

 private:
  void Created() {
    if (created_) return;
    created_ = true;
    _time = leftTime;
  }
  bool created_ = false;
};

// Back to the pool when `time` runs out; whoever hands it out sets `time` each time.
class DestroyAfterTimeRecycleable2 : public GameObjectRecycleable {
 public:
  // The object's timer (taken or added), set to `seconds` and started.
  static DestroyAfterTimeRecycleable2* Set(rt::GameObject* go, float seconds);
  void OnRecycle() override { run = false; }
  void OnAlloc() override { run = true; }
  void Update() override;

  float time = 10;
  bool run = false;
};

// The editor's click effect: after `time` seconds it switches itself off and goes back to the
// editor's store of click effects, ready for the next click.
class RecyleClickEffectAfterTime : public rt::ScriptBehaviour {
 public:
  void Start() override { leftTime = time; }
  void Update() override;

  // Seconds an effect shows.
  float time = 10;
  float leftTime = 1;
};
