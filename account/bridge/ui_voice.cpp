/*
 * Shows and hides the buttons and the recording effect, and registers the fields and handlers of
 * both widgets by name. The microphone handlers swap their own buttons, call the matching speaker
 * handler and then turn to the music. A push-to-talk press asks the voice manager to record and,
 * if that works, starts a routine that later ends the effect. The live push-to-talk widget is held
 * in a static reference, set in Awake and cleared by OnDestroy or the static reset.
 */
#include "account/bridge/ui_voice.h"

#include "account/bridge/voice_mgr.h"
#include "combat/audio/battle_bg_audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/animator.h"
#include "ui/core/ui_pop_msg.h"

// A friend of the widget, which lets the reset below reach the private reference.
struct UIVoiceMessageReset {
  static void Run() { UIVoiceMessage::ins_ = {}; }
};
RT_STATIC_RESET(UIVoiceMessage, { UIVoiceMessageReset::Run(); });

namespace {

constexpr float kEffectSeconds = 6;

// An unset object is skipped, so a scene may leave buttons out.
void Show(const rt::Ref<rt::GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

}  // namespace

void UIVoice::Start() {
  // The buttons are set directly and not through OnOpenMicClicked, so starting the widget does not
  // stop the music.
  for (auto* b : {&btn_open_speacker, &btn_close_speacker, &btn_open_mic, &btn_close_mic}) Show(*b, false);
  Show(btn_close_mic, true);
}

void UIVoice::OnOpenMicClicked() {
  Show(btn_open_mic, false);
  Show(btn_close_mic, true);
  OnOpenSpeackerClicked();
  if (BattleBgAudio* music = BattleBgAudio::ins()) music->Stop();
}

void UIVoice::OnCloseMicClicked() {
  Show(btn_open_mic, true);
  Show(btn_close_mic, false);
  OnCloseSpeackerClicked();
  if (BattleBgAudio* music = BattleBgAudio::ins()) music->Resume();
}

// Both speaker buttons end hidden: the swap is undone at once.
void UIVoice::OnOpenSpeackerClicked() {
  Show(btn_open_speacker, false);
  Show(btn_close_speacker, true);
  Show(btn_open_speacker, false);
  Show(btn_close_speacker, false);
}

void UIVoice::OnCloseSpeackerClicked() {
  Show(btn_open_speacker, true);
  Show(btn_close_speacker, false);
  Show(btn_open_speacker, false);
  Show(btn_close_speacker, false);
}

void UIVoiceMessage::Awake() { ins_ = this; }

void UIVoiceMessage::Start() { Restart(); }

void UIVoiceMessage::OnDestroy() {
  // If a newer widget has taken the reference in its Awake, destroying the older one must not
  // clear it.
  if (ins_.get() == this) ins_ = {};
}

void UIVoiceMessage::Restart() {
  if (ani) Show(ani->gameObject(), false);
  Show(btn, false);
}

void UIVoiceMessage::OnClickMic() {
  Show(btn, true);
  VoiceMgr* voice = VoiceMgr::ins();
  if (!voice) return;
  if (!voice->StartRecord()) {
    UIPopMsg::Show("正在录音或者说话!");
    return;
  }
  // An earlier wait would end the new effect too soon: with starts at 0 s and 4 s, the first
  // routine would hide it at 6 s, after only 2 s.
  StopAllRoutines();
  StartRoutine(StopEffect());
  if (ani) {
    Show(ani->gameObject(), true);
    // Undoes the disabling done by StopEffect, without which a second recording would show a still
    // effect.
    ani->SetEnabled(true);
  }
  Show(btn, false);
  if (ani) ani->Play("Effects_yuyin");
}

rt::Routine UIVoiceMessage::StopEffect() {
  co_await rt::WaitForSeconds(kEffectSeconds);
  if (ani) {
    // Playback stops where it is.
    ani->SetEnabled(false);
    Show(ani->gameObject(), false);
  }
  Show(btn, true);
}

RT_TYPE(UIVoice, rt::ScriptBehaviour) {
  t.Field("btn_open_speacker", &UIVoice::btn_open_speacker);
  t.Field("btn_close_speacker", &UIVoice::btn_close_speacker);
  t.Field("btn_open_mic", &UIVoice::btn_open_mic);
  t.Field("btn_close_mic", &UIVoice::btn_close_mic);
  t.Method("OnOpenMicClicked", &UIVoice::OnOpenMicClicked);
  t.Method("OnCloseMicClicked", &UIVoice::OnCloseMicClicked);
  t.Method("OnOpenSpeackerClicked", &UIVoice::OnOpenSpeackerClicked);
  t.Method("OnCloseSpeackerClicked", &UIVoice::OnCloseSpeackerClicked);
}

RT_TYPE(UIVoiceMessage, rt::ScriptBehaviour) {
  t.StaticProperty("ins", [] { return UIVoiceMessage::ins(); });
  t.Field("btn", &UIVoiceMessage::btn);
  t.Field("ani", &UIVoiceMessage::ani);
  t.Method("Restart", &UIVoiceMessage::Restart);
  t.Method("OnClickMic", &UIVoiceMessage::OnClickMic);
}
