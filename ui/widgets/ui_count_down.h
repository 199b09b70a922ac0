#pragma once
// The count-in animations of a level start: "321fight" on ordinary maps, "321go" on race-type
// maps. The animations live in the widget's animator; the widgets pick the state and do the side
// work.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class AnimatorQueue;

class UICountDown : public rt::ScriptBehaviour {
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

class UICountDownGo : public rt::ScriptBehaviour {
 public:
  static UICountDownGo* ins() { return ins_.get(); }
  // Plays "321go_op", starts the story run's clock (in story play) and resets every character's
  // race progress.
  void Play();
  void Awake() override;
  void OnDestroy() override;

  rt::Ref<rt::Animator> ani;

 private:
  static inline rt::Ref<UICountDownGo> ins_;
  friend struct UICountDownReset;
};

// The large number that counts the last seconds of a timed battle (on the effect template
// "result_count_down").
class CountDownTimer : public rt::ScriptBehaviour {
 public:
  // Shows `leftTime` and replays the number's animation; only for a new value of 0 or more, and
  // only when the text and the animator queue were found.
  void SetLeftTime(int leftTime);
  void Awake() override;

  rt::Ref<rt::TextMesh> text;
  rt::Ref<AnimatorQueue> ani;
  // The number shown last; -1 before the first.
  int lastLeftTime = -1;
};
