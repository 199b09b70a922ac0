#pragma once
// Volumes and small players of the audio services: the effect and music volumes (from the live
// settings, else from the preferences), named clips from the folder "Sounds" and listed clips
// played on a given object, and the scripts' table of single clips. All state is static.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "combat/audio/audio_effect_info.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class AudioMgr : public rt::ScriptBehaviour {
 public:
  // The first audio source on the manager's object or its children, found at the first frame.
  static inline rt::Ref<rt::AudioSource> m_pAudioSource;
  // Clip name to {path, name, delay}; registered by the scripts.
  static inline std::map<std::string, AudioInfo> m_pAudioInfoDict;
  // The effect volume read from the preferences while no settings exist; -1: not read yet.
  static inline float m_fTempUIVolume = -1;

  static void RegisterSingletonAudio(const std::string& sAudioClipPath, const std::string& sAudioClipName,
                                     float fDelay);
  // Plays nothing: interface sounds are left out.
  static void PlayUISound(const std::string& sAudioClipName);
  // Plays the clip "Sounds/" + name on the object's audio source (added when missing) at the
  // effect volume, unless that source is playing; a clip that cannot be loaded plays nothing.
  static void PlayInGameSound(rt::GameObject* pGO, std::string_view sAudioClipName);
  // The same with a clip drawn from the list; nothing for a null or empty list.
  static void PlayInGameSound(rt::GameObject* pGO, const std::vector<rt::Ref<rt::AudioClip>>* pAudioClipNameList);
  // The effect volume: the settings' `soundEffect`; without settings the preference "soundEffect"
  // when "music_effect_on" is 1, else 0, read once and kept until settings exist.
  static float GetVolume();
  // The music volume: the settings' `volume`; without settings the preference "volume" when
  // "music_on" is 1, else 0.
  static float GetBGMVolume();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};
