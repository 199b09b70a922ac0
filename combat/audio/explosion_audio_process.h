#pragma once
// Batches explosion sounds: records added within one window (timeInSec) start together at its
// end, at most maxCount + 1 of them; later ones in the window are dropped.
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

struct ExplosionAudioInfo {
  rt::Ref<rt::AudioClip> clip;
  float volume = 1;
};

class ExplosionAudioProcess : public rt::ScriptBehaviour {
 public:
  float timeInSec = 0.1f;  // seconds: the window
  int maxCount = 4;        // records are taken while the window holds at most this many
  std::vector<ExplosionAudioInfo> timeBatchAudios;
  float elapsedTime = 0;  // seconds since the window opened

  void Add(const ExplosionAudioInfo& info);
  // At the end of a window, each record (newest first) plays through a new self-removing
  // player on the main camera's object.
  void Update() override;
};
