#pragma once
// A one-shot player that removes itself (not its object) once its clip has played. Callers add a
// fresh one per sound.
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"

class AutoDestroyAudio : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::AudioClip> clip;
  float volume = 1;  // the one-shot's volume scale

  // Plays `clip` once on the object's audio source (added when missing), waits its length in
  // game time, then destroys this component.
  void Play(rt::AudioClip* clip, float volume);

 private:
  rt::Routine PlayRoutine();
};
