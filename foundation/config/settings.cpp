/*
 * Turns stored preferences into the live state of one Settings component and keeps the audio
 * listeners in step with it. Awake registers the component as the live instance, fills in missing
 * preferences and loads the volumes and switches. The static functions then work through that
 * instance and tolerate its absence. A local listener that can be hung under a character
 * alternates with a global one that outlives scenes: attaching the local one disables the global,
 * destroying it enables the global again.
 */
#include "foundation/config/settings.h"

#include <charconv>

#include "foundation/util/utils.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/application.h"
#include "runtime/engine/datetime.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/random.h"
#include "runtime/physics/physics.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/render/camera.h"
#include "runtime/render/texture.h"

// A friend of Settings, so it can clear the private references. The volumes and switches need no
// reset here because they belong to the instance.
struct SettingsReset {
  static void Run() {
    Settings::ins_.reset();
    Settings::globalAudioListener_.reset();
    Settings::_QualityLevel = QualityLevel::Ultimate;
  }
};
RT_STATIC_RESET(Settings, { SettingsReset::Run(); });

namespace {

// The literal's type picks the overload and so the stored type: "volume" needs 1.0f, since a plain
// 1 would go through SetInt while Awake reads the key with GetFloat.
void SetDefault(const char* key, float value) {
  if (!rt::PlayerPrefs::HasKey(key)) rt::PlayerPrefs::SetFloat(key, value);
}
void SetDefault(const char* key, int value) {
  if (!rt::PlayerPrefs::HasKey(key)) rt::PlayerPrefs::SetInt(key, value);
}

}  // namespace

rt::AudioSource* Settings::MainCameraAudioSource() {
  rt::Camera* cam = rt::Camera::main();
  return cam ? cam->GetComponent<rt::AudioSource>() : nullptr;
}

void Settings::Awake() {
  rt::Physics::SetGravity({0, -20, 0});
  // Created once and then reused by the Settings of later scenes, as the object is kept across
  // scene loads.
  if (!globalAudioListener_) {
    auto* go = rt::GameObject::Create("GlobalAudioListener");
    rt::Object::KeepAcrossScenes(go);
    globalAudioListener_ = go->AddComponent<rt::AudioListener>();
  }
  globalAudioListener_->SetEnabled(false);
  // The previous instance gives up its local listener before ins_ moves on, because the static
  // functions reach just the instance held there.
  if (Settings* other = ins_.get(); other && other != this) other->DestroyAudioListener();
  ins_ = this;
  if (rt::Camera::main()) {
    auto* follow = rt::GameObject::Create("LocalAudioListener");
    follow->AddComponent<rt::AudioListener>();
    AudioListenerFollow = follow;
  }
  _JoyStickInput = !rt::Application::isEditor();

  rt::Time::SetTimeScale(1);
  SetDefault("volume", 1.0f);
  SetDefault("soundEffect", 1.0f);
  SetDefault("QualitySetting", 2);
  SetDefault("alphaValue", 1.0f);
  rt::PlayerPrefs::Save();
  // Any other stored number leaves _QualityLevel at the value it already had.
  switch (rt::PlayerPrefs::GetInt("QualitySetting", 2)) {
    case 3:
      _QualityLevel = QualityLevel::Ultimate;
      break;
    case 2:
      _QualityLevel = QualityLevel::Normal;
      break;
    case 1:
      _QualityLevel = QualityLevel::Low;
      break;
    default:
      break;
  }
  // The switch wins over the level: with "volume" at 0.6 and "music_on" missing or 0, the live
  // volume is 0. The 0.6 stays in the preferences for when the switch is on.
  volume = rt::PlayerPrefs::GetInt("music_on", 0) == 1 ? rt::PlayerPrefs::GetFloat("volume", 1) : 0.0f;
  // Writes through ins(), so ins_ must already point to this object.
  ApplyMusicVolume(volume);
  soundEffect = rt::PlayerPrefs::GetInt("music_effect_on", 0) == 1 ? rt::PlayerPrefs::GetFloat("soundEffect", 1) : 0.0f;
  ApplyEffectVolume(soundEffect);
  _chat_enable = rt::PlayerPrefs::GetInt("chat_on", 0) == 1;
  blockFacial = rt::PlayerPrefs::GetInt("blockFacial", 0) == 1;
}

void Settings::Start() {
  SetQualityLevel(QualityLevel::Normal);
  rt::Random::InitState(int(Utils::GetTimestampSeconds()));
  rt::QualitySettings::SetSkinWeights(rt::SkinWeights::FourBones);
}

void Settings::OnDestroy() {
  // An older instance destroyed after its replacement woke must not clear the newer registration.
  if (ins_.get() == this) ins_.reset();
  DestroyAudioListener();
}

void Settings::SetQualityLevel(QualityLevel level) {
  // Stored numbers run opposite to the enum: Ultimate is 1 in the enum but stored as 3, and Low is
  // 3 but stored as 1. A plain cast would swap them.
  int stored = level == QualityLevel::Ultimate ? 3
               : level == QualityLevel::Normal ? 2
               : level == QualityLevel::Low    ? 1
                                               : 0;
  if (stored != 0) {
    rt::PlayerPrefs::SetInt("QualitySetting", stored);
    rt::PlayerPrefs::Save();
  }
  _QualityLevel = level;
}

