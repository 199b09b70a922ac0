#pragma once
// Start-up step of the sound preferences: at its first frame it gives "music_on", "volume",
// "music_effect_on" and "soundEffect" their first-run values (1, 0.5, 1, 0.5), copies the
// volumes in force into the settings and sets the music source (the main camera's) to the
// music volume. Nothing happens without settings.
#include "runtime/engine/component.h"

class AudioVolume : public rt::ScriptBehaviour {
 public:
  void Start() override;
};
