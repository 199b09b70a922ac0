// Player settings: stored preferences and defaults, quality, gravity, the two listeners, pause
// and the date helper.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/config/settings.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/application.h"
#include "runtime/engine/datetime.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/physics.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/render/camera.h"
#include "runtime/render/texture.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

namespace fs = std::filesystem;
using rt::PlayerPrefs;

// Gives each test its own preferences file in a temporary directory. The directory is declared
// before the path because the path is built from it.
class SettingsTest : public enginetest::EngineTest {
 protected:
  // The path is set before the reload, so the store reads this test's file and drops values held
  // from an earlier test.
  void SetUp() override {
    EngineTest::SetUp();
    PlayerPrefs::SetFilePath(file.string());
    PlayerPrefs::ReloadForTests();
  }
  // The engine goes down first, so a preference written during its teardown would still land in
  // this test's file.
  void TearDown() override {
    EngineTest::TearDown();
    PlayerPrefs::SetFilePath("");
  }
  // A scene camera tagged as the main one, with the music source.
  rt::AudioSource* MakeMainCamera() {
    auto* cam = rt::GameObject::Create("Main Camera");
    // The tests that need the music source call this before MakeSettings, so the tagged camera is
    // there when the stored volume is applied.
    cam->SetTag("MainCamera");
    cam->AddComponent<rt::Camera>();
    return cam->AddComponent<rt::AudioSource>();
  }
  // Preferences are read while the component is being added, so the fields can be checked as soon
  // as this returns. The start step runs only with the first Frames call.
  Settings* MakeSettings() { return rt::GameObject::Create("Settings")->AddComponent<Settings>(); }
  testsupport::TempDir dir{"settings_prefs"};
  fs::path file = dir / "prefs.dat";
};

TEST_F(SettingsTest, FirstRunWritesDefaultsAndStartsAtNormalQuality) {
  Settings* s = MakeSettings();
  // The levels get a default written on the first run. The switches in the next loop stay
  // unwritten, and a missing switch counts as off.
  for (const char* key : {"volume", "soundEffect", "QualitySetting", "alphaValue"})
    EXPECT_TRUE(PlayerPrefs::HasKey(key)) << key;
  for (const char* key : {"music_on", "music_effect_on", "chat_on", "blockFacial"})
    EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
  // The stored level is 1 although the live volume is 0: the switch mutes the live value and
  // leaves the preference alone.
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 1.0f);
  EXPECT_EQ(s->volume, 0);  // music off: "music_on" is missing
  EXPECT_EQ(s->soundEffect, 0);
  EXPECT_FALSE(s->_chat_enable);
  EXPECT_EQ(Settings::_QualityLevel, QualityLevel::Normal);  // read from the default 2
  EXPECT_EQ(rt::Physics::gravity(), rt::Vector3(0, -20, 0));
  EXPECT_EQ(Settings::ins(), s);
  Frames(1);
  EXPECT_EQ(Settings::_QualityLevel, QualityLevel::Normal);
  EXPECT_EQ(PlayerPrefs::GetInt("QualitySetting"), 2);
  EXPECT_EQ(rt::QualitySettings::skinWeights(), rt::SkinWeights::FourBones);
  // The values reached the file.
  PlayerPrefs::ReloadForTests();
  EXPECT_EQ(PlayerPrefs::GetInt("QualitySetting"), 2);
}

// Creation reads the stored 3 as Ultimate, then the first frame puts the level back to Normal,
// which the Lua bridge reports as 2.
TEST_F(SettingsTest, StoredQualityIsReadThenStartResetsItToNormal) {
  PlayerPrefs::SetInt("QualitySetting", 3);
  MakeSettings();
  EXPECT_EQ(Settings::_QualityLevel, QualityLevel::Ultimate);
  Frames(1);
  EXPECT_EQ(Settings::_QualityLevel, QualityLevel::Normal);
  EXPECT_EQ(LuaCodeBridge::SettingsGetQualityLevel(), 2);

  Settings::SetQualityLevel(QualityLevel::Low);
  EXPECT_EQ(PlayerPrefs::GetInt("QualitySetting"), 1);
  // Stands in for a restart: static state is dropped, the path is given again and the file is read
  // afresh, so Low can only come from what SetQualityLevel stored.
  rt::Statics::ResetAll();
  PlayerPrefs::SetFilePath(file.string());
  PlayerPrefs::ReloadForTests();
  MakeSettings();
  // No frame runs before this check, because the start step would replace Low with Normal.
  EXPECT_EQ(Settings::_QualityLevel, QualityLevel::Low);
}

