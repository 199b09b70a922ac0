/*
 * Starts a clip on the object's audio source and uses a routine to keep the component alive for
 * the clip's length.
 */
#include "combat/audio/auto_destroy_audio.h"

#include "foundation/util/extension.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"

void AutoDestroyAudio::Play(rt::AudioClip* c, float v) {
  clip = c;
  volume = v;
  StartRoutine(PlayRoutine());
}

rt::Routine AutoDestroyAudio::PlayRoutine() {
  // Stays 0 without a clip.
  float length = 0;
  if (rt::AudioClip* c = clip.get()) {
    Extension::FetchComponent<rt::AudioSource>(this)->PlayOneShot(c, volume);
    length = c->length();
  }
  co_await rt::WaitForSeconds(length);
  Destroy(this);
}
