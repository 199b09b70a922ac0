/*
 * Registers the instance that woke last as the global player and sends one-shot clips to the audio
 * source beside it.
 */
#include "combat/audio/common_audio.h"

#include "foundation/config/settings.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"

struct CommonAudioReset {
  static void Run() { CommonAudio::ins_.reset(); }
};
RT_STATIC_RESET(CommonAudio, { CommonAudioReset::Run(); });

void CommonAudio::Awake() {
  ins_ = this;
  au = GetComponent<rt::AudioSource>();
}

void CommonAudio::OnDestroy() {
  // An older instance going away must not unregister a newer one that replaced it in Awake.
  if (ins_.get() == this) ins_.reset();
}

void CommonAudio::PlayOneShot(rt::AudioClip* clip) {
  CommonAudio* self = ins_.get();
  Settings* s = Settings::ins();
  if (!self || !s || !self->au || !clip) return;
  if (s->soundEffect > 0.001f) self->au->PlayOneShot(clip, s->soundEffect);
}
