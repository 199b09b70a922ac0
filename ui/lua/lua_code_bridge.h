#pragma once
// The static facade the scripts call (the settings and sound parts of it so far).
#include <string>

class LuaCodeBridge {
 public:
  // Sets Settings' music volume and the main camera's audio source volume.
  static void SetSettingMusicVolume(float volume);
  static void SetSettingEffectVolume(float volume);
  // The current quality level as a number; 3 without a Settings instance.
  static int SettingsGetQualityLevel();

  // The sound tables the scripts fill (see AudioEffectInfo and AudioMgr).
  static void RegisterAudioInfo(int audioEventInt, const std::string& path, const std::string& name, int inQueue,
                                float delayTime);
  static void ClearAudioInfos();
  static void RegisterSingletonAudio(const std::string& sAudioClipPath, const std::string& sAudioClipName, float fDelay);
  static void PlayUISound(const std::string& sAudioClipName);
};