TEST_F(SettingsTest, StoredSwitchesAndVolumesApplyToTheMainCamera) {
  // The values are stored before Settings exists because it reads them on creation. Both switches
  // must be 1, or the volumes would read as 0 whatever their stored levels.
  PlayerPrefs::SetInt("music_on", 1);
  PlayerPrefs::SetFloat("volume", 0.25f);
  PlayerPrefs::SetInt("music_effect_on", 1);
  PlayerPrefs::SetFloat("soundEffect", 0.75f);
  PlayerPrefs::SetInt("chat_on", 1);
  PlayerPrefs::SetInt("blockFacial", 1);
  rt::AudioSource* music = MakeMainCamera();
  Settings* s = MakeSettings();
  EXPECT_FLOAT_EQ(s->volume, 0.25f);
  EXPECT_FLOAT_EQ(music->volume(), 0.25f);
  EXPECT_FLOAT_EQ(s->soundEffect, 0.75f);
  EXPECT_TRUE(s->_chat_enable);
  EXPECT_TRUE(s->blockFacial);

  // Pausing takes the music to PauseVolume and the effects to 0. Resuming brings back 0.25 and
  // 0.75, so the levels from before the pause have to be kept somewhere meanwhile.
  s->PauseVolume = 0.1f;
  s->PauseAudio();
  EXPECT_FLOAT_EQ(music->volume(), 0.1f);
  EXPECT_EQ(s->soundEffect, 0);
  s->ResumeAudio();
  EXPECT_FLOAT_EQ(music->volume(), 0.25f);
  EXPECT_FLOAT_EQ(s->soundEffect, 0.75f);
}

TEST_F(SettingsTest, ListenersGlobalAndLocal) {
  MakeMainCamera();
  Settings* first = MakeSettings();
  // Two listeners exist, but only one may be active: the global one is disabled while the local
  // one is the current listener.
  rt::AudioListener* global = Settings::GlobalAudioListener();
  ASSERT_TRUE(global);
  EXPECT_EQ(global->gameObject()->name(), "GlobalAudioListener");
  EXPECT_FALSE(global->enabled());
  rt::GameObject* local = first->AudioListenerFollow.get();
  ASSERT_TRUE(local);
  EXPECT_EQ(local->name(), "LocalAudioListener");
  EXPECT_TRUE(local->GetComponent<rt::AudioListener>());
  EXPECT_EQ(rt::AudioListener::current(), local->GetComponent<rt::AudioListener>());

  // Following a transform keeps the local placement; null detaches keeping the world one.
  auto* hip = rt::GameObject::Create("Hip");
  hip->transform()->SetPosition({0, 3, 0});
  local->transform()->SetLocalPosition({1, 0, 0});
  // The hip is at (0, 3, 0) and the local offset is (1, 0, 0), so the world position becomes (1,
  // 3, 0). Detaching must keep that result instead of falling back to the offset.
  Settings::SetAudioListenerParentTranform(hip->transform());
  EXPECT_EQ(local->transform()->parent(), hip->transform());
  EXPECT_EQ(local->transform()->position(), rt::Vector3(1, 3, 0));
  Settings::SetAudioListenerParentTranform(nullptr);
  EXPECT_EQ(local->transform()->parent(), nullptr);
  EXPECT_EQ(local->transform()->position(), rt::Vector3(1, 3, 0));
  EXPECT_FALSE(global->enabled());

  // A newer instance takes over; the old one's listener goes and the global one comes back on
  // until the new one's setup turns it off again.
  rt::Ref<rt::GameObject> oldLocal(local);
  // A Ref turns false once its object is destroyed, whereas the raw pointer `local` dangles from
  // here on and must not be used again.
  Settings* second = MakeSettings();
  EXPECT_FALSE(oldLocal);
  EXPECT_EQ(Settings::ins(), second);
  EXPECT_EQ(Settings::GlobalAudioListener(), global);  // one global listener
  rt::Ref<rt::GameObject> newLocal(second->AudioListenerFollow.get());
  // Immediate destruction needs no frame, so the checks follow directly. The local listener goes
  // with its owner and the global one is switched on to take its place.
  rt::Object::DestroyImmediate(second->gameObject());
  EXPECT_FALSE(Settings::ins());
  EXPECT_FALSE(newLocal);
  EXPECT_TRUE(global->enabled());
}

