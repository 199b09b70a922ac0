/*
 * Plays clips on game objects at the effect volume and supplies the effect and music volumes. The
 * two PlayInGameSound overloads differ in where the clip comes from; both then use IdleSource,
 * which gives no source while the old sound lasts, and PlayAtEffectVolume, which asks GetVolume at
 * each start.
 */
#include "combat/audio/audio_mgr.h"

#include "combat/audio/audio_loader.h"
#include "foundation/config/settings.h"
#include "foundation/util/extension.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/math/random.h"
#include "runtime/prefs/player_prefs.h"

RT_STATIC_RESET(AudioMgr, {
  AudioMgr::m_pAudioSource.reset();
  AudioMgr::m_pAudioInfoDict.clear();
  AudioMgr::m_fTempUIVolume = -1;
});

namespace {

// The object's source (added when missing), or null when it still sounds: a new sound is not
// queued.
rt::AudioSource* IdleSource(rt::GameObject* go) {
  auto* src = Extension::FetchComponent<rt::AudioSource>(go);
  return src && !src->isPlaying() ? src : nullptr;
}

void PlayAtEffectVolume(rt::AudioSource* src, rt::AudioClip* clip) {
  src->SetPlayOnAwake(false);
  src->SetVolume(AudioMgr::GetVolume());
  src->SetClip(clip);
  src->Play();
}

}  // namespace

void AudioMgr::Awake() { rt::Object::KeepAcrossScenes(gameObject()); }

void AudioMgr::Start() { m_pAudioSource = GetComponentInChildren<rt::AudioSource>(); }

void AudioMgr::OnDestroy() {
  m_pAudioSource.reset();
  m_pAudioInfoDict.clear();
}

void AudioMgr::RegisterSingletonAudio(const std::string& sAudioClipPath, const std::string& sAudioClipName,
                                      float fDelay) {
  m_pAudioInfoDict[sAudioClipName] = AudioInfo{sAudioClipPath, sAudioClipName, fDelay};
}

void AudioMgr::PlayUISound(const std::string&) {}

void AudioMgr::PlayInGameSound(rt::GameObject* pGO, std::string_view sAudioClipName) {
  if (!rt::IsAlive(pGO)) return;
  rt::AudioClip* clip = AudioLoader::ins() ? AudioLoader::ins()->LoadClip("Sounds", sAudioClipName) : nullptr;
  // A null clip is still set, so after a failed load the source does not play its previous clip
  // again.
  if (rt::AudioSource* src = IdleSource(pGO)) PlayAtEffectVolume(src, clip);
}

void AudioMgr::PlayInGameSound(rt::GameObject* pGO, const std::vector<rt::Ref<rt::AudioClip>>* pAudioClipNameList) {
  if (!pAudioClipNameList || !rt::IsAlive(pGO)) return;
  // Fetched before the list is checked for entries, so an empty list can still add a source to the
  // object.
  rt::AudioSource* src = IdleSource(pGO);
  if (!src || pAudioClipNameList->empty()) return;
  const auto& list = *pAudioClipNameList;
  PlayAtEffectVolume(src, list[size_t(rt::Random::Range(0, int(list.size())))].get());
}

float AudioMgr::GetVolume() {
  if (Settings* s = Settings::ins()) {
    // Forgetting the stored value makes the next call without settings read the preferences
    // afresh.
    m_fTempUIVolume = -1;
    return s->soundEffect;
  }
  // -1 works as the mark because a muted effect volume is stored as 0, which must count as already
  // read. The manager's own source gets the volume only on this first read.
  if (m_fTempUIVolume == -1) {
    m_fTempUIVolume = rt::PlayerPrefs::GetInt("music_effect_on") == 1 ? rt::PlayerPrefs::GetFloat("soundEffect") : 0.0f;
    if (m_pAudioSource) m_pAudioSource->SetVolume(m_fTempUIVolume);
  }
  return m_fTempUIVolume;
}

float AudioMgr::GetBGMVolume() {
  if (Settings* s = Settings::ins()) return s->volume;
  // Unlike the effect volume, this is read from the preferences at each call, so a change shows at
  // once.
  return rt::PlayerPrefs::GetInt("music_on") == 1 ? rt::PlayerPrefs::GetFloat("volume") : 0.0f;
}
