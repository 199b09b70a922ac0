#include "apps/client/edit_road.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/client/client_options.h"
#include "apps/client/roads.h"
#include "apps/client/screen_picture.h"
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
#include "editor_panels/capture/map_capture_load_from_cache.h"
#include "editor_panels/capture/map_runtime_capture.h"
#include "editor_panels/panels/ui_editor_guide.h"
#include "editor_panels/panels/ui_editor_previrew_root.h"
#include "editor_panels/panels/ui_panel_layer_item.h"
#include "editor_panels/panels/ui_panel_map_editor.h"
#include "editor_panels/panels/ui_panel_map_editor_map_layer_property.h"
#include "editor_panels/panels/ui_select_theme.h"
#include "editor/core/map_editor_stroage_data.h"
#include "runtime/ui/widgets.h"
#include "editor/core/map_editor_config.h"
#include "runtime/ui/rect_transform.h"
#include "ui/lua/lua_mgr.h"
#include "runtime/lua/lua_state.h"
#include "foundation/services/thread_job_wait.h"
#include "game/core/game_mgr.h"
#include "foundation/storage/local_storage.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/terrain_merge_mgr.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/input/input.h"
#include "runtime/render/camera.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "tools/command_line/command_line.h"

namespace {

constexpr int kBlock = 1002;   // a normal piece
constexpr int kDirt = 14001;   // a terrain-brush piece
constexpr int kStone = 14002;  // another
constexpr int kCrate = 1005;   // a piece the finger edits, turned and scaled with the overlay
const std::string kTop = "Panel_Top/";
const std::string kTabs = "Panel_Bottom/Panel_bottom_types/";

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
  // A finger down at `from`, held `hold` frames, moved through the points, lifted.
  void Touch(rt::Vector2 from, const std::vector<rt::Vector2>& path = {}, int hold = 0) {
    rt::Input::SetTouch(0, from);
    Tick(1 + hold);
    for (rt::Vector2 p : path) {
      rt::Input::SetTouch(0, p);
      Tick();
    }
    rt::Input::EndTouch(0);
    Tick();
    Tick();  // the lift's frame has passed
  }
  // A finger down at the world point (y, z), dragged through the points, lifted.
  void Stroke(float y, float z, const std::vector<std::pair<float, float>>& path = {}) {
    std::vector<rt::Vector2> points;
    for (auto [py, pz] : path) points.push_back(Screen(py, pz));
    Touch(Screen(y, z), points);
  }
  // The centre of a UI object on the overlay canvas (screen pixels).
  static rt::Vector2 Centre(const rt::GameObject* go) {
    rt::Vector3 c[4];
    go->GetComponent<rt::RectTransform>()->GetWorldCorners(c);
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
  }
  // A tap on a control of the main panel; false when the panel has no such control.
  bool Tap(const std::string& path) {
    UIPanelMapEditor* panel = MapEditorUIMgr::GetPanel<UIPanelMapEditor>();
    rt::Transform* t = panel ? panel->transform()->Find(path) : nullptr;
    if (!t || !t->gameObject()->activeInHierarchy()) return false;
    CloseGuide();
    Touch(Centre(t->gameObject()));
    CloseGuide();
    return true;
  }
  // A tap on a control below a panel's object; false when it has none (or it is hidden).
  bool TapIn(const rt::Component* panel, const std::string& path) {
    rt::Transform* t = panel ? panel->transform()->Find(path) : nullptr;
    return t && TapAt(t->gameObject());
  }
  bool TapAt(rt::GameObject* go) {
    if (!go || !go->activeInHierarchy()) return false;
    Touch(Centre(go));
    return true;
  }
  // A tap on the palette cell of `id`; false without one.
  bool TapCell(int id) {
    UIPanelMapEditorDown* down = MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>();
    for (const auto& c : down ? down->_child : std::vector<rt::Ref<rt::GameObject>>{})
      if (rt::GameObject* cell = c.get())
        if (auto* b = cell->GetComponentInChildren<OneMapObjectBase>(true); b && b->id == id) {
          Touch(Centre(b->gameObject()));
          return true;
        }
    return false;
  }
  // The guide's box closes with a tap, as a player closes it.
  void CloseGuide() {
    UIEditorGuide* guide = UIEditorGuide::ins();
    if (!guide || !guide->hide || !guide->hide->activeSelf()) return;
    Touch(Centre(guide->hide.get()));
    ++guides_;
  }
  int guides() const { return guides_; }
  int frames() const { return frames_; }

