#include "apps/client/edit_road.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/client/client_options.h"
#include "apps/client/roads.h"
#include "app/scene/scene_mgr.h"
#include "characters/body/player_root_script.h"
#include "characters/bots/simple_ai2.h"
#include "editor/core/editor_layer_mgr.h"
#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_editor_runner.h"
#include "editor/core/map_editor_utils.h"
#include "editor/core/map_object_base.h"
#include "editor/core/map_object_root.h"
#include "editor/core/one_map_object.h"
#include "editor/core/step_base.h"
#include "editor/runtime/editor_undo.h"
#include "editor_panels/panels/ui_panel_map_editor.h"
#include "foundation/services/thread_job_wait.h"
#include "game/core/game_mgr.h"
#include "foundation/storage/local_storage.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/terrain_merge_mgr.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/input/input.h"
#include "runtime/render/camera.h"
#include "runtime/render/texture.h"
#include "tools/command_line/command_line.h"

namespace {

constexpr int kBlock = 1002;   // a normal piece
constexpr int kDirt = 14001;   // a terrain-brush piece
constexpr int kStone = 14002;  // another

// What the main panel's event handlers get from the screen: the first touch's phases.
class EditorTouchPump : public rt::ScriptBehaviour {
 public:
  void Update() override {
    UIPanelMapEditor* panel = MapEditorUIMgr::GetPanel<UIPanelMapEditor>();
    if (!panel || rt::Input::touchCount() == 0) return;
    const rt::Touch t = rt::Input::GetTouch(0);
    const rt::Vector3 pos{t.position.x, t.position.y, 0};
    switch (t.phase) {
      case rt::TouchPhase::Began:
        panel->OnPointerDown(pos);
        break;
      case rt::TouchPhase::Moved:
        panel->OnDrag(pos);
        break;
      case rt::TouchPhase::Ended:
      case rt::TouchPhase::Canceled:
        panel->OnPointerUp();
        break;
      case rt::TouchPhase::Stationary:
        break;
    }
  }
};

class Session {
 public:
  explicit Session(const ClientOptions& opt) : opt_(opt) {}

  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) rt::Engine::Tick(opt_.frameTime), ++frames_;
  }
  static rt::Vector2 Screen(float y, float z) {
    rt::Camera* cam = rt::Camera::main();
    const rt::Vector3 s = cam ? cam->WorldToScreenPoint({0, y, z}) : rt::Vector3::zero;
    return {s.x, s.y};
  }
  // A finger down at (y, z), dragged through the points, lifted.
  void Stroke(float y, float z, const std::vector<std::pair<float, float>>& path = {}) {
    rt::Input::SetTouch(0, Screen(y, z));
    Tick();
    for (auto [py, pz] : path) {
      rt::Input::SetTouch(0, Screen(py, pz));
      Tick();
    }
    rt::Input::EndTouch(0);
    Tick();
    Tick();  // the lift's frame has passed
  }
  int frames() const { return frames_; }

 private:
  const ClientOptions& opt_;
  int frames_ = 0;
};

std::vector<rt::GameObject*> ActivePieces(MapObjectRoot* root) {
  std::vector<rt::GameObject*> out;
  for (const auto& r : root->_list_map_object)
    if (MapObject* o = r.get(); o && o->gameObject()->activeSelf()) out.push_back(o->gameObject());
  return out;
}

bool CaptureEditor(const std::string& path) {
  rt::Camera* cam = rt::Camera::main();
  if (!cam) {
    std::fprintf(stderr, "client: --capture: the editor has no camera\n");
    return false;
  }
  constexpr int kWidth = 640, kHeight = 360;
  auto* target = rt::Object::New<rt::RenderTexture>(kWidth, kHeight, 24);
  auto* picture = rt::Object::New<rt::Texture2D>(kWidth, kHeight);
  cam->SetTargetTexture(target);
  cam->Render();
  rt::RenderTexture::SetActive(target);
  picture->ReadPixels(rt::Rect(0, 0, float(kWidth), float(kHeight)), 0, 0);
  picture->Apply();
  rt::RenderTexture::SetActive(nullptr);
  cam->SetTargetTexture(nullptr);
  const std::vector<uint8_t> png = picture->EncodeToPNG();
  rt::Object::DestroyImmediate(target);
  rt::Object::DestroyImmediate(picture);
  std::string why;
  if (png.empty() ||
      !rt::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), &why)) {
    std::fprintf(stderr, "client: --capture: cannot write %s %s\n", path.c_str(), why.c_str());
    return false;
  }
  std::printf("edit: captured the editor view to %s\n", path.c_str());
  return true;
}

