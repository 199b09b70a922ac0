#include "ui/lua/lua_code_bridge.h"

#include "combat/audio/audio_effect_info.h"
#include "combat/audio/audio_mgr.h"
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

void LuaCodeBridge::RegisterAudioInfo(int audioEventInt, const std::string& path, const std::string& name, int inQueue,
                                      float delayTime) {
  AudioEffectInfo::RegisterAudioInfo(audioEventInt, path, name, inQueue, delayTime);
}

void LuaCodeBridge::ClearAudioInfos() { AudioEffectInfo::ClearAudioInfos(); }

void LuaCodeBridge::RegisterSingletonAudio(const std::string& sAudioClipPath, const std::string& sAudioClipName,
                                           float fDelay) {
  AudioMgr::RegisterSingletonAudio(sAudioClipPath, sAudioClipName, fDelay);
}

void LuaCodeBridge::PlayUISound(const std::string& sAudioClipName) { AudioMgr::PlayUISound(sAudioClipName); }
