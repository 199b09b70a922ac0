#pragma once
// Eight fighters 1 m apart on the plain ground, settled for a second of frames; the statics are
// reset on both sides, so each benchmark starts from a clean engine.
#include <filesystem>

#include "characters/body/character_builder.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "foundation/config/settings.h"
#include "foundation/entities/entity_mgr.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/prefs/player_prefs.h"

struct EightFighters {
  static constexpr int kFighters = 8;
  rt::ManualClock clock;

  explicit EightFighters(const char* prefsFile) {
    rt::Statics::ResetAll();
    rt::Time::SetClock(&clock);
    rt::Engine::Init();
    rt::PlayerPrefs::SetFilePath((std::filesystem::temp_directory_path() / prefsFile).string());
    CharacterBuilder::ApplyPhysicsSettings();
    CharacterBuilder::BuildGround();
    auto* scene = rt::GameObject::Create("Scene");
    scene->AddComponent<Settings>();
    scene->AddComponent<JoyStick>();
    scene->AddComponent<MobileInput>();
    scene->AddComponent<SystemRunner>();
    for (int i = 0; i < kFighters; ++i) {
      CharacterBuilder::Spawn s;
      s.hipPosition = {0, 0.98f, float(i) - kFighters / 2.0f};
      s.layer = 20 + i;
      s.luuid = 100 + i;
      s.local = i == 0;
      CharacterBuilder::CreateCharacter(s);
    }
    rt::Engine::Run(60, 1.0 / 60.0);
  }
  ~EightFighters() {
    rt::Statics::ResetAll();
    rt::Time::SetClock(nullptr);
  }
  EightFighters(const EightFighters&) = delete;
  EightFighters& operator=(const EightFighters&) = delete;
};