TEST_F(SettingsTest, QualityMarkersDestroyTheirObjects) {
  // Set directly on the static, since no instance exists yet. The level matches the marker, so the
  // missing instance is the only thing that keeps the object alive.
  Settings::_QualityLevel = QualityLevel::Low;
  auto* low = rt::GameObject::Create("LowOnly");
  auto* normal = rt::GameObject::Create("NormalOnly");
  rt::Ref<rt::GameObject> lowRef(low), normalRef(normal);
  // Without a Settings instance nothing happens.
  low->AddComponent<DestroyWhenQualityLow>();
  Frames(2);
  EXPECT_TRUE(lowRef);
  MakeSettings();  // reads the default quality 2: Normal
  normal->AddComponent<DestroyWhenQualityNormal>();
  auto* low2 = rt::GameObject::Create("LowOnly2");
  rt::Ref<rt::GameObject> low2Ref(low2);
  low2->AddComponent<DestroyWhenQualityLow>();
  // The level is Normal now, so only the marker for that level removes its object. The frames let
  // the markers start and the destruction take effect.
  Frames(2);
  EXPECT_FALSE(normalRef);
  EXPECT_TRUE(low2Ref);
}

// Needs no engine, only clean statics, because the UTC offset is global.
TEST(SettingsDate, ComputedExplicitly) {
  rt::Statics::ResetAll();
  struct Case {
    int offsetMinutes;
    const char* stamp;
    const char* type;
    const char* expected;
  };
  // With an offset of 480 minutes, 22:13:20 becomes 6:13:20 on the next day; the hour is not
  // padded. With -300, 23:59:59 becomes 18:59:59 on the same day. An unknown type, text that is
  // not wholly digits, a number too big for 64 bits and one that fits but lies beyond the date
  // range give an empty string.
  const Case cases[] = {
      {0, "0", "YYMMDD", "1970-1-1"},
      {0, "1700000000", "YYMMDD", "2023-11-14"},
      {0, "1700000000", "YYMMDDHHMMSS", "2023-11-14   22:13:20"},
      {480, "1700000000", "YYMMDDHHMMSS", "2023-11-15   6:13:20"},
      {-300, "1704067199", "YYMMDDHHMMSS", "2023-12-31   18:59:59"},
      {0, "1700000000", "other", ""},
      {0, "", "YYMMDD", ""},
      {0, "abc", "YYMMDD", ""},
      {0, "17e8", "YYMMDD", ""},
      {0, " 17", "YYMMDD", ""},
      {0, "99999999999999999999", "YYMMDD", ""},
      {0, "9223372036854775807", "YYMMDD", ""},
  };
  for (const Case& c : cases) {
    rt::Locale::SetUtcOffsetMinutes(c.offsetMinutes);
    EXPECT_EQ(Settings::GetDateFromTimeStamp(c.stamp, c.type), c.expected) << c.stamp << " " << c.type;
  }
  // Keeps the last case's offset from reaching later tests.
  rt::Statics::ResetAll();
}

}  // namespace
