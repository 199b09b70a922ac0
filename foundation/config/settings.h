#pragma once
// The player's settings for the running game: volumes, quality, opacity; sets the physics gravity.
#include "runtime/engine/component.h"

class Settings : public rt::MonoBehaviour {
 public:
  enum class QualityLevel : int { Ultimate = 1, Normal = 2, Low = 3 };

  static Settings* ins() { return _ins.get(); }
  static inline rt::Ref<Settings> _ins;
  static inline QualityLevel _QualityLevel = QualityLevel::Ultimate;

  // Sound-effect volume of one-shot sounds; 0 without a live instance.
  static float EffectVolume() { return _ins ? _ins->soundEffect : 0.0f; }
  static void SetQualityLevel(QualityLevel level);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  float volume = 0;
  float soundEffect = 0;
  float alphaValue = 1;
  float PauseVolume = 0;
  float tempSoundEffect = 0;
  bool _chat_enable = false;
  bool blockFacial = false;
};
