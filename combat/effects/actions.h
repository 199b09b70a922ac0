#pragma once
// Timed actions, mostly for the scripts: an action is a component on the object it animates. It
// begins on its first frame (OnEnter), advances every frame (UpdateMS) for MAX_TIME seconds of
// scaled frame time, then snaps to its end value (OnExit), calls OnComptele and removes itself.
// Several actions on one object are not coordinated: two moves fight.
#include "foundation/core/callbacks.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"
#include "runtime/math/vector.h"

class Actions : public rt::ScriptBehaviour {
 public:
  // Seconds since the first frame.
  float current_time = 0;
  // The duration in seconds; 0 ends on the first frame.
  float MAX_TIME = 1;
  // Called once, after the end value is set; may be empty.
  VoidFuncVoid OnComptele;

  virtual void UpdateMS() {}
  virtual void OnExit() {}
  virtual void OnEnter() {}

  void Start() override { OnEnter(); }
  void Update() override;
  // Completes the action now: end value, callback, removal.
  void Dispose();
  // Removes every action from the object, with no end value and no callback.
  static void Clear(rt::GameObject* target);

 private:
  void Complete();
  bool ended_ = false;
};

// Calls a callback when its time is up. Made by the scripts.
class CallFunc : public Actions {
 public:
  VoidFuncVoid cb;
  static CallFunc* Create(rt::GameObject* target, float time, VoidFuncVoid cb);
  void OnExit() override {
    if (cb) cb();
  }
};

// Moves the local position's x and y to (end_x, end_y); the depth z stays as it was.
class MoveTo : public Actions {
 public:
  static Actions* Create(rt::GameObject* target, float time, float x, float y);
  static Actions* Create(rt::GameObject* target, float time, float xy) { return Create(target, time, xy, xy); }

  void OnEnter() override;
  void UpdateMS() override;
  void OnExit() override;

  float start_x = 0, end_x = 0, current_x = 0;
  float start_y = 0, end_y = 0, current_y = 0;
  // The position written each frame; its z is the depth kept during the move.
  rt::Vector3 reuseVector3;

 protected:
  template <class A>
  static A* Make(rt::GameObject* target, float time, float x, float y);
};

// MoveTo by an offset from where the object is on the action's first frame.
class MoveBy : public MoveTo {
 public:
  static Actions* Create(rt::GameObject* target, float time, float x, float y);
  static Actions* Create(rt::GameObject* target, float time, float xy) { return Create(target, time, xy, xy); }
  void OnEnter() override;
};

// Scales the local x and y to (end_x, end_y); the z scale is held at 1 throughout.
class ScaleTo : public Actions {
 public:
  static Actions* Create(rt::GameObject* target, float time, float x, float y);
  static Actions* Create(rt::GameObject* target, float time, float xy) { return Create(target, time, xy, xy); }

  void OnEnter() override;
  void UpdateMS() override;
  void OnExit() override;

  float start_x = 0, end_x = 0, current_x = 0;
  float start_y = 0, end_y = 0, current_y = 0;

 protected:
  template <class A>
  static A* Make(rt::GameObject* target, float time, float x, float y);
};

// ScaleTo with amounts added to the first frame's scale (not factors).
class ScaleBy : public ScaleTo {
 public:
  static Actions* Create(rt::GameObject* target, float time, float x, float y);
  static Actions* Create(rt::GameObject* target, float time, float xy) { return Create(target, time, xy, xy); }
  void OnEnter() override;
};

// Raises a UI graphic's alpha by `speed` every frame (not scaled by the frame time: time / 60 per
// frame, so one second reaches 1 in 60 frames); ends at full alpha in the colour it began with.
class FadeIn : public Actions {
 public:
  // The graphic's object's fade-in (taken, or added when it has none), running for `time`.
  static Actions* Create(rt::Graphic* target, float time);

  void OnEnter() override;
  void UpdateMS() override;
  void OnExit() override;

  float current_a = 0;
  // Not used by the fade.
  float target_a = 1;
  rt::Ref<rt::Graphic> target;
  // Alpha added per frame.
  float speed = 0;
  // The graphic's colour when the action began (white without a graphic).
  rt::Color origned;
};

// Lowers a UI graphic's alpha from its alpha at creation by `speed` every frame; ends at alpha 0.
class FadeOut : public Actions {
 public:
  static Actions* Create(rt::Graphic* target, float time);

  void OnEnter() override;
  void UpdateMS() override;
  void OnExit() override;

  float current_a = 1;
  rt::Ref<rt::Graphic> target;
  // Alpha removed per frame.
  float speed = 0;
  rt::Color origned;
};
