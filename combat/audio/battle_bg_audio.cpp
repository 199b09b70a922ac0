/*
 * Keeps one music player across scenes and drives the audio source of whichever camera is main at
 * each call. The source is looked up anew every time, so none is held over from an earlier scene.
 * The methods that start music go through ChooseTrack and obey the stop flag.
 */
#include "combat/audio/battle_bg_audio.h"

#include "foundation/config/dev_config.h"
#include "foundation/util/extension.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/math/random.h"
#include "runtime/render/camera.h"

struct BattleBgAudioReset {
  static void Run() { BattleBgAudio::ins_.reset(); }
};
RT_STATIC_RESET(BattleBgAudio, { BattleBgAudioReset::Run(); });

void BattleBgAudio::Awake() {
  if (ins_ && ins_.get() != this) {
    // A later scene's player: the first keeps playing.
    DestroyImmediate(gameObject());
    return;
  }
  ins_ = this;
  KeepAcrossScenes(gameObject());
}

void BattleBgAudio::Start() {
  if (!rt::Camera::main()) return;
  if (rt::AudioSource* src = MusicSource()) src->Stop();
  PlayLobby();
}

void BattleBgAudio::OnDestroy() {
  // Only the registered player clears the reference, so destroying a duplicate leaves the first
  // one reachable.
  if (ins_.get() == this) ins_.reset();
}

rt::AudioSource* BattleBgAudio::MusicSource(bool add) {
  rt::Camera* cam = rt::Camera::main();
  if (!cam) return nullptr;
  return add ? Extension::FetchComponent<rt::AudioSource>(cam) : cam->GetComponent<rt::AudioSource>();
}

void BattleBgAudio::ChooseTrack(rt::AudioSource* src) {
  // A single track makes the mode irrelevant and keeps case 2 from reading past a one-entry list.
  // Callers have already ruled out an empty list.
  if (clips.size() == 1) {
    src->SetClip(clips[0].get());
    return;
  }
  switch (DevConfig::BackGroundMusicMode) {
    case 0:
      src->SetClip(clips[size_t(rt::Random::Range(0, int(clips.size())))].get());
      break;
    case 1:
      src->SetClip(clips[0].get());
      break;
    case 2:
      src->SetClip(clips[1].get());
      break;
    default:
      break;
  }
}

void BattleBgAudio::PlayLobby() {
  if (stop || clips.empty()) return;
  rt::AudioSource* src = MusicSource();
  if (!src) return;
  ChooseTrack(src);
  src->Stop();
  src->SetLoop(true);
  src->Play();
}

void BattleBgAudio::Play() {
  if (stop) return;
  rt::AudioSource* src = MusicSource();
  if (!src) return;
  // Stopping before the empty check is what silences the music when there are no tracks; PlayLobby
  // returns earlier and leaves the source as it is.
  src->Stop();
  if (clips.empty()) return;
  ChooseTrack(src);
  src->SetLoop(true);
  src->Play();
}

void BattleBgAudio::ChangeLevel() {
  if (stop || rt::Random::value() <= 0.9f) return;
  if (rt::AudioSource* src = MusicSource()) src->Stop();
  Play();
}

void BattleBgAudio::Stop() {
  if (rt::AudioSource* src = MusicSource(false)) src->Stop();
}

void BattleBgAudio::Resume() {
  stop = false;
  Play();
}

void GameLiginAudioPlay::Start() {
  if (BattleBgAudio* music = BattleBgAudio::ins()) music->PlayLobby();
}
