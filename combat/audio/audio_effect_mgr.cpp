/*
 * Turns posted events into one-shot sounds. A post reaches DealAudioEvent at once or through a
 * routine after its delay, and is then played or, if it queues and a sound is current, put in the
 * single waiting slot. Update frees the current event once its clip length has passed and starts
 * the waiting one. Events that do not queue play over the current sound and become current
 * themselves.
 */
#include "combat/audio/audio_effect_mgr.h"

#include "app/resources/weapons_loader.h"
#include "combat/audio/audio_loader.h"
#include "foundation/config/settings.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/math/random.h"

struct AudioEffectMgrReset {
  static void Run() { AudioEffectMgr::ins_.reset(); }
};
RT_STATIC_RESET(AudioEffectMgr, { AudioEffectMgrReset::Run(); });

void AudioEffectMgr::Awake() {
  ins_ = this;
  rt::Object::KeepAcrossScenes(gameObject());
}

void AudioEffectMgr::Start() { audioSource = GetComponent<rt::AudioSource>(); }

void AudioEffectMgr::OnDestroy() {
  // Another instance may have taken ins_ since, so only the registered one clears it.
  if (ins_.get() == this) ins_.reset();
}

void AudioEffectMgr::PostAudioEvent(AudioEvents audioEvent) {
  auto info = AudioEffectInfo::Find(audioEvent);
  if (!info) return;
  if (info->delayTime > 0)
    StartRoutine(DelayDealAudioEvent(info->delayTime, audioEvent));
  else
    DealAudioEvent(audioEvent);
}

rt::Routine AudioEffectMgr::DelayDealAudioEvent(float time, AudioEvents audioEvent) {
  co_await rt::WaitForSeconds(time);
  DealAudioEvent(audioEvent);
}

void AudioEffectMgr::DealAudioEvent(AudioEvents audioEvent) {
  auto info = AudioEffectInfo::Find(audioEvent);
  if (!info) return;  // the scripts cleared the table meanwhile
  if (info->playInQueue && curAudioEvent != AudioEvents::none) {
    // An explosion during an explosion, or a weapon spawn during a weapon spawn, is dropped and
    // leaves the waiting slot alone. Other repeats wait: a doubleKill posted during a doubleKill
    // takes the slot.
    bool repeat = (curAudioEvent == AudioEvents::Explosion && audioEvent == AudioEvents::Explosion) ||
                  (curAudioEvent == AudioEvents::weaponSpawn && audioEvent == AudioEvents::weaponSpawn);
    if (!repeat) {
      nextAudioEvent = audioEvent;
      nextAudioInQueueTime = rt::Time::realtimeSinceStartup();
    }
    return;
  }
  PlayAudio(audioEvent);
}

void AudioEffectMgr::PlayAudio(AudioEvents audioEvent) {
  if (audioEvent == AudioEvents::none || !audioSource || !Settings::ins()) return;
  auto info = AudioEffectInfo::Find(audioEvent);
  if (!info) return;
  rt::AudioClip* clip = nullptr;
  if (!info->audioNames.empty()) {
    const std::string& name = info->audioNames[size_t(rt::Random::Range(0, int(info->audioNames.size())))];
    if (AudioLoader::ins() && !info->audioPath.empty() && !name.empty()) {
      if (audioEvent != AudioEvents::Explosion)
        clip = AudioLoader::ins()->LoadAudio(info->audioPath, name);
      else if (WeaponsLoader* weapons = WeaponsLoader::ins())
        clip = weapons->LoadAudio(info->audioPath, name);
    }
  }
  // Without a clip the current event and its times stay untouched, so a failed start does not hold
  // up the queue.
  if (!clip) return;
  audioSource->PlayOneShot(clip, Settings::ins()->soundEffect);
  curAudioEvent = audioEvent;
  curAudioLength = clip->length();
  curAudioStartTime = rt::Time::realtimeSinceStartup();
}

void AudioEffectMgr::Update() {
  if (curAudioEvent == AudioEvents::none) return;
  float now = rt::Time::realtimeSinceStartup();
  if (now - curAudioStartTime < curAudioLength) return;
  curAudioEvent = AudioEvents::none;
  if (nextAudioEvent == AudioEvents::none) return;
  AudioEvents next = nextAudioEvent;
  // With the default of 2 seconds, an event queued at 10 plays if its turn comes at 11.5 and is
  // dropped at 12 or later.
  bool fresh = now - nextAudioInQueueTime < queueAbandonTime;
  // Emptied before playing, so an event that is stale or fails to play is not tried again.
  nextAudioEvent = AudioEvents::none;
  if (fresh) PlayAudio(next);
}
