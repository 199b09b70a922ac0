// Reflection of the sound components, so scene objects and weapon templates carry them.
#include "combat/audio/audio_clip_list.h"
#include "combat/audio/audio_effect_mgr.h"
#include "combat/audio/audio_loader.h"
#include "combat/audio/audio_mgr.h"
#include "combat/audio/audio_volume.h"
#include "combat/audio/auto_destroy_audio.h"
#include "combat/audio/battle_bg_audio.h"
#include "combat/audio/common_audio.h"
#include "combat/audio/explosion_audio_process.h"
#include "combat/audio/gun_sound_source.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(AudioEvents) {
  using E = AudioEvents;
  // The events are listed by name, so a new one has to be added here as well as in the enum before
  // it can be found by name.
  RT_ENUM_VALUES(t, E, none, gameStart, doubleKill, tripleKill, leftTow, blackHole, king, firstBlood, weaponSpawn,
                 exceed, quitGame, roundTime4, roundTime3, Explosion);
}

RT_TYPE(AudioEffectMgr, rt::ScriptBehaviour) {
  // Only the waiting limit is registered. The current and next events with their times are left
  // out, as they are playing state and not something to author.
  t.Field("queueAbandonTime", &AudioEffectMgr::queueAbandonTime);
  t.Method("PostAudioEvent", &AudioEffectMgr::PostAudioEvent);
}

// Only LoadAudio, which takes strings, is registered; LoadClip with its string views is left to
// C++ callers.
RT_TYPE(AudioLoader, rt::ScriptBehaviour) { t.Method("LoadAudio", &AudioLoader::LoadAudio); }
RT_TYPE(AudioMgr, rt::ScriptBehaviour) {}
RT_TYPE(AudioVolume, rt::ScriptBehaviour) {}
RT_TYPE(CommonAudio, rt::ScriptBehaviour) {}

RT_TYPE(AutoDestroyAudio, rt::ScriptBehaviour) {
  t.Field("clip", &AutoDestroyAudio::clip);
  t.Field("volume", &AutoDestroyAudio::volume);
}

// A plain value type with no registered base, unlike the components around it.
RT_TYPE(ExplosionAudioInfo) {
  t.Field("clip", &ExplosionAudioInfo::clip);
  t.Field("volume", &ExplosionAudioInfo::volume);
}

RT_TYPE(ExplosionAudioProcess, rt::ScriptBehaviour) {
  t.Field("timeInSec", &ExplosionAudioProcess::timeInSec);
  t.Field("maxCount", &ExplosionAudioProcess::maxCount);
}

RT_TYPE(BattleBgAudio, rt::ScriptBehaviour) {
  t.Field("clips", &BattleBgAudio::clips);
  t.Field("stop", &BattleBgAudio::stop);
  t.Method("PlayLobby", &BattleBgAudio::PlayLobby);
  t.Method("Play", &BattleBgAudio::Play);
  t.Method("ChangeLevel", &BattleBgAudio::ChangeLevel);
  t.Method("Stop", &BattleBgAudio::Stop);
  t.Method("Resume", &BattleBgAudio::Resume);
}

RT_TYPE(GameLiginAudioPlay, rt::ScriptBehaviour) {}

// The order of the array has to be kept, because a clip's index is its id.
RT_TYPE(AudioClipList, rt::DataAsset) { t.Field("audioClips", &AudioClipList::audioClips); }

RT_TYPE(AimSound::EnvironmentType) { RT_ENUM_VALUES(t, AimSound::EnvironmentType, outdoor, indoor); }

RT_TYPE(AimSound::GunSoundSetting::GunSoundElement) {
  using E = AimSound::GunSoundSetting::GunSoundElement;
  t.Field("name", &E::name);
  t.Field("loopEditorClips", &E::loopEditorClips);
  t.Field("endEditorClips", &E::endEditorClips);
  t.Field("loopClipIDs", &E::loopClipIDs);
  t.Field("endClipIDs", &E::endClipIDs);
  t.Field("useLowPassFilter", &E::useLowPassFilter);
  t.Field("lowpassResonanceQ", &E::lowpassResonanceQ);
  t.Field("lowPassFilterCurve", &E::lowPassFilterCurve);
  t.Field("isReverb", &E::isReverb);
  t.Field("volume", &E::volume);
  t.Field("volumeCurve", &E::volumeCurve);
  t.Field("spatialBlendCurve", &E::spatialBlendCurve);
  // Filled at run time from the authored arrays or a packed list.
  t.Field("loopClips", &E::loopClips).Ignore();
  // Ignore is set on both run-time arrays, while the editor clips and clip IDs they are filled
  // from are registered as ordinary fields.
  t.Field("endClips", &E::endClips).Ignore();
}

RT_TYPE(AimSound::GunSoundSetting, rt::ScriptBehaviour) {
  using S = AimSound::GunSoundSetting;
  t.Field("shotLoopInterval", &S::shotLoopInterval);
  t.Field("needRepack", &S::needRepack);
  t.Field("sounds", &S::sounds);
  t.Field("environments", &S::environments);
  // Registered with a getter alone, so it can be read by name but not assigned.
  t.Property("isOneShot", &S::isOneShot);
}

RT_TYPE(AimSound::GunSoundSource, rt::ScriptBehaviour) {
  using S = AimSound::GunSoundSource;
  t.Field("setting", &S::setting);
  t.Field("shot", &S::shot);
  // The underscore fields are marked Private and Serialized: they hold the stored values, while
  // code working by name is meant to use the public properties further down where there is one.
  t.Field("_volume", &S::_volume).Private().Serialized();
  t.Field("_reverbVolume", &S::_reverbVolume).Private().Serialized();
  t.Field("rolloff", &S::rolloff);
  t.Field("_environmentType", &S::_environmentType).Private().Serialized();
  t.Field("_priority", &S::_priority).Private().Serialized();
  t.Field("_maxDistance", &S::_maxDistance).Private().Serialized();
  t.Field("_outputAudioMixerGroup", &S::_outputAudioMixerGroup).Private().Serialized();
  t.Field("playOnAwake", &S::playOnAwake);
  t.Field("destroyAfterStop", &S::destroyAfterStop);
  // Assigning by name runs SetVolume, whereas the _volume entry binds the member itself;
  // reverbVolume and _reverbVolume are paired the same way.
  t.Property("volume", &S::volume, &S::SetVolume);
  t.Property("reverbVolume", &S::reverbVolume, &S::SetReverbVolume);
  // Has no setter: the state can be read by name, and stopping goes through Stop.
  t.Property("needStop", &S::needStop);
  // The cast picks the Play that takes no arguments, since the bare name of an overloaded method
  // does not tell the compiler which one to bind.
  t.Method("Play", static_cast<void (S::*)()>(&S::Play));
  t.Method("Stop", &S::Stop);
}
