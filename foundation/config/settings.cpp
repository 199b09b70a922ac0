#include "foundation/config/settings.h"

#include "runtime/engine/clock.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/math/random.h"
#include "runtime/physics/physics.h"
#include "runtime/prefs/player_prefs.h"

namespace {
RT_STATIC_RESET(Settings, {
  Settings::_ins.reset();
  Settings::_QualityLevel = Settings::QualityLevel::Ultimate;
});
}  // namespace

void Settings::SetQualityLevel(QualityLevel level) {
  int stored = level == QualityLevel::Ultimate ? 3 : level == QualityLevel::Normal ? 2 : level == QualityLevel::Low ? 1 : 0;
  if (stored) {
    rt::PlayerPrefs::SetInt("QualitySetting", stored);
    rt::PlayerPrefs::Save();
  }
  _QualityLevel = level;
}

void Settings::Awake() {
  rt::Physics::SetGravity({0, -20, 0});
  _ins = this;
  rt::Time::SetTimeScale(1);
  using rt::PlayerPrefs;
  if (!PlayerPrefs::HasKey("volume")) PlayerPrefs::SetFloat("volume", 1);
  if (!PlayerPrefs::HasKey("soundEffect")) PlayerPrefs::SetFloat("soundEffect", 1);
  if (!PlayerPrefs::HasKey("QualitySetting")) PlayerPrefs::SetInt("QualitySetting", 2);
  if (!PlayerPrefs::HasKey("alphaValue")) PlayerPrefs::SetFloat("alphaValue", 1);
  PlayerPrefs::Save();
  switch (PlayerPrefs::GetInt("QualitySetting", 2)) {
    case 3: _QualityLevel = QualityLevel::Ultimate; break;
    case 2: _QualityLevel = QualityLevel::Normal; break;
    case 1: _QualityLevel = QualityLevel::Low; break;
    default: break;
  }
  volume = PlayerPrefs::GetInt("music_on", 0) == 1 ? PlayerPrefs::GetFloat("volume", 1) : 0.0f;
  soundEffect = PlayerPrefs::GetInt("music_effect_on", 0) == 1 ? PlayerPrefs::GetFloat("soundEffect", 1) : 0.0f;
  _chat_enable = PlayerPrefs::GetInt("chat_on", 0) == 1;
  blockFacial = PlayerPrefs::GetInt("blockFacial", 0) == 1;
}

void Settings::Start() {
  SetQualityLevel(QualityLevel::Normal);
  rt::Random::InitState(int(rt::Time::clock().UtcMicros() / 1000000));
}

void Settings::OnDestroy() {
  if (_ins.get() == this) _ins.reset();
}
