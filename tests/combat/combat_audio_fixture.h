#pragma once
// Harness for the sound tests: a headless engine on a manual clock (real time moves 1/60 s a
// frame), temporary preferences and data folder, the packaged clips of content/ (RT_PACKAGE_DIR)
// and helpers that read what a source plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/resources/weapons_loader.h"
#include "combat/audio/audio_loader.h"
#include "foundation/config/settings.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/application.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/math/random.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/render/camera.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace combattest {

using Logs = testsupport::LogCapture;

class AudioTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::filesystem::create_directories(root / "data");
    rt::PlayerPrefs::SetFilePath((root / "prefs.dat").string());
    rt::PlayerPrefs::ReloadForTests();
    rt::Application::SetPersistentDataPath((root / "data").string());
    rt::Random::InitState(1234);
  }
  void TearDown() override {
    EngineTest::TearDown();
    rt::PlayerPrefs::SetFilePath("");
  }

  // The loaders of the start-up object that serve sounds.
  void MakeLoaders() {
    auto* go = rt::GameObject::Create("ResourcesMgr");
    go->AddComponent<AudioLoader>();
    go->AddComponent<WeaponsLoader>();
  }
  // Settings with both volumes set.
  Settings* MakeSettings(float music = 0.6f, float effects = 0.8f) {
    auto* s = rt::GameObject::Create("Settings")->AddComponent<Settings>();
    s->volume = music;
    s->soundEffect = effects;
    return s;
  }
  rt::Camera* MakeMainCamera() {
    auto* go = rt::GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    return go->AddComponent<rt::Camera>();
  }
  // Silence of `seconds` at 1 kHz.
  static rt::AudioClip* Clip(float seconds, const char* name = "clip") {
    return rt::AudioClip::Create(name, int(seconds * 1000 + 0.5f), 1, 1000);
  }
  // Names of the clips a source sounds now, one-shots included.
  static std::vector<std::string> Sounding(const rt::AudioSource* src) {
    std::vector<std::string> out;
    if (src)
      for (const auto& v : src->activeVoices()) out.push_back(v.clip->name());
    return out;
  }

  testsupport::TempDir root{"combat_audio"};
};

}  // namespace combattest
