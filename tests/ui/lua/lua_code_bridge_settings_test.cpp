// The scripts' settings and application functions: quality with its stored preference, volumes
// behind their switches, the control modes re-read from the preferences, web pages and quitting.
#include <gmock/gmock.h>

#include "characters/controls/fire_joy_stick.h"
#include "characters/controls/joy_stick.h"
#include "foundation/config/settings.h"
#include "runtime/engine/application.h"
#include "runtime/prefs/player_prefs.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/lua/lua_code_bridge.h"

namespace uitest {
namespace {

using rt::PlayerPrefs;

// Cases call the bridge through script text and then check the C++ side: the Settings component,
// PlayerPrefs or the engine's static state. The settings object is not built in advance, so a case
// can first check what the same calls do while none exists.
class SettingsFacadeTest : public ScriptFacadeTest {
 protected:
  // Call this only after the checks that need the settings object to be absent, since creating it
  // changes what the bridge functions do for the rest of the case.
  Settings* MakeSettings() {
    auto* s = rt::GameObject::Create("Settings")->AddComponent<Settings>();
    Frames(1);  // its start sets the normal quality
    return s;
  }
};

TEST_F(SettingsFacadeTest, QualityLevelsAndTheirStoredPreference) {
  Run("LuaCodeBridge.SetSettingsQualityLevelLow()");
  EXPECT_FALSE(PlayerPrefs::HasKey("QualitySetting")) << "nothing without the settings object";
  // The getter's answer without a settings object is 3, which is also the level of Low. The
  // missing key above is therefore what shows that the setter did nothing.
  EXPECT_EQ(Number("LuaCodeBridge.SettingsGetQualityLevel()"), 3);
  MakeSettings();
  // Level and stored number run in opposite directions: Low is level 3 but stored as 1, Ultimate
  // is level 1 but stored as 3. Normal is 2 in both and stands last, because the settings object
  // starts at normal and a first row with it could not show a level change.
  struct Case {
    const char* call;
    int level;
    int stored;
  } cases[] = {{"SetSettingsQualityLevelLow", 3, 1},
               {"SetSettingsQualityLevelUltimate", 1, 3},
               {"SetSettingsQualityLevelNormal", 2, 2}};
  for (const Case& c : cases) {
    Run(std::string("LuaCodeBridge.") + c.call + "()");
    EXPECT_EQ(Number("LuaCodeBridge.SettingsGetQualityLevel()"), c.level) << c.call;
    EXPECT_EQ(PlayerPrefs::GetInt("QualitySetting"), c.stored) << c.call;
  }
}

TEST_F(SettingsFacadeTest, StoredVolumesApplyOnlyBehindTheirSwitches) {
  Settings* s = MakeSettings();
  // The expected volumes are the fields after the call. 0.3 for music and 0.5 for effects are the
  // values set just before it, so a row expecting them says the call left that field alone. In
  // "music on" the stored 0.8 wins over the script's argument 0.2.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, float>> prefs;  // integer switches are stored as ints
    const char* call;
    float music, effect;
  } cases[] = {
      {"music on", {{"music_on", 1}, {"volume", 0.8f}}, "SetScaleMusicVolume(0.2)", 0.8f, 0.5f},
      {"music switch missing", {{"volume", 0.8f}}, "SetScaleMusicVolume(0.2)", 0.3f, 0.5f},
      {"music switch 2 is off", {{"music_on", 2}, {"volume", 0.8f}}, "SetScaleMusicVolume(1)", 0.3f, 0.5f},
      {"effects on", {{"music_effect_on", 1}, {"soundEffect", 0.9f}}, "SetScaleEffectVolume(0.5)", 0.3f, 0.9f},
      {"resume, music missing",
       {{"music_effect_on", 1}, {"soundEffect", 0.4f}, {"volume", 0.7f}},
       "ResumeMusicAndEffectVolume()",
       0.3f,
       0.4f},
      {"resume both",
       {{"music_on", 1}, {"music_effect_on", 1}, {"soundEffect", 0.4f}, {"volume", 0.7f}},
       "ResumeMusicAndEffectVolume()",
       0.7f,
       0.4f},
  };
  for (const Case& c : cases) {
    // Each row starts from empty preferences. "music switch missing" would otherwise find the
    // music_on left by the row before it.
    PlayerPrefs::DeleteAll();
    for (const auto& [key, value] : c.prefs) {
      // The key's name picks the stored type: a key containing "_on" is written as an integer, the
      // rest as floats. A new float preference with "_on" in its name would lose its fraction
      // here.
      if (std::string_view(key).find("_on") != std::string_view::npos)
        PlayerPrefs::SetInt(key, int(value));
      else
        PlayerPrefs::SetFloat(key, value);
    }
    // The direct setters run after the preferences are stored, yet "music on" still expects the
    // stored 0.8. They must therefore change the fields without overwriting the stored volumes.
    Run("LuaCodeBridge.SetSettingMusicVolume(0.3) LuaCodeBridge.SetSettingEffectVolume(0.5)");
    Run(std::string("LuaCodeBridge.") + c.call);
    EXPECT_FLOAT_EQ(s->volume, c.music) << c.name;
    EXPECT_FLOAT_EQ(s->soundEffect, c.effect) << c.name;
  }
}

TEST_F(SettingsFacadeTest, SwitchesOpacityAndControlModes) {
  Run("LuaCodeBridge.SetSettingsAlphaValue(0.3) LuaCodeBridge.SettingsFacial(true) LuaCodeBridge.SettingsChatVoice(true)");
  EXPECT_FALSE(PlayerPrefs::HasKey("alphaValue")) << "nothing is written without the settings object";
  EXPECT_FALSE(Flag("LuaCodeBridge.SettingsGetFacial()"));
  Settings* s = MakeSettings();
  Run("LuaCodeBridge.SetSettingsAlphaValue(0.3)");
  EXPECT_FLOAT_EQ(s->alphaValue, 0.3f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("alphaValue"), 0.3f);
  // True goes first, so the second pass shows that the flags can be cleared again. The two
  // switches get opposite values, which catches a call that writes the other one's flag.
  for (bool on : {true, false}) {
    Run(std::string("LuaCodeBridge.SettingsFacial(") + (on ? "true" : "false") + ")");
    Run(std::string("LuaCodeBridge.SettingsChatVoice(") + (on ? "false" : "true") + ")");
    EXPECT_EQ(s->blockFacial, on);
    EXPECT_EQ(Flag("LuaCodeBridge.SettingsGetFacial()"), on);
    EXPECT_EQ(Flag("LuaCodeBridge.SettingsGetChatVoice()"), !on);
  }

  auto* stick = rt::GameObject::Create("Stick")->AddComponent<JoyStick>();
  auto* fire = rt::GameObject::Create("Fire")->AddComponent<FireJoyStick>();
  // The sync calls take no value and read the stored number, so both preferences must be in place
  // before the script runs.
  PlayerPrefs::SetInt("OperationDrop", 0);
  PlayerPrefs::SetInt("OperationCancelFire", 0);
  Run("LuaCodeBridge.SettingsSyncDrop() LuaCodeBridge.SettingsSyncCancelFire() LuaCodeBridge.SetJoyStickPos()");
  EXPECT_EQ(stick->dropMode, 0);
  EXPECT_EQ(fire->cancelFireMode, 0);

  Run("LuaCodeBridge.SetTargetFrameRate(45) LuaCodeBridge.SetVSyncCount(2)");
  EXPECT_EQ(rt::Application::targetFrameRate(), 45);
  EXPECT_EQ(rt::QualitySettings::vSyncCount(), 2);
}

TEST_F(SettingsFacadeTest, OnlyWebAddressesOpenAndTheForcedUpdateQuitsWhenAsked) {
  // This is the fallback address: the rows with an empty text or nil expect it to be opened.
  LuaCodeBridge::web_site_url = "https://game.example/";
  struct Case {
    const char* call;
    const char* opened;  // null: refused with an error line
  } cases[] = {
      {"OpenURL('')", "https://game.example/"},
      {"OpenURL(nil)", "https://game.example/"},
      {"OpenURL('https://game.example/news')", "https://game.example/news"},
      {"OpenURL('HTTP://Game.Example/')", "HTTP://Game.Example/"},
      {"OpenURL('file:///etc/passwd')", nullptr},
      {"OpenURL('javascript:alert(1)')", nullptr},
      {"OpenURL('http://')", nullptr},
      {"OpenForceUpdateURL(false, '')", "https://game.example/"},
  };
  for (const Case& c : cases) {
    // The list of opened addresses grows over the whole case, so each row compares it with its own
    // starting size. The log collector is new in each row for the same reason.
    const size_t before = rt::Application::openedURLs().size();
    Logs logs;
    Run(std::string("LuaCodeBridge.") + c.call);
    if (c.opened) {
      // A fatal check, because back() on an empty list would be undefined.
      ASSERT_EQ(rt::Application::openedURLs().size(), before + 1) << c.call;
      EXPECT_EQ(rt::Application::openedURLs().back(), c.opened);
      EXPECT_EQ(logs.ErrorCount(), 0) << c.call;
    } else {
      EXPECT_EQ(rt::Application::openedURLs().size(), before) << c.call;
      EXPECT_EQ(logs.ErrorCount(), 1) << c.call;
    }
  }
  // The last row passed false as first argument, so it opened the address without asking for a
  // quit. This has to be checked before the next call, which does quit.
  EXPECT_FALSE(rt::Application::quitRequested());
  EXPECT_FALSE(Flag("LuaCodeBridge.HasQuitDialog()"));
  Run("LuaCodeBridge.OpenForceUpdateURL(true, 'https://game.example/apk')");
  EXPECT_EQ(rt::Application::openedURLs().back(), "https://game.example/apk");
  EXPECT_TRUE(rt::Application::quitRequested());
}

// Each quit function on its own: a quit, once recorded, stays for the process.
class QuitFacadeTest : public SettingsFacadeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(QuitFacadeTest, Quits) {
  // The flag must be clear at the start, or the check after the call would pass even if the
  // function did nothing.
  EXPECT_FALSE(rt::Application::quitRequested());
  Run(std::string("LuaCodeBridge.") + GetParam() + "()");
  EXPECT_TRUE(rt::Application::quitRequested());
  EXPECT_EQ(rt::Application::quitExitCode(), 0);
}

// The names are spliced into script text, so they must match the bound functions letter for
// letter, odd spelling included.
INSTANTIATE_TEST_SUITE_P(EveryQuit, QuitFacadeTest, ::testing::Values("Quit", "AppalicationQuitGame", "QuitGame"));

}  // namespace
}  // namespace uitest
