#include "combat/audio/audio_volume.h"

#include "foundation/config/settings.h"
#include "runtime/audio/audio.h"
#include "runtime/prefs/player_prefs.h"

namespace {

// Whether the switch `onKey` is on, writing it (on) and the volume 0.5 when they are missing;
// a volume written here goes to `live` when the switch is on.
bool DefaultSwitchAndVolume(const char* onKey, const char* volumeKey, float& live) {
  bool on = true;
  if (rt::PlayerPrefs::HasKey(onKey))
    on = rt::PlayerPrefs::GetInt(onKey) == 1;
  else
    rt::PlayerPrefs::SetInt(onKey, 1);
  if (!rt::PlayerPrefs::HasKey(volumeKey)) {
    rt::PlayerPrefs::SetFloat(volumeKey, 0.5f);
    if (on) live = 0.5f;
  }
  return on;
}

}  // namespace

void AudioVolume::Start() {
  Settings* s = Settings::ins();
  if (!s) return;
  bool music = DefaultSwitchAndVolume("music_on", "volume", s->volume);
  bool effects = DefaultSwitchAndVolume("music_effect_on", "soundEffect", s->soundEffect);
  rt::PlayerPrefs::Save();
  s->volume = music ? rt::PlayerPrefs::GetFloat("volume") : 0.0f;
  s->soundEffect = effects ? rt::PlayerPrefs::GetFloat("soundEffect") : 0.0f;
  if (rt::AudioSource* src = Settings::MainCameraAudioSource()) src->SetVolume(s->volume);
}
