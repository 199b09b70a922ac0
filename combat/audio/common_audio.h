#pragma once
// A global one-shot player on its object's audio source, at the effect volume.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class CommonAudio : public rt::ScriptBehaviour {
 public:
  static CommonAudio* ins() { return ins_.get(); }
  // Plays the clip once at the effect volume when that is above 0.001; nothing without an
  // instance or settings.
  static void PlayOneShot(rt::AudioClip* clip);

  rt::Ref<rt::AudioSource> au;

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<CommonAudio> ins_;
  friend struct CommonAudioReset;
};