bool Fail(const char* what) {
  std::fprintf(stderr, "edit: %s\n", what);
  return false;
}

// A back layer painted with a row of stone, moved down past the terrain (it becomes fore layer
// 41), its factors set; then back to the terrain layer.
bool Layers(Session& s) {
  EditorLayerMgr* layers = EditorLayerMgr::ins();
  layers->CreateBackDecLayer();
  const int back = layers->curEditLayer;
  if (back < 1 || back > 20) return Fail("no back layer was made");
  MapEditorInputMgr::ins()->currentSelectId = kStone;
  MapObjectRoot* root = MapObjectRoot::ins();
  const int before = root->GetGridMapObjectCount();
  s.Stroke(9.5f, -4.5f, {{9.5f, -3.4f}, {9.5f, -2.4f}, {9.5f, -1.4f}});
  const int painted = root->GetGridMapObjectCount() - before;
  rt::Transform* layer = layers->GetLayerObjectByIndex(back);
  if (painted != 4 || !layer || layer->childCount() != 4) return Fail("the back layer was not painted");
  const int target = layers->GetDownLayerIndex(back);
  layers->SwitchLayer(back, target);
  layers->SelectLayer(target);
  layers->SetMoveFactor(0.5f, 0.8f);
  if (layers->GetLayerObjectByIndex(target) != layer) return Fail("the layer did not move");
  std::printf("edit: back layer %d painted with %d pieces, moved to layer %d at x %.0f, factors (0.5, 0.8)\n", back,
              painted, target, layer->position().x);
  layers->SelectLayer(EditorLayerMgr::TERRAIN_LAYER_INDEX);
  return true;
}

// The spawn-point step (2P dragged), then the weapon step (both of the theme's weapons put into
// weapon point 1 from the palette), then back to pieces.
bool Steps(Session& s) {
  MapEditorMgr* mgr = MapEditorMgr::ins();
  MapObjectRoot* root = MapObjectRoot::ins();
  mgr->list_step[size_t(MapEditorStep::SpawnPoint)]->OnEnter();
  s.Stroke(6, -4, {{6.5f, -3}, {7, -2}});
  const rt::Vector3 p2 = root->_list_spawn_points[1]->transform()->position();
  mgr->list_step[size_t(MapEditorStep::WeaponSpawn)]->OnEnter();
  UIPanelMapEditorDown* palette = MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>();
  MapObjectWeaponSpawnPoint* first = root->_list_weapon_spawn_points.front().get();
  s.Stroke(3, -10);
  if (!palette || palette->shown.get() != first) return Fail("weapon point 1 is not shown in the palette");
  for (int id : palette->cells) {
    auto* cell = rt::GameObject::Create("weapon" + std::to_string(id))->AddComponent<OneMapObjectWeapon>();
    cell->InitData111(id);
    palette->OnCellWeaponClick(cell);
  }
  std::string ids;
  for (int32_t id : first->_weapon_ids) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
  mgr->list_step[size_t(MapEditorStep::MapObject)]->OnEnter();
  if (std::abs(p2.y - 7) > 0.05f || std::abs(p2.z + 2) > 0.05f || !first->HasAnyWeapon())
    return Fail("the spawn and weapon steps did not take");
  std::printf("edit: steps: 2P moved to (%.1f, %.1f); weapon point 1 holds %s\n", p2.y, p2.z, ids.c_str());
  return true;
}

// A straight run's alternate look is drawn anew at each refresh: looks compared folded.
std::string Folded(std::string text) {
  const std::pair<std::string, std::string> alternates[] = {{"\"decorateIndex\":116", "\"decorateIndex\":16"},
                                                            {"\"decorateIndex\":106", "\"decorateIndex\":6"}};
  for (const auto& [alt, plain] : alternates)
    for (size_t at = text.find(alt); at != std::string::npos; at = text.find(alt)) text.replace(at, alt.size(), plain);
  return text;
}

// Three pieces erased, undone and redone: the map before and after match.
bool UndoThree(Session& s) {
  MapObjectRoot* root = MapObjectRoot::ins();
  MapEditorMgr::ins()->touchBehaviour = TouchBehaviour::Deleted;
  const std::string before = Folded(root->SerializeToJson());
  for (float z : {-3.5f, 0.5f, 1.5f}) s.Stroke(0.5f, z);
  const std::string erased = Folded(root->SerializeToJson());
  for (int i = 0; i < 3; ++i) EditorUndo::Undo();
  const bool undone = Folded(root->SerializeToJson()) == before;
  for (int i = 0; i < 3; ++i) EditorUndo::Redo();
  const bool redone = Folded(root->SerializeToJson()) == erased;
  MapEditorMgr::ins()->touchBehaviour = TouchBehaviour::Added;
  std::printf("undo: document %s\n", undone && redone && erased != before ? "equal" : "different");
  return undone && redone && erased != before;
}

