#pragma once
// The shipped editor scene loaded through the scene manager, with the loaders kept across scenes,
// the editor's palette table and a script host that records the pop-up texts; touches are screen
// points of world points through the editor camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/resources/effects_loader.h"
#include "app/resources/map_loader.h"
#include "app/resources/misc_loader.h"
#include "app/resources/scene_loader.h"
#include "app/resources/ui_resources_loader.h"
#include "app/scene/scene_mgr.h"
#include "characters/body/character_builder.h"
#include "editor/core/editor_layer_mgr.h"
#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/map_object_base.h"
#include "editor/core/map_object_root.h"
#include "foundation/config/config_loader.h"
#include "maps/level/map_level_templates.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/transform.h"
#include "runtime/render/camera.h"
#include "tests/support/script_event_log.h"

namespace editortest {

// Counts the error lines logged while alive.
struct ErrorLines {
  int lines = 0;
  int token;
  ErrorLines() {
    token = rt::LogEvents::AddThreaded([this](const std::string&, const std::string&, rt::LogType t) {
      if (t == rt::LogType::Error) ++lines;
    });
  }
  ~ErrorLines() { rt::LogEvents::Remove(token); }
};

class EditorSceneTest : public ::testing::Test {
 protected:
  void SetUp() override { Init(true); }
  // `physicsSettings`: the project's physics settings applied first, as the client's roads do.
  void Init(bool physicsSettings) {
    rt::Statics::ResetAll();
    rt::Time::SetClock(&clock);
    rt::Engine::Init();
    if (physicsSettings) {
      ASSERT_TRUE(CharacterBuilder::ApplyPhysicsSettings());
    }
    rt::GameObject* keep = rt::GameObject::Create("Loaders");
    keep->AddComponent<ConfigLoader>();
    keep->AddComponent<MiscLoader>();
    keep->AddComponent<MapLoader>();
    keep->AddComponent<SceneLoader>();
    keep->AddComponent<EffectsLoader>();
    keep->AddComponent<UIResourcesLoader>();
    rt::Object::KeepAcrossScenes(keep);
    lua = scripttest::InstallScriptEventLog();
    rt::Object::KeepAcrossScenes(lua->gameObject());
    ASSERT_TRUE(MapLevelTemplates::LoadComponentTable());
  }
  void TearDown() override {
    rt::Statics::ResetAll();
    rt::Time::SetClock(nullptr);
  }
  // Loads "MapEditor" and runs its first frames; the root's start-up has run after it.
  MapObjectRoot* OpenEditor() {
    SceneMgr::LoadLevel("MapEditor");
    Frames(2);
    MapObjectRoot* root = MapObjectRoot::ins();
    EXPECT_TRUE(root) << "the editor scene has its root";
    return root;
  }
  void Frames(int n) { rt::Engine::Run(n, 1.0 / 60.0); }
  static rt::Vector3 Screen(rt::Vector3 world) {
    rt::Camera* cam = rt::Camera::main();
    rt::Vector3 s = cam ? cam->WorldToScreenPoint(world) : rt::Vector3::zero;
    s.z = 0;
    return s;
  }
  static rt::Vector3 Screen(float y, float z) { return Screen({0, y, z}); }
  // Pop-up texts fired since the last call.
  std::vector<std::string> Popped() {
    std::vector<std::string> out;
    for (const std::string& f : scripttest::Fired(lua))
      if (f.rfind("ui|pop_msg|", 0) == 0) out.push_back(f.substr(11));
    lua->state()->DoString("fired = {}");
    return out;
  }
  // The live pieces (not markers) of the root, in registration order.
  static std::vector<rt::GameObject*> Pieces(bool activeOnly = true) {
    std::vector<rt::GameObject*> out;
    for (const auto& r : MapObjectRoot::ins()->_list_map_object)
      if (auto* o = r.get(); o && (!activeOnly || o->gameObject()->activeSelf())) out.push_back(o->gameObject());
    return out;
  }
  // A touch in add mode at a world point with the palette id chosen.
  rt::GameObject* Place(int id, float y, float z) {
    MapEditorInputMgr* input = MapEditorInputMgr::ins();
    input->currentSelectId = id;
    const size_t before = Pieces(false).size();
    input->UpdateWithAdded(Screen(y, z));
    auto all = Pieces(false);
    return all.size() > before ? all.back() : nullptr;
  }

  rt::ManualClock clock;
  LuaMgr* lua = nullptr;
};

}  // namespace editortest
