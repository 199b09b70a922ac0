#pragma once
// The player's settings for the running game (volumes, quality, control opacity, chat and
// facial switches), loaded from the preferences at creation; sets the physics gravity and owns
// the game's two audio listeners (a global one kept across scenes, a local one that follows the
// own character).
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class PlayerRootScript;

enum class QualityLevel : int { Ultimate = 1, Normal = 2, Low = 3 };

class Settings : public rt::ScriptBehaviour {
 public:
  static Settings* ins() { return ins_.get(); }
  static rt::AudioListener* GlobalAudioListener();
  static inline QualityLevel _QualityLevel = QualityLevel::Ultimate;
  // The effects volume of the live settings, 0 without them.
  static float EffectVolume() { return ins_ ? ins_->soundEffect : 0.0f; }

  bool _showPlayerCubeRenderer = false;
  bool _JoyStickInput = true;
  rt::Ref<rt::GameObject> AudioListenerFollow;
  float volume = 0;
  float soundEffect = 0;
  float alphaValue = 1;
  float PauseVolume = 0;
  float tempSoundEffect = 0;
  bool _chat_enable = false;
  bool blockFacial = false;

  // Stores "QualitySetting" (3, 2 or 1) for the three levels and saves; any level sets _QualityLevel.
  static void SetQualityLevel(QualityLevel level);
  // Moves the local listener under `who` keeping its local placement, or detaches it keeping its
  // world placement for null; then disables the global listener.
  static void SetAudioListenerParentTranform(rt::Transform* who);
  // The same with the hip of the character `who`; detaches when `who` or its hip is missing.
  static void SetAudioListenerParent(PlayerRootScript* who);
  void DestroyAudioListener();
  void PauseAudio();
  void ResumeAudio();
  // "yyyy-M-d" for "YYMMDD", "yyyy-M-d   H:mm:ss" for "YYMMDDHHMMSS" (local time of the epoch plus
  // `timeStamp` seconds); "" for another type or a text that is not a whole number of seconds in
  // the calendar's range.
  static std::string GetDateFromTimeStamp(const std::string& timeStamp, const std::string& type);
  // No bloom pass exists to switch, so the quality options calling these change nothing.
  void EnableBloom() {}
  void DisableBloom() {}
  // A debug-drawing hook of the editor; the client draws no gizmos.
  void OnGizmos111() {}

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The main camera's audio source, or null.
  static rt::AudioSource* MainCameraAudioSource();
  // The music volume into the live settings and the main camera's audio source; the effect volume
  // into the live settings (the scripts' bridge sets them the same way).
  static void ApplyMusicVolume(float volume);
  static void ApplyEffectVolume(float volume);

 private:
  static inline rt::Ref<Settings> ins_;
  static inline rt::Ref<rt::AudioListener> globalAudioListener_;
  friend struct SettingsReset;
};

// Destroys its object at start when the quality level is low (or normal, for the second).
class DestroyWhenQualityLow : public rt::ScriptBehaviour {
 public:
  void Start() override;
};
class DestroyWhenQualityNormal : public rt::ScriptBehaviour {
 public:
  void Start() override;
};