// The session in the editor; false (said) when a step did not do what it should.
bool EditSession(Session& s, const ClientOptions& opt) {
  MapObjectRoot* root = MapObjectRoot::ins();
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  MapEditorMgr* mgr = MapEditorMgr::ins();
  auto fail = Fail;
  // Place a block, then paint a row of six terrain pieces along z.
  mgr->touchBehaviour = TouchBehaviour::Added;
  input->currentSelectId = kBlock;
  s.Stroke(3.5f, -6.5f);
  input->currentSelectId = kDirt;
  s.Stroke(0.5f, -3.5f, {{0.5f, -2.4f}, {0.5f, -1.4f}, {0.5f, -0.4f}, {0.5f, 0.6f}, {0.5f, 1.6f}});
  const size_t placed = ActivePieces(root).size();
  if (placed != 7) return fail("placing and painting did not make one block and a row of six");
  // Erase the block and the row's third piece; undo and redo the second erasure.
  mgr->touchBehaviour = TouchBehaviour::Deleted;
  s.Stroke(3.5f, -6.5f);
  s.Stroke(0.5f, -1.5f);
  if (ActivePieces(root).size() != placed - 2) return fail("the eraser did not erase two pieces");
  EditorUndo::Undo();
  const bool restored = ActivePieces(root).size() == placed - 1;
  EditorUndo::Redo();
  if (!restored || ActivePieces(root).size() != placed - 2) return fail("undo and redo did not bring back the piece");
  // Show the player markers and drag 1P up and along.
  mgr->touchBehaviour = TouchBehaviour::Added;
  root->SetSpawnPointVisible(true);
  s.Stroke(6, -10, {{7, -9}, {8, -8}});
  const rt::Vector3 p = root->_list_spawn_points.front()->transform()->position();
  if (p.x != 0 || std::abs(p.y - 8) > 0.05f || std::abs(p.z + 8) > 0.05f) return fail("the 1P marker did not follow");
  root->SetSpawnPointVisible(false);
  std::printf("edit: %zu pieces placed, 2 erased (one undone and redone), 1P moved to (%.1f, %.1f)\n", placed, p.y,
              p.z);
  return Layers(s) && Steps(s) && UndoThree(s) && (opt.capture.empty() || CaptureEditor(opt.capture));
}

// The run button on the open map: three seconds of test play, then back to the editor, which must
// hold the same map.
bool TestPlay(Session& s) {
  MapObjectRoot* root = MapObjectRoot::ins();
  UIPanelMapEditor* panel = MapEditorUIMgr::ShowPanel<UIPanelMapEditor>();
  const std::string before = root ? root->SerializeToJson() : std::string();
  std::string error;
  if (before.empty() || !panel->OnClickRun(error)) {
    std::fprintf(stderr, "edit: the map cannot be test-played: %s\n", error.c_str());
    return false;
  }
  s.Tick(180);
  GameMgr* game = GameMgr::ins();
  std::string seats;
  for (const auto& c : game ? game->characterAllList : decltype(game->characterAllList){})
    if (PlayerRootScript* p = c.get())
      seats += (seats.empty() ? "" : ", ") + std::string(p->GetComponent<SimpleAI2>() ? "bot" : "player") +
               " on layer " + std::to_string(p->gameObject()->layer());
  std::printf("test play: %s in '%s'\n", seats.empty() ? "nobody" : seats.c_str(),
              rt::SceneManager::GetActiveScene().name().c_str());
  SceneMgr::LoadLevel("MapEditor");
  s.Tick(2);
  root = MapObjectRoot::ins();
  const bool same = root && root->SerializeToJson() == before;
  std::printf("test play: back in the editor, the map %s\n", same ? "unchanged" : "changed");
  return same && seats == "player on layer 20, bot on layer 21";
}

}  // namespace