 private:
  const ClientOptions& opt_;
  int frames_ = 0;
  int guides_ = 0;
};

std::vector<rt::GameObject*> ActivePieces(MapObjectRoot* root) {
  std::vector<rt::GameObject*> out;
  for (const auto& r : root->_list_map_object)
    if (MapObject* o = r.get(); o && o->gameObject()->activeSelf()) out.push_back(o->gameObject());
  return out;
}

// The editor view as the player sees it: the map through the editor camera and the panels over it.
bool CaptureEditor(const std::string& path) {
  if (!rt::Camera::main()) {
    std::fprintf(stderr, "client: --capture: the editor has no camera\n");
    return false;
  }
  std::string why;
  if (!WriteScreenPicture(path, why)) {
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

// Through the layer panels: a back layer added, painted with a row of stone, moved down past the
// terrain by its row's button (it becomes fore layer 41), its factors typed and saved; then the
// terrain layer again. The layer buttons of the main panel stay hidden: their handlers open the
// panels.
bool Layers(Session& s) {
  EditorLayerMgr* layers = EditorLayerMgr::ins();
  UIPanelMapEditor* main = MapEditorUIMgr::GetPanel<UIPanelMapEditor>();
  main->OnClickLayerSelect();
  UIPanelMapEditorMapLayer* list = MapEditorUIMgr::GetPanel<UIPanelMapEditorMapLayer>();
  if (!list || !s.TapIn(list, "Mid/btnAddBackDec")) return Fail("the layer list has no add button");
  const int back = layers->curEditLayer;
  if (back < 1 || back > 20) return Fail("no back layer was made");
  s.TapIn(list, "Top/btnClose");
  if (!s.Tap(kTabs + "btn_platform") || !s.TapCell(kStone)) return Fail("no stone cell in the palette");
  MapObjectRoot* root = MapObjectRoot::ins();
  const int before = root->GetGridMapObjectCount();
  s.Stroke(9.5f, -4.5f, {{9.5f, -3.4f}, {9.5f, -2.4f}, {9.5f, -1.4f}});
  const int painted = root->GetGridMapObjectCount() - before;
  rt::Transform* layer = layers->GetLayerObjectByIndex(back);
  if (painted != 4 || !layer || layer->childCount() != 4) return Fail("the back layer was not painted");
  main->OnClickLayerSelect();
  UIPanelLayerItem* row = list->rows.items.size() >= size_t(back) ? list->rows.items[size_t(back - 1)].get() : nullptr;
  if (!row || !row->btnMoveDown) return Fail("the back layer has no row");
  if (!s.TapAt(row->btnMoveDown->gameObject())) return Fail("the back layer's row shows no move-down button");
  s.TapIn(list, "Top/btnClose");
  const int target = layers->curEditLayer;
  if (target != 41 || layers->GetLayerObjectByIndex(target) != layer) return Fail("the layer did not move");
  main->OnClickLayerProperty();
  auto* factors = MapEditorUIMgr::GetPanel<UIPanelMapEditorMapLayerProperty>();
  if (!factors || !factors->input_Xspeed || !factors->input_Yspeed) return Fail("no layer property panel");
  factors->input_Xspeed->SetText("0.5");  // typed
  factors->input_Yspeed->SetText("0.8");
  s.TapIn(factors, "Top/btnSave");
  s.TapIn(factors, "Top/btnClose");
  const MapEditorStroageData::MapLayerData* data = layers->GetLayerDataByIndex(target);
  if (!data || data->moveFactorX != 0.5f || data->moveFactorY != 0.8f) return Fail("the layer's factors were not saved");
  std::printf("edit: back layer %d painted with %d pieces, moved to layer %d at x %.0f, factors (0.5, 0.8)\n", back,
              painted, target, layer->position().x);
  layers->SelectLayer(EditorLayerMgr::TERRAIN_LAYER_INDEX);
  return true;
}

// The spawn-point step by its button (2P dragged), then the weapon step by its button (weapon
// point 1 pressed, both of the theme's weapons tapped in the palette), then back to pieces.
bool Steps(Session& s) {
  MapEditorMgr* mgr = MapEditorMgr::ins();
  MapObjectRoot* root = MapObjectRoot::ins();
  s.Tap(kTabs + "btn_player_point");
  if (mgr->CurrentStep != MapEditorStep::SpawnPoint) return Fail("the player-point button did not open its step");
  s.Stroke(6, -4, {{6.5f, -3}, {7, -2}});
  const rt::Vector3 p2 = root->_list_spawn_points[1]->transform()->position();
  s.Tap(kTabs + "btn_weapon_point");
  UIPanelMapEditorDown* palette = MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>();
  MapObjectWeaponSpawnPoint* first = root->_list_weapon_spawn_points.front().get();
  s.Stroke(3, -10);
  if (!palette || palette->currentWeapon.get() != first) return Fail("weapon point 1 is not shown in the palette");
  for (int32_t id : MapEditorConfig::GetWeapons())
    if (!s.TapCell(id)) return Fail("a weapon of the theme has no cell");
  std::string ids;
  for (int32_t id : first->_weapon_ids) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
  s.Tap(kTabs + "btn_weapon_point");
  if (std::abs(p2.y - 7) > 0.05f || std::abs(p2.z + 2) > 0.05f || !first->HasAnyWeapon() ||
      mgr->CurrentStep != MapEditorStep::MapObject)
    return Fail("the spawn and weapon steps did not take");
  std::printf("edit: steps: 2P moved to (%.1f, %.1f); weapon point 1 holds %s; %d guide boxes closed\n", p2.y, p2.z,
              ids.c_str(), s.guides());
  return true;
}

// A crate placed with the pen, selected with the finger, moved by the overlay's body, scaled to
// twice its size and turned a quarter about the other side handle by the overlay's right handle.
bool Overlay(Session& s) {
  if (!s.Tap(kTabs + "btn_script") || !s.TapCell(kCrate)) return Fail("no crate cell in the palette");
  s.Stroke(6.5f, 8.5f);
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  rt::GameObject* crate = input->CurrentSelectObject.get();
  if (!crate || crate->name() != std::to_string(kCrate)) return Fail("the crate was not placed");
  s.Tap(kTop + "btn_finger");
  s.Stroke(6.5f, 8.5f);
  UIPanelMapEditorOperation* overlay = MapEditorUIMgr::GetPanel<UIPanelMapEditorOperation>();
  if (!overlay || !overlay->gameObject()->activeSelf() || overlay->targetTs.get() != crate->transform())
    return Fail("the finger did not open the overlay on the crate");
  // The right handle away from the left one to twice the distance.
  rt::GameObject* left = overlay->childObjs[0].get();
  rt::GameObject* right = overlay->childObjs[1].get();
  if (!right || !right->activeSelf()) return Fail("the crate's overlay shows no side handles");
  const rt::Vector2 l = Session::Centre(left), r = Session::Centre(right);
  s.Touch(r, {r + (r - l) * 0.5f, l + (r - l) * 2.0f});
  const float scale = crate->transform()->localScale().y;
  // The body: a drag from the square's corner area (clear of the handles) by 1.3 up and along z;
  // auto-grid snaps the crate at the end.
  const rt::Vector3 start = crate->transform()->position();
  rt::Vector3 corners[4];
  overlay->backRecTran->GetWorldCorners(corners);
  const rt::Vector2 centre = Session::Centre(overlay->Image_mask->gameObject());
  const rt::Vector2 grip = centre + (rt::Vector2(corners[0].x, corners[0].y) - centre) * 0.8f;
  const rt::Vector2 step = Session::Screen(start.y + 1.3f, start.z + 1.3f) - Session::Screen(start.y, start.z);
  // The drag starts past the event system's threshold; the step is measured from there.
  const rt::Vector2 begin = grip + step.normalized() * 12.0f;
  s.Touch(grip, {begin, begin + step * 0.5f, begin + step});
  const rt::Vector3 moved = crate->transform()->position();
  // The right handle about the left one a quarter turn.
  const rt::Vector2 l2 = Session::Centre(left), far = Session::Centre(right);
  const rt::Vector2 d = far - l2;
  s.Touch(far, {l2 + rt::Vector2(d.x * 0.7f - d.y * 0.7f, d.x * 0.7f + d.y * 0.7f), l2 + rt::Vector2(-d.y, d.x)});
  const rt::Vector3 turned = crate->transform()->eulerAngles();
  const rt::Vector3 p = crate->transform()->position();
  std::printf("edit: overlay: crate scaled %.2f, moved to (%.1f, %.1f), turned %.0f degrees about x, at (%.2f, %.2f)\n",
              scale, moved.y, moved.z, turned.x, p.y, p.z);
  auto snapped = [](float v) { return std::abs(v * 2 - std::round(v * 2)) < 1e-4f; };
  const bool movedOk = snapped(moved.y) && snapped(moved.z) && std::abs(moved.y - start.y - 1.3f) <= 0.25f &&
                       std::abs(moved.z - start.z - 1.3f) <= 0.25f;
  // The pen button (visible from before the finger) closes the overlay; the eraser's gives the pen.
  s.Tap(kTop + "btn_pen");
  s.Tap(kTop + "btn_delete");
  if (!movedOk || std::abs(scale - 2) > 0.05f || std::abs(std::abs(turned.x - 180) - 90) > 1 || p.x != 0 ||
      overlay->gameObject()->activeSelf())
    return Fail("the overlay did not move, scale and turn the crate");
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

// Three pieces erased with the eraser, undone by the undo button and redone: the map before and
// after match.
bool UndoThree(Session& s) {
  MapObjectRoot* root = MapObjectRoot::ins();
  UIPanelMapEditor* panel = MapEditorUIMgr::GetPanel<UIPanelMapEditor>();
  s.Tap(kTop + "btn_pen");
  const std::string before = Folded(root->SerializeToJson());
  for (float z : {-3.5f, 0.5f, 1.5f}) s.Stroke(0.5f, z);
  const std::string erased = Folded(root->SerializeToJson());
  for (int i = 0; i < 3; ++i) s.Tap(kTop + "btn_cancel");
  const bool undone = Folded(root->SerializeToJson()) == before;
  for (int i = 0; i < 3; ++i) panel->OnClickRedo();
  const bool redone = Folded(root->SerializeToJson()) == erased;
  s.Tap(kTop + "btn_delete");
  std::printf("undo: document %s\n", undone && redone && erased != before ? "equal" : "different");
  return undone && redone && erased != before;
}

// The session in the editor through its panels; false (said) when a step did not do what it should.
bool EditSession(Session& s, const ClientOptions& opt) {
  MapObjectRoot* root = MapObjectRoot::ins();
  MapEditorMgr* mgr = MapEditorMgr::ins();
  auto fail = Fail;
  s.CloseGuide();
  // Place a block, then paint a row of six terrain pieces along z.
  if (!s.Tap(kTabs + "btn_script") || !s.TapCell(kBlock)) return fail("no block cell in the palette");
  s.Stroke(3.5f, -6.5f);
  if (!s.Tap(kTabs + "btn_platform") || !s.TapCell(kDirt)) return fail("no terrain cell in the palette");
  s.Stroke(0.5f, -3.5f, {{0.5f, -2.4f}, {0.5f, -1.4f}, {0.5f, -0.4f}, {0.5f, 0.6f}, {0.5f, 1.6f}});
  const size_t placed = ActivePieces(root).size();
  if (placed != 7) return fail("placing and painting did not make one block and a row of six");
  // Erase the block and the row's third piece; undo and redo the second erasure.
  s.Tap(kTop + "btn_pen");
  if (mgr->touchBehaviour != TouchBehaviour::Deleted) return fail("the pen button did not give the eraser");
  s.Stroke(3.5f, -6.5f);
  s.Stroke(0.5f, -1.5f);
  if (ActivePieces(root).size() != placed - 2) return fail("the eraser did not erase two pieces");
  s.Tap(kTop + "btn_cancel");
  const bool restored = ActivePieces(root).size() == placed - 1;
  MapEditorUIMgr::GetPanel<UIPanelMapEditor>()->OnClickRedo();
  if (!restored || ActivePieces(root).size() != placed - 2) return fail("undo and redo did not bring back the piece");
  s.Tap(kTop + "btn_delete");
  // Show the player markers and drag 1P up and along.
  root->SetSpawnPointVisible(true);
  s.Stroke(6, -10, {{7, -9}, {8, -8}});
  const rt::Vector3 p = root->_list_spawn_points.front()->transform()->position();
  if (p.x != 0 || std::abs(p.y - 8) > 0.05f || std::abs(p.z + 8) > 0.05f) return fail("the 1P marker did not follow");
  root->SetSpawnPointVisible(false);
  std::printf("edit: %zu pieces placed, 2 erased (one undone and redone), 1P moved to (%.1f, %.1f)\n", placed, p.y,
              p.z);
  return Layers(s) && Steps(s) && Overlay(s) && UndoThree(s) && (opt.capture.empty() || CaptureEditor(opt.capture));
}

// The line the theme choice logs for a theme the loader keeps no picture for (the built-in ones).
constexpr const char* kNoThemePicture = "fail to load sprite, function is ChangeSelectTheme ";

// The theme chosen by touch in the theme-choice scene (as the editor hub's create pad opens it):
// the forward button steps once through every theme and on to `want`; the new map then begins with
// the chosen theme, as the scripts' editor entry begins it.
bool ChooseTheme(Session& s, int32_t want) {
  SceneMgr::LoadLevel("MapEditorSelectTheme");
  s.Tick(2);
  UISelectTheme* panel = UISelectTheme::ins();
  rt::Transform* next = panel ? panel->transform()->Find("btnNext") : nullptr;
  if (!panel || !next || panel->theme.empty()) return Fail("the theme choice did not open");
  auto shown = [&] {
    rt::Sprite* sprite = panel->ShowImage ? panel->ShowImage->sprite() : nullptr;
    return sprite ? sprite->texture() : nullptr;
  };
  std::string seen;
  const size_t count = panel->theme.size();
  for (size_t i = 0; i < 2 * count && (i < count || MapEditorConfig::CurrentSelectTheme != want); ++i) {
    const rt::Texture2D* before = shown();
    if (!s.TapAt(next->gameObject())) return Fail("the theme choice's forward button takes no tap");
    if (i < count)
      seen += (seen.empty() ? "" : ", ") + std::to_string(MapEditorConfig::CurrentSelectTheme) +
              (shown() != before ? " (its picture)" : " (no picture)");
  }
  const int32_t chosen = UISelectTheme::CurrentSelectedTheme();
  if (chosen != want) return Fail("the wanted theme is not offered");
  std::printf("edit: themes stepped through: %s; theme %d chosen\n", seen.c_str(), chosen);
  MapEditorUtils::GoMapEditor(chosen, 0);
  return true;
}

// The run button on the open map: three seconds of test play, then back to the editor, which must
// hold the same map and show no guide.
bool TestPlay(Session& s) {
  MapObjectRoot* root = MapObjectRoot::ins();
  s.CloseGuide();
  // Folded: the rebuilt map draws its straight runs' alternate looks anew.
  const std::string before = root ? Folded(root->SerializeToJson()) : std::string();
  const int guides = s.guides();
  if (before.empty() || !s.Tap(kTop + "btn_run")) return Fail("the map has no run button");
  s.Tick(180);
  GameMgr* game = GameMgr::ins();
  std::string seats;
  for (const auto& c : game ? game->characterAllList : decltype(game->characterAllList){})
    if (PlayerRootScript* p = c.get())
      seats += (seats.empty() ? "" : ", ") + std::string(p->GetComponent<SimpleAI2>() ? "bot" : "player") +
               " on layer " + std::to_string(p->gameObject()->layer());
  std::printf("test play: %s in '%s'\n", seats.empty() ? "nobody" : seats.c_str(),
              rt::SceneManager::GetActiveScene().name().c_str());
  UIEditorPrevirewRoot again;
  again.OnClickEditAgain();
  s.Tick(2);
  s.CloseGuide();
  root = MapObjectRoot::ins();
  const bool same = root && Folded(root->SerializeToJson()) == before;
  std::printf("test play: back in the editor, the map %s, %s\n", same ? "unchanged" : "changed",
              s.guides() == guides ? "no guide" : "the guide again");
  return same && s.guides() == guides && seats == "player on layer 20, bot on layer 21";
}

}  // namespace

int RunEditRoad(const RoadRun& run) {
  const ClientOptions& opt = run.opt;
  int errors = 0, pictureless = 0;
  const int token = rt::LogEvents::AddGameThread([&](const std::string& text, const std::string&, rt::LogType type) {
    if (type == rt::LogType::Error && text == kNoThemePicture &&
        rt::SceneManager::GetActiveScene().name() == "MapEditorSelectTheme") {
      ++pictureless;  // logged for a built-in theme, which has no picture; counted apart
      return;
    }
    if (type == rt::LogType::Error || type == rt::LogType::Exception || type == rt::LogType::Assert) {
      ++errors;
      std::fprintf(stderr, "edit: error line: %s\n", text.c_str());
    }
  });
  Session s(opt);
  auto finish = [&](bool ok) {
    rt::LogEvents::Remove(token);
    std::printf("client: scene '%s', %d frames, %d errors (%d for a theme without a picture)\n",
                rt::SceneManager::GetActiveScene().name().c_str(), s.frames(), errors, pictureless);
    return ok && errors == 0 ? cmdline::kDone : cmdline::kFailed;
  };
  if (!MapLevelTemplates::LoadComponentTable()) {
    std::fprintf(stderr, "edit: the editor's palette table cannot be read\n");
    return finish(false);
  }
  if (!ChooseTheme(s, 1)) return finish(false);
  s.Tick(2);
  MapObjectRoot* root = MapObjectRoot::ins();
  if (!root || rt::SceneManager::GetActiveScene().name() != "MapEditor") {
    std::fprintf(stderr, "edit: the editor scene did not open\n");
    return finish(false);
  }
  const std::string id = std::to_string(MapEditorRunner::auto_id);
  if (!MapEditorUIMgr::GetPanel<UIPanelMapEditor>()) {
    std::fprintf(stderr, "edit: the editor shows no main panel\n");
    return finish(false);
  }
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

  // The save button asks the scripts for the editor settings; their save-and-quit entry writes the
  // local map (the road answers as the settings would).
  LuaMgr* lua = LuaMgr::ins();
  const bool listening = lua && lua->state()->DoString(
      "settings_asked = 0\nlocal events = Events and Events.On and Events or require('Common/Events')\n"
      "events.On('map_editor', 'open_settings', function() settings_asked = settings_asked + 1 end)");
  s.Tap(kTop + "btn_save_out");
  const auto asked = listening ? lua->state()->Eval("return settings_asked") : std::nullopt;
  if (!asked || asked->empty() || (*asked)[0].number() != 1) {
    std::fprintf(stderr, "edit: the save button did not ask the scripts for the settings\n");
    return finish(false);
  }
  std::printf("edit: the save button asked the scripts for the settings\n");
  MapEditorUtils::SettingQuitAndSave(false);
  s.Tick(3);
  const auto text = MapEditorUtils::ReadLocalMapFile(MapEditorUtils::LocalMapFile(id));
  if (!text || std::filesystem::exists(autoPath)) {
    std::fprintf(stderr, "edit: quit and save left no local map %s (or kept the auto-save)\n", id.c_str());
    return finish(false);
  }
  std::printf("edit: saved local map %s, back in '%s'\n", id.c_str(),
              rt::SceneManager::GetActiveScene().name().c_str());

  // A picture of the saved map for the map lists, rendered in the capture scene and kept in the
  // picture cache.
  constexpr int kPicW = 284, kPicH = 160;
  bool answered = false;
  int picW = 0, picH = 0;
  MapRuntimeCapture::AsyncGetSpriteMapCaptureLocalMapTmp(
      id,
      [&](rt::Texture2D* picture) {
        answered = true;
        if (picture) picW = picture->width(), picH = picture->height();
      },
      kPicW, kPicH);
  for (int i = 0; i < 600 && !answered; ++i) s.Tick();
  const std::string pictureFile = MapCaptureLoadFromCache::LocalFileName(id, kPicW, kPicH, false);
  if (!answered || picW != kPicW || picH != kPicH ||
      !std::filesystem::exists(LocalStorageMapCaptureImage::ins()->GetRootDirectory() + "/" + pictureFile)) {
    std::fprintf(stderr, "edit: no picture of the saved map in the picture cache\n");
    return finish(false);
  }
  std::printf("edit: picture of the saved map: %d x %d, kept as MapCapture/%s\n", picW, picH, pictureFile.c_str());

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
