#pragma once
// The persistent player of announcer and event sounds. It plays at most one queued event at a
// time and holds at most one in waiting (the newest queued post wins); a waiting event that has
// waited queueAbandonTime seconds of real time when its turn comes is dropped. Clip ends and
// waiting are measured in real time, post delays in game time.
#include "combat/audio/audio_effect_info.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"

class AudioEffectMgr : public rt::ScriptBehaviour {
 public:
  static AudioEffectMgr* ins() { return ins_.get(); }

  // The one entry of game code: plays (or queues, or delays) the event's registered sound.
  // Every failure is silent.
  void PostAudioEvent(AudioEvents audioEvent);
  // The event after its delay: queued behind the current sound, dropped, or played now.
  void DealAudioEvent(AudioEvents audioEvent);
  rt::Routine DelayDealAudioEvent(float time, AudioEvents audioEvent);
  // Plays one of the event's clips as a one-shot at the effect volume; it becomes current.
  void PlayAudio(AudioEvents audioEvent);

  rt::Ref<rt::AudioSource> audioSource;  // on the own object, taken at the first frame
  AudioEvents curAudioEvent = AudioEvents::none;
  float curAudioLength = 0;     // seconds: the clip last started
  float curAudioStartTime = 0;  // real time since start-up when it started
  AudioEvents nextAudioEvent = AudioEvents::none;
  float nextAudioInQueueTime = 0;  // real time since start-up when it was put in the slot
  float queueAbandonTime = 2;      // seconds an event may wait in the next slot

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<AudioEffectMgr> ins_;
  friend struct AudioEffectMgrReset;
};
