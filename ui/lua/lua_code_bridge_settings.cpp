// The scripts' settings and application functions: quality, volumes, switches, the touch controls'
// modes and placements, frame rate, web pages and quitting.
#include <string>

#include "characters/controls/fire_joy_stick.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/movement_ui.h"
#include "characters/controls/throw_joy_stick.h"
#include "foundation/config/settings.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"
#include "runtime/prefs/player_prefs.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

// Without a Settings instance the request is dropped, not kept for later, so a script that picks a
// level too early has to ask again.
void SetQuality(QualityLevel level) {
  if (Settings::ins()) Settings::SetQualityLevel(level);
}

// A key that was never stored reads as 0 and so counts as off; only the stored value 1 turns a
// switch on.
bool SwitchOn(const char* key) { return rt::PlayerPrefs::GetInt(key, 0) == 1; }

// Downloaded scripts choose the address: only web pages open, never files or other programs.
bool IsWebAddress(std::string_view url) {
  auto starts = [&](std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
      if (char(std::tolower(static_cast<unsigned char>(url[i]))) != scheme[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

// An empty address stands for web_site_url, which goes through the same check as an address from a
// script. A refusal is logged and nothing is raised, so the caller can't tell that no page opened.
void Open(std::string_view url) {
  const std::string address = url.empty() ? LuaCodeBridge::web_site_url : std::string(url);
  if (!IsWebAddress(address)) {
    rt::Debug::LogError("OpenURL refused an address that is not http or https: " + address);
    return;
  }
  rt::Application::OpenURL(address);
}

}  // namespace

void LuaCodeBridge::SetSettingsQualityLevelLow() { SetQuality(QualityLevel::Low); }
void LuaCodeBridge::SetSettingsQualityLevelNormal() { SetQuality(QualityLevel::Normal); }
void LuaCodeBridge::SetSettingsQualityLevelUltimate() { SetQuality(QualityLevel::Ultimate); }

// Scripts get the level as an integer, or 3 while there is no Settings instance.
int LuaCodeBridge::SettingsGetQualityLevel() { return Settings::ins() ? int(Settings::_QualityLevel) : 3; }

void LuaCodeBridge::SettingsSyncMovementUI() {
  if (JoyStick* stick = JoyStick::ins()) stick->SyncFromSettings();
}

// The fire and throw sticks are looked up separately, so one that is absent doesn't keep the other
// from being updated.
void LuaCodeBridge::SettingsSyncCancelFire() {
  if (FireJoyStick* fire = FireJoyStick::ins()) fire->SyncCancelFireMode();
  if (ThrowJoyStick* toss = ThrowJoyStick::ins()) toss->SyncCancelFireMode();
}

void LuaCodeBridge::SettingsSyncDrop() {
  if (JoyStick* stick = JoyStick::ins()) stick->SyncDropMode();
}

void LuaCodeBridge::SetJoyStickPos() {
  if (SetMovementUIMgr* layout = SetMovementUIMgr::ins()) layout->SetPos();
}

// Without a Settings instance nothing changes, the stored preference included. Otherwise the value
// goes to the settings field, to the canvas if its holder exists, and to the preferences. Save
// runs on each call, so a slider that calls this while it is dragged saves at each step.
void LuaCodeBridge::SetSettingsAlphaValue(float alpha) {
  Settings* s = Settings::ins();
  if (!s) return;
  s->alphaValue = alpha;
  if (SetJoystickAlpha* holder = SetJoystickAlpha::ins()) holder->changeCanvasAlpha(alpha);
  rt::PlayerPrefs::SetFloat("alphaValue", alpha);
  rt::PlayerPrefs::Save();
}

void LuaCodeBridge::SetSettingMusicVolume(float volume) {
  if (Settings::ins()) Settings::ApplyMusicVolume(volume);
}

void LuaCodeBridge::SetSettingEffectVolume(float volume) {
  if (Settings::ins()) Settings::ApplyEffectVolume(volume);
}

// The argument is unused: the volume applied is the one stored under "volume", and only while
// "music_on" is 1. With the switch off the current volume is left alone rather than set to zero.
void LuaCodeBridge::SetScaleMusicVolume(float) {
  if (Settings::ins() && SwitchOn("music_on")) SetSettingMusicVolume(rt::PlayerPrefs::GetFloat("volume"));
}

// Works as SetScaleMusicVolume does, with the "music_effect_on" switch and the volume stored under
// "soundEffect".
void LuaCodeBridge::SetScaleEffectVolume(float) {
  if (Settings::ins() && SwitchOn("music_effect_on")) SetSettingEffectVolume(rt::PlayerPrefs::GetFloat("soundEffect"));
}

// Puts the stored volumes back, each under its own switch. It needs no Settings check here because
// both setters make one.
void LuaCodeBridge::ResumeMusicAndEffectVolume() {
  if (SwitchOn("music_on")) SetSettingMusicVolume(rt::PlayerPrefs::GetFloat("volume"));
  if (SwitchOn("music_effect_on")) SetSettingEffectVolume(rt::PlayerPrefs::GetFloat("soundEffect"));
}

void LuaCodeBridge::SettingsChatVoice(bool boo) {
  if (Settings* s = Settings::ins()) s->_chat_enable = boo;
}

// Reads false without a Settings instance, the same answer as for chat switched off.
bool LuaCodeBridge::SettingsGetChatVoice() {
  const Settings* s = Settings::ins();
  return s && s->_chat_enable;
}

void LuaCodeBridge::SettingsFacial(bool boo) {
  if (Settings* s = Settings::ins()) s->blockFacial = boo;
}

bool LuaCodeBridge::SettingsGetFacial() {
  const Settings* s = Settings::ins();
  return s && s->blockFacial;
}

void LuaCodeBridge::SetTargetFrameRate(int targetFrameRate) { rt::Application::SetTargetFrameRate(targetFrameRate); }
void LuaCodeBridge::SetVSyncCount(int vSyncCount) { rt::QualitySettings::SetVSyncCount(vSyncCount); }

// The quit doesn't depend on the page: with quit set, the application ends even if Open refused
// the address. Opening comes first so that the page is requested before the application goes.
void LuaCodeBridge::OpenForceUpdateURL(bool quit, std::string_view url) {
  Open(url);
  if (quit) rt::Application::Quit();
}

void LuaCodeBridge::OpenURL(std::string_view url) { Open(url); }
void LuaCodeBridge::Quit() { rt::Application::Quit(); }
void LuaCodeBridge::AppalicationQuitGame() { rt::Application::Quit(); }
void LuaCodeBridge::QuitGame() { rt::Application::Quit(); }
bool LuaCodeBridge::HasQuitDialog() { return false; }

// The texts are the names that scripts call, so renaming a C++ method must leave its text as it
// is, odd spellings included.
void LuaCodeBridge::DescribeSettings(rt::TypeBuilder<LuaCodeBridge>& t) {
  using B = LuaCodeBridge;
  t.Method("SetSettingsQualityLevelLow", &B::SetSettingsQualityLevelLow);
  t.Method("SetSettingsQualityLevelNormal", &B::SetSettingsQualityLevelNormal);
  t.Method("SetSettingsQualityLevelUltimate", &B::SetSettingsQualityLevelUltimate);
  t.Method("SettingsGetQualityLevel", &B::SettingsGetQualityLevel);
  t.Method("SettingsSyncMovementUI", &B::SettingsSyncMovementUI);
  t.Method("SettingsSyncCancelFire", &B::SettingsSyncCancelFire);
  t.Method("SettingsSyncDrop", &B::SettingsSyncDrop);
  t.Method("SetJoyStickPos", &B::SetJoyStickPos);
  t.Method("SetSettingsAlphaValue", &B::SetSettingsAlphaValue);
  t.Method("SetSettingMusicVolume", &B::SetSettingMusicVolume);
  t.Method("SetSettingEffectVolume", &B::SetSettingEffectVolume);
  t.Method("SetScaleMusicVolume", &B::SetScaleMusicVolume);
  t.Method("SetScaleEffectVolume", &B::SetScaleEffectVolume);
  t.Method("ResumeMusicAndEffectVolume", &B::ResumeMusicAndEffectVolume);
  t.Method("SettingsChatVoice", &B::SettingsChatVoice);
  t.Method("SettingsGetChatVoice", &B::SettingsGetChatVoice);
  t.Method("SettingsFacial", &B::SettingsFacial);
  t.Method("SettingsGetFacial", &B::SettingsGetFacial);
  t.Method("SetTargetFrameRate", &B::SetTargetFrameRate);
  t.Method("SetVSyncCount", &B::SetVSyncCount);
  t.Method("OpenForceUpdateURL", &B::OpenForceUpdateURL);
  t.Method("OpenURL", &B::OpenURL);
  t.Method("Quit", &B::Quit);
  t.Method("AppalicationQuitGame", &B::AppalicationQuitGame);
  t.Method("QuitGame", &B::QuitGame);
  t.Method("HasQuitDialog", &B::HasQuitDialog);
}
