#pragma once
// Harness for character tests: a headless engine at 60 frames/s with flat ground, the entity
// layer's runner, Settings and the controls, and characters made as the room client makes them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "characters/body/character_builder.h"
#include "characters/body/player_physics_misc.h"
#include "characters/body/body_part.h"
#include "characters/combat/player_info.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/settings.h"
#include "foundation/entities/entity_mgr.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/prefs/player_prefs.h"
#include "tests/support/temp_dir.h"

namespace chartest {

using Part = BodyParts;

class CharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::Statics::ResetAll();
    rt::Time::SetClock(&clock);
    rt::Engine::Init();
    rt::PlayerPrefs::SetFilePath(prefsPath.string());
    ASSERT_TRUE(CharacterBuilder::ApplyPhysicsSettings());
    CharacterBuilder::BuildGround();
    scene = rt::GameObject::Create("Scene");
    scene->AddComponent<Settings>();
    loader = scene->AddComponent<ConfigLoader>();
    stick = scene->AddComponent<JoyStick>();
    jump = scene->AddComponent<MobileInput>();
  }
  void TearDown() override {
    rt::Statics::ResetAll();
    rt::Time::SetClock(nullptr);
    rt::PlayerPrefs::SetFilePath("");
  }

  void AddRunner() { scene->AddComponent<SystemRunner>(); }

  PlayerRootScript* Create(bool local, rt::Vector3 hip = {0, 0.98f, 0}, int layer = 20, int64_t luuid = 1001);

  void Frames(int n) { rt::Engine::Run(n, 1.0 / 60.0); }

  static rt::Vector3 Pos(PlayerRootScript* p, int part);
  static float RestHeadAboveHip() { return 0.85f; }
  // Head above hip by at least half the rest distance, torso within 35 degrees of upright.
  static bool Upright(PlayerRootScript* p);

  rt::ManualClock clock;
  testsupport::TempDir prefsDir{"chars_prefs"};
  std::filesystem::path prefsPath = prefsDir / "prefs.dat";

  rt::GameObject* scene = nullptr;
  ConfigLoader* loader = nullptr;
  JoyStick* stick = nullptr;
  MobileInput* jump = nullptr;
};

}  // namespace chartest
