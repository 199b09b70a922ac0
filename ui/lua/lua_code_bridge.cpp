#include "ui/lua/lua_code_bridge.h"

#include "foundation/config/settings.h"
#include "runtime/audio/audio.h"

void LuaCodeBridge::SetSettingMusicVolume(float volume) {
  if (Settings* s = Settings::ins()) s->volume = volume;
  if (rt::AudioSource* src = Settings::MainCameraAudioSource()) src->SetVolume(volume);
}

void LuaCodeBridge::SetSettingEffectVolume(float volume) {
  if (Settings* s = Settings::ins()) s->soundEffect = volume;
}

int LuaCodeBridge::SettingsGetQualityLevel() { return Settings::ins() ? int(Settings::_QualityLevel) : 3; }
