#pragma once
// The battle's two voice widgets. UIVoice: the microphone and speaker buttons (the speaker ones
// always end hidden); opening the microphone stops the battle music, closing it resumes the
// music. UIVoiceMessage: the push-to-talk button; a press with a voice manager that starts no
// recording shows "正在录音或者说话!", one that starts a recording plays the recording effect
// for 6 s of game time with the button hidden.
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"

namespace rt {
class Animator;
}

class UIVoice : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::GameObject> btn_open_speacker;
  rt::Ref<rt::GameObject> btn_close_speacker;
  rt::Ref<rt::GameObject> btn_open_mic;
  rt::Ref<rt::GameObject> btn_close_mic;

  void Start() override;
  void OnOpenMicClicked();
  void OnCloseMicClicked();
  void OnOpenSpeackerClicked();
  void OnCloseSpeackerClicked();
};

class UIVoiceMessage : public rt::ScriptBehaviour {
 public:
  static UIVoiceMessage* ins() { return ins_.get(); }

  // The microphone button.
  rt::Ref<rt::GameObject> btn;
  // The recording effect's animator.
  rt::Ref<rt::Animator> ani;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  // The first-frame set-up again (the parkour interface's restart): effect and button hidden.
  void Restart();
  void OnClickMic();

 private:
  rt::Routine StopEffect();
  static inline rt::Ref<UIVoiceMessage> ins_;
  friend struct UIVoiceMessageReset;
};
