#pragma once
// The 3D countdown numbers of the race: the final ten seconds of a round in front of the camera,
// and a five-second revive count of the same kind.
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"

class ParkourCountDown10 : public rt::ScriptBehaviour {
 public:
  // The first text mesh among the children (inactive ones included), and the object's animator.
  rt::Ref<rt::TextMesh> text;
  rt::Ref<rt::Animator> animator;

  // With both text and animator: the tick sound, the "count down" state from its start, the text.
  void SetText(const std::string& str);
  void Awake() override;
};

class ParkourCountDown5 : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::TextMesh> text;

  void SetText(const std::string& str);
  // 5 .. 1 with the revive suffix, one per second of real time, then the object goes.
  void StartWithReviveMode();
  void Awake() override;

 private:
  rt::Routine CoRevive();
};
