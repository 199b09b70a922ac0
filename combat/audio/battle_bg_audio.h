#pragma once
// The persistent music player: a looped track on the audio source of the main camera's object,
// chosen from its list by the build-wide mode (DevConfig::BackGroundMusicMode: 0 random, 1 the
// first, 2 the second); at each level start it picks anew with a chance of about 1 in 10.
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class BattleBgAudio : public rt::ScriptBehaviour {
 public:
  static BattleBgAudio* ins() { return ins_.get(); }

  std::vector<rt::Ref<rt::AudioClip>> clips;  // the tracks, set on the scene object
  bool stop = false;                          // while set nothing starts the music; only Resume clears it

  // Starts the music of a new scene: the chosen track from its beginning, looped. Nothing while
  // stopped or with no tracks.
  void PlayLobby();
  // Picks and starts a track again; with no tracks the music falls silent.
  void Play();
  // At a level's start countdown: with a random value above 0.9, Play() again.
  void ChangeLevel();
  // Silences the music without setting `stop`.
  void Stop();
  // Clears `stop` and plays.
  void Resume();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  // The main camera's source (added when missing unless `add` is false), or null.
  static rt::AudioSource* MusicSource(bool add = true);
  // Sets the chosen track on `src`; a mode other than 0-2 leaves its clip as it is.
  void ChooseTrack(rt::AudioSource* src);
  static inline rt::Ref<BattleBgAudio> ins_;
  friend struct BattleBgAudioReset;
};

// Starts the lobby music at its first frame (login scene).
class GameLiginAudioPlay : public rt::ScriptBehaviour {
 public:
  void Start() override;
};
