/*
 * Builds a fresh menu world around every test and takes its global hooks down again. SetUp resets
 * the engine's statics, points the clock, preferences and data path at members of the fixture,
 * builds the kept objects, and only then loads the scene. A test steps time with Frames, reads
 * recorded script events by prefix, and uses the static helpers to pin fighters in place. TearDown
 * lets go of the clock and preferences path that SetUp installed.
 */
#pragma once
// Harness for the menu scene: the loaders and services it needs kept across scene loads, the
// packaged "GameLogin" scene loaded, the script events recorded, frames at 1/60 s with real time
// moving with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/resources/effects_loader.h"
#include "app/resources/misc_loader.h"
#include "app/resources/scene_loader.h"
#include "app/resources/weapons_loader.h"
#include "app/scene/scene_mgr.h"
#include "characters/body/character_builder.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "foundation/config/static_data.h"
#include "characters/combat/player_info.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/settings.h"
#include "foundation/entities/entity_mgr.h"
#include "game/lobby/scene_game_login.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/prefs/player_prefs.h"
#include "tests/support/script_event_log.h"
#include "tests/support/temp_dir.h"

namespace menutest {

class MenuSceneTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    rt::Statics::ResetAll();
    rt::Time::SetClock(&clock);
    rt::Engine::Init();
    rt::PlayerPrefs::SetFilePath(prefsPath.string());
    std::filesystem::create_directories(dataPath);
    rt::Application::SetPersistentDataPath(dataPath.string());
    // A fatal assertion here or below ends SetUp early; gtest then skips the test body but still
    // runs TearDown.
    ASSERT_TRUE(CharacterBuilder::ApplyPhysicsSettings());
    rt::GameObject* services = rt::GameObject::Create("Services");
    // Marked as kept before the level load below, as is the script event log's object, so that
    // both outlive the scene change.
    rt::Object::KeepAcrossScenes(services);
    services->AddComponent<Settings>();
    services->AddComponent<ConfigLoader>();
    services->AddComponent<SceneLoader>();
    services->AddComponent<MiscLoader>();
    services->AddComponent<WeaponsLoader>();
    services->AddComponent<EffectsLoader>();
    services->AddComponent<JoyStick>();
    services->AddComponent<MobileInput>();
    services->AddComponent<SystemRunner>();
    lua = scripttest::InstallScriptEventLog();
    rt::Object::KeepAcrossScenes(lua->gameObject());
    StaticData::luuid = 4711;
    StaticData::uuid = std::make_shared<std::string>("4711");
    SceneMgr::LoadLevel("GameLogin");
    // The login scene's instance is read only after these two frames, and the assertion keeps a
    // test from running with a null `ground`.
    Frames(2);
    ground = SceneGameLogin::ins();
    ASSERT_NE(ground, nullptr);
  }
  void TearDown() override {
    rt::Statics::ResetAll();
    // The engine holds a pointer to the `clock` member, which dies with the fixture, so it must be
    // cleared here.
    rt::Time::SetClock(nullptr);
    rt::PlayerPrefs::SetFilePath("");
  }

  // Advances n fixed steps; Frames(30) is half a second.
  void Frames(int n) { rt::Engine::Run(n, kFrame); }
  double Now() const { return rt::Time::realtimeSinceStartupAsDouble(); }
  std::vector<std::string> FiredStarting(const std::string& prefix) const {
    return scripttest::FiredStarting(lua, prefix);
  }
  // Replaces the script's `fired` table with an empty one. A failed assertion leaves only this
  // helper, not the calling test.
  void ClearEvents() { ASSERT_TRUE(lua->state()->DoString("fired = {}")); }

  // Gives null both for an empty reference and for an object without the component.
  static PlayerRootScript* RootOf(const rt::Ref<rt::GameObject>& go) {
    return go ? go->GetComponent<PlayerRootScript>() : nullptr;
  }
  static rt::Vector3 Hip(PlayerRootScript* p) { return p->hip->transform()->position(); }
  // Every body of `p` frozen (kinematic), so that a test can place it exactly.
  static void Freeze(PlayerRootScript* p) {
    for (rt::Rigidbody* rb : p->gameObject()->GetComponentsInChildren<rt::Rigidbody>(true)) rb->SetIsKinematic(true);
  }
  // Moves every body of `p` so that its hip is at `to`.
  static void MoveHipTo(PlayerRootScript* p, rt::Vector3 to) {
    // Taken once, before any body moves, so all shift equally and the pose is kept: a hip at z 1
    // sent to z 4 moves each body by 3.
    const rt::Vector3 offset = to - Hip(p);
    for (rt::Rigidbody* rb : p->gameObject()->GetComponentsInChildren<rt::Rigidbody>(true))
      rb->SetPosition(rb->position() + offset);
  }

  rt::ManualClock clock;
  testsupport::TempDir root{"menu_scene"};
  // Built from `root`, so `root` must stay declared above both paths.
  std::filesystem::path prefsPath = root / "prefs.dat";
  std::filesystem::path dataPath = root / "data";

  LuaMgr* lua = nullptr;
  SceneGameLogin* ground = nullptr;
};

}  // namespace menutest