int RunEditRoad(const RoadRun& run) {
  const ClientOptions& opt = run.opt;
  int errors = 0;
  const int token = rt::LogEvents::AddGameThread([&](const std::string& text, const std::string&, rt::LogType type) {
    if (type == rt::LogType::Error || type == rt::LogType::Exception || type == rt::LogType::Assert) {
      ++errors;
      std::fprintf(stderr, "edit: error line: %s\n", text.c_str());
    }
  });
  Session s(opt);
  auto finish = [&](bool ok) {
    rt::LogEvents::Remove(token);
    std::printf("client: scene '%s', %d frames, %d errors\n", rt::SceneManager::GetActiveScene().name().c_str(),
                s.frames(), errors);
    return ok && errors == 0 ? cmdline::kDone : cmdline::kFailed;
  };
  if (!MapLevelTemplates::LoadComponentTable()) {
    std::fprintf(stderr, "edit: the editor's palette table cannot be read\n");
    return finish(false);
  }
  MapEditorUtils::GoMapEditor(1, 0);
  s.Tick(2);
  MapObjectRoot* root = MapObjectRoot::ins();
  if (!root || rt::SceneManager::GetActiveScene().name() != "MapEditor") {
    std::fprintf(stderr, "edit: the editor scene did not open\n");
    return finish(false);
  }
  const std::string id = std::to_string(MapEditorRunner::auto_id);
  MapEditorUIMgr::ShowPanel<UIPanelMapEditor>();
  rt::GameObject::Create("EditorTouchPump")->AddComponent<EditorTouchPump>();
  if (!EditSession(s, opt)) return finish(false);

  // One auto-save: the runner starts it in the first frame past its interval; its worker thread
  // may wait on the disk, so the road waits for the write rather than counting frames.
  const std::string autoPath = MapEditorRunner::AutoSavePath();
  std::error_code ec;
  std::filesystem::remove(autoPath, ec);
  MapEditorRunner* runner = root->GetComponentInParent<MapEditorRunner>(true);
  int waited = 0;
  while (runner && !runner->saving() && waited < 60 * 30) s.Tick(), ++waited;
  if (auto* job = runner ? runner->pendingSave() : nullptr) job->Join();
  s.Tick();
  if (!runner || runner->saving() || !std::filesystem::exists(autoPath)) {
    std::fprintf(stderr, "edit: no auto-save within 30 s\n");
    return finish(false);
  }
  std::printf("edit: auto-saved after %.2f s\n", double(waited) * opt.frameTime);

  MapEditorUtils::SettingQuitAndSave(false);
  s.Tick(3);
  const auto text = MapEditorUtils::ReadLocalMapFile(MapEditorUtils::LocalMapFile(id));
  if (!text || std::filesystem::exists(autoPath)) {
    std::fprintf(stderr, "edit: quit and save left no local map %s (or kept the auto-save)\n", id.c_str());
    return finish(false);
  }
  std::printf("edit: saved local map %s, back in '%s'\n", id.c_str(),
              rt::SceneManager::GetActiveScene().name().c_str());

  // Round trip: the saved map opened in the editor again and written as the save writes it.
  if (!MapEditorUtils::RequestEditorLocalMap(id)) {
    std::fprintf(stderr, "edit: the saved map %s does not open in the editor\n", id.c_str());
    return finish(false);
  }
  s.Tick(2);
  MapObjectRoot* reopened = MapObjectRoot::ins();
  std::string again;
  if (reopened) {
    TerrainMergeMgr::ins()->needMerge = true;
    again = reopened->SerializeToJson();
  }
  const bool equal = !again.empty() && again == *text;
  std::printf("round trip: %s\n", equal ? "equal" : "different");
  if (!equal) {
    size_t at = 0;
    while (at < again.size() && at < text->size() && again[at] == (*text)[at]) ++at;
    const size_t from = at < 40 ? 0 : at - 40;
    std::fprintf(stderr, "edit: saved   ...%s\nedit: written ...%s\n", text->substr(from, 120).c_str(),
                 again.substr(from, 120).c_str());
  }
  if (!equal || !TestPlay(s)) return finish(false);
  MapEditorUtils::SettingQuit();
  s.Tick(3);

  // The saved map built into a battle level.
  auto map = Serializable::Map::FromJson(*text);
  SceneLevelInfo* level = map ? MapLevelTemplates::CreateLevel() : nullptr;
  auto* loader = level ? level->GetComponent<MapEditor::RuntimeSerialize>() : nullptr;
  if (!loader || !loader->LoadFromJson(*text)) {
    std::fprintf(stderr, "edit: the saved map does not build a battle level\n");
    return finish(false);
  }
  int built = 0;
  for (rt::Transform* t : level->GetComponentsInChildren<rt::Transform>(true))
    if (t->parent() && t->parent()->name().rfind("layer", 0) == 0) ++built;
  std::printf(
      "edit: battle level: %zu layers, %zu objects, %zu terrain, %zu colliders, %zu spawn points, %zu weapon "
      "points; %d pieces built\n",
      map->layers.size(), map->objects.size(), map->terrain.size(), map->colliders.size(), map->spawn.points.size(),
      map->weapon_spawn_points.ids.size(), built);
  return finish(equal && built > 0);
}