void Settings::ApplyMusicVolume(float volume) {
  if (Settings* s = ins()) s->volume = volume;
  if (rt::AudioSource* src = MainCameraAudioSource()) src->SetVolume(volume);
}

// Nothing is pushed to an audio source here; players of effects read the value through
// EffectVolume().
void Settings::ApplyEffectVolume(float volume) {
  if (Settings* s = ins()) s->soundEffect = volume;
}

void Settings::SetAudioListenerParentTranform(rt::Transform* who) {
  Settings* s = ins_.get();
  if (!s) return;
  if (rt::GameObject* follow = s->AudioListenerFollow.get()) {
    // Tests for a live object and not just for null, so a destroyed transform also detaches the
    // listener.
    if (rt::IsAlive(who))
      follow->transform()->SetParent(who, false);
    else
      follow->transform()->SetParent(nullptr, true);
  }
  if (globalAudioListener_) globalAudioListener_->SetEnabled(false);
}

void Settings::DestroyAudioListener() {
  // Destroyed at once, so the local listener is gone before the global one is enabled.
  if (rt::GameObject* follow = AudioListenerFollow.get()) rt::Object::DestroyImmediate(follow);
  AudioListenerFollow.reset();
  if (globalAudioListener_) globalAudioListener_->SetEnabled(true);
}

// Leaves `volume` alone, as ResumeAudio restores the music from it. The effects level has a single
// save slot, so each pause must be followed by its resume before the next.
void Settings::PauseAudio() {
  if (rt::AudioSource* src = MainCameraAudioSource()) src->SetVolume(PauseVolume);
  tempSoundEffect = soundEffect;
  soundEffect = 0;
  rt::Debug::Log("Pause audio ---------------------------");
}

void Settings::ResumeAudio() {
  if (rt::AudioSource* src = MainCameraAudioSource()) src->SetVolume(volume);
  soundEffect = tempSoundEffect;
  rt::Debug::Log("Resume audio ---------------------------");
}

std::string Settings::GetDateFromTimeStamp(const std::string& timeStamp, const std::string& type) {
  bool full = type == "YYMMDDHHMMSS";
  if (!full && type != "YYMMDD") return "";
  int64_t seconds = 0;
  const char* end = timeStamp.data() + timeStamp.size();
  auto [ptr, ec] = std::from_chars(timeStamp.data(), end, seconds);
  // Requires the whole text to be consumed: "12x" stops at the x and is refused, as are an empty
  // text and a number too big for 64 bits.
  if (timeStamp.empty() || ec != std::errc() || ptr != end) return "";
  // The calendar runs from year 1 to 9999.
  constexpr int64_t kMinSeconds = -62135596800, kMaxSeconds = 253402300799;
  // The one-day margin at both ends keeps the date inside the calendar after the shift to local
  // time.
  if (seconds < kMinSeconds + 86400 || seconds > kMaxSeconds - 86400) return "";
  rt::DateTime epoch(1970, 1, 1, 0, 0, 0, 0, rt::DateTimeKind::Utc);
  rt::DateTime local = epoch.AddTicks(seconds * rt::TimeSpan::kTicksPerSecond).ToLocalTime();
  std::string date =
      std::to_string(local.Year()) + "-" + std::to_string(local.Month()) + "-" + std::to_string(local.Day());
  if (!full) return date;
  char time[16];
  // Hours are not padded but minutes and seconds are: "3661" in a UTC zone gives "1970-1-1
  // 1:01:01".
  std::snprintf(time, sizeof time, "%d:%02d:%02d", local.Hour(), local.Minute(), local.Second());
  return date + "   " + time;
}

// Checked once, at this object's start; a later change of level neither removes nor restores it.
void DestroyWhenQualityLow::Start() {
  if (Settings::ins() && Settings::_QualityLevel == QualityLevel::Low) rt::Object::Destroy(gameObject());
}
void DestroyWhenQualityNormal::Start() {
  if (Settings::ins() && Settings::_QualityLevel == QualityLevel::Normal) rt::Object::Destroy(gameObject());
}

RT_TYPE(QualityLevel) { RT_ENUM_VALUES(t, QualityLevel, Ultimate, Normal, Low); }
RT_TYPE(Settings, rt::ScriptBehaviour) {
  t.Field("PauseVolume", &Settings::PauseVolume);
  t.Field("volume", &Settings::volume).Ignore();
  t.Field("soundEffect", &Settings::soundEffect).Ignore();
  t.Field("alphaValue", &Settings::alphaValue).Ignore();
  t.Field("_chat_enable", &Settings::_chat_enable).Ignore();
  t.Field("blockFacial", &Settings::blockFacial).Ignore();
}
RT_TYPE(DestroyWhenQualityLow, rt::ScriptBehaviour) {}
RT_TYPE(DestroyWhenQualityNormal, rt::ScriptBehaviour) {}

rt::AudioListener* Settings::GlobalAudioListener() { return globalAudioListener_.get(); }
