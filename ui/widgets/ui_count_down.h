#pragma once
// The count-in animations of a level start: "321fight" on ordinary maps, "321go" on race-type
// maps. The animations live in the widget's animator; the widgets pick the state and do the side
// work.
#include "runtime/engine/component.h"

namespace rt {
class Animator;
}

class UICountDown : public rt::MonoBehaviour {
 public:
  static UICountDown* ins() { return ins_.get(); }
  // Plays "321fight_op". (Raising the characters' head names for the count-in comes with the head
  // displays and the emoji manager.)
  void Play();
  void Awake() override;
  void OnDestroy() override;

  rt::Ref<rt::Animator> ani;

 private:
  static inline rt::Ref<UICountDown> ins_;
  friend struct UICountDownReset;
};

class UICountDownGo : public rt::MonoBehaviour {
 public:
  static UICountDownGo* ins() { return ins_.get(); }
  // Plays "321go_op" and resets every character's race progress. (The story mode's offline race
  // countdown comes with the race manager.)
  void Play();
  void Awake() override;
  void OnDestroy() override;

  rt::Ref<rt::Animator> ani;

 private:
  static inline rt::Ref<UICountDownGo> ins_;
  friend struct UICountDownReset;
};
