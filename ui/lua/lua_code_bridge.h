#pragma once
// The static facade the scripts call (the settings part of it so far).
class LuaCodeBridge {
 public:
  // Sets Settings' music volume and the main camera's audio source volume.
  static void SetSettingMusicVolume(float volume);
  static void SetSettingEffectVolume(float volume);
  // The current quality level as a number; 3 without a Settings instance.
  static int SettingsGetQualityLevel();
};
