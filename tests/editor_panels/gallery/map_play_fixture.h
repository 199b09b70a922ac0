#pragma once
// The fixture of the tests that play a stored map on the shipped scenes: a map store of the
// test's own, the loaders kept across scenes as the resources manager keeps them, the editor's
// palette table, the test's script host, and a stand-in "GameLogin" scene.
#include <gtest/gtest.h>

#include <string>

#include "app/resources/map_loader.h"
#include "app/resources/misc_loader.h"
#include "app/resources/scene_loader.h"
#include "maps/level/map_level_templates.h"
#include "runtime/engine/application.h"
#include "runtime/engine/scene.h"
#include "tests/characters/characters_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/lua/lua_mgr.h"

namespace maptest {

class MapPlayTest : public chartest::CharacterTest {
 protected:
  explicit MapPlayTest(const char* store) : root(store) {}
  void SetUp() override {
    CharacterTest::SetUp();
    rt::Application::SetPersistentDataPath(root.string());
    scene->AddComponent<MiscLoader>();
    scene->AddComponent<MapLoader>();
    scene->AddComponent<SceneLoader>();
    rt::Object::KeepAcrossScenes(scene);
    // The script host lives across scenes, as in the client; the palette table is read after it.
    rt::Object::KeepAcrossScenes(InstallScriptHost()->gameObject());
    ASSERT_TRUE(MapLevelTemplates::LoadComponentTable());
    StandInScene("GameLogin");
  }
  virtual LuaMgr* InstallScriptHost() = 0;
  // A scene of that name holding one object named after it.
  static void StandInScene(const std::string& name) {
    rt::SceneManager::RegisterScene(name, [name](rt::Scene) { rt::GameObject::Create(name + " scene"); });
  }
  static bool Loaded(const std::string& name) { return rt::GameObject::Find(name + " scene") != nullptr; }

  testsupport::TempDir root;
};

}  // namespace maptest
