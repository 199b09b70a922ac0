/*
 * Turns the buttons and touches of the main editor panel into changes of the editor's shared
 * state. Awake finds the controls by path and binds them, and the handlers then write to
 * MapEditorMgr and redraw the buttons from it. Touches inside the click mask go to
 * MapEditorInputMgr by the current touchBehaviour, which the pen, eraser and finger buttons set.
 * The bottom tabs either fill the lower list or switch the editing step. A run checks the map,
 * writes it out, marks HasPreview and loads the play scenes while this panel hides itself.
 */
#include "editor_panels/panels/ui_panel_map_editor.h"

#include <cmath>

#include "editor_panels/panels/panel_find.h"
#include "editor_panels/panels/ui_panel_map_editor_map_layer_property.h"

#include "editor/core/editor_layer_mgr.h"
#include "editor/core/map_editor_config.h"
#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor/core/map_object_base.h"
#include "editor/core/map_object_root.h"
#include "editor/core/step_base.h"
#include "editor/preview/map_editor_preview_runner.h"
#include "editor/runtime/editor_undo.h"
#include "foundation/core/events.h"
#include "maps/level/terrain_merge_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"
#include "ui/widgets/ui_common_dialog.h"

namespace {

// One tab of the bottom bar. Awake joins the button and image names to the bar's path, binds the
// handler, and uses type as the key of the highlight image when highlighted is true.
struct Tab {
  const char* button;
  const char* image;  // null: no highlight image
  void (UIPanelMapEditor::*handler)();
  MapEditorComponentType type;
  bool highlighted;  // entered in the highlight map
};

// A row with highlighted false, such as btn_platform, still gets its click bound, but
// RefreshTabImages does not touch its image.
constexpr Tab kTabs[] = {
    {"btn_script", "img_script", &UIPanelMapEditor::OnClickScript, MapEditorComponentType::Script, true},
    {"btn_ground", "img_ground", &UIPanelMapEditor::OnClickGround, MapEditorComponentType::Ground, true},
    {"btn_platform", "img_platform", &UIPanelMapEditor::OnClickPlatform, MapEditorComponentType::Platform, false},
    {"btn_decoration", "img_decoration", &UIPanelMapEditor::OnClickDecoration, MapEditorComponentType::Decoration,
     true},
    {"btn_item", "img_item", &UIPanelMapEditor::OnClickItem, MapEditorComponentType::Item, false},
    {"btn_motive", "img_motive", &UIPanelMapEditor::OnClickMotive, MapEditorComponentType::Motive, true},
    {"btn_organ", "img_organ", &UIPanelMapEditor::OnClickOrgan, MapEditorComponentType::Organ, true},
    {"btn_organ_attack", "img_organ_attack", &UIPanelMapEditor::OnClickOrganAttack,
     MapEditorComponentType::OrganAttack, true},
    {"btn_grid", "img_grid", &UIPanelMapEditor::OnClickGrid, MapEditorComponentType::Grid, true},
    {"btn_fragile", "img_fragile", &UIPanelMapEditor::OnClickFragile, MapEditorComponentType::Fragile, true},
    {"btn_decoration_layer", "img_decoration_layer", &UIPanelMapEditor::OnClickDecorationLayer,
     MapEditorComponentType::DecorationLayer, false},
    {"btn_player_point", "img_player_point", &UIPanelMapEditor::OnClickPlayerPoint,
     MapEditorComponentType::PlayerPoint, true},
    {"btn_weapon_point", "img_weapon_point", &UIPanelMapEditor::OnClickWeaponPoint,
     MapEditorComponentType::WeaponPoint, true},
};

// Passes over an empty reference, so the callers need no test for a control the template lacks.
void SetActive(const rt::Ref<rt::GameObject>& go, bool on) {
  if (rt::GameObject* g = go.get()) g->SetActive(on);
}

// For a component reference, switches the object that holds the component. A Ref to a GameObject
// matches the plain function above, which overload resolution prefers to a template.
template <class T>
void SetActive(const rt::Ref<T>& c, bool on) {
  if (T* p = c.get()) p->gameObject()->SetActive(on);
}

// An empty reference counts as inactive.
template <class T>
bool ActiveSelf(const rt::Ref<T>& c) {
  T* p = c.get();
  return p && p->gameObject()->activeSelf();
}

// Rounds down, then lowers a positive odd result by one.
float EvenDown(float v) {
  // 5.7 floors to 5 and gives 4, and 4.2 gives 4. -2.5 floors to -3 and stays there, because only
  // positive results are lowered.
  long n = std::lround(std::floor(v));
  if (n > 0 && n % 2 != 0) --n;
  return float(n);
}

}  // namespace

// Finds the button and binds its click in one step. Awake keeps the result for buttons that are
// shown or hidden later and ignores it where only the click matters.
rt::Button* UIPanelMapEditor::BindButton(const std::string& path, void (UIPanelMapEditor::*handler)()) {
  rt::Button* b = PanelFind::Get<rt::Button>(this, path);
  PanelFind::Bind(this, b, handler);
  return b;
}

void UIPanelMapEditor::Awake() {
  MapEditorPanel::Awake();
  const std::string size = "Panel_MapSize_Adjust/";
  btn_width_left_plus = BindButton(size + "btn_width_left_plus", &UIPanelMapEditor::OnClickWidthLeftPlus);
  btn_width_left_reduce = BindButton(size + "btn_width_left_reduce", &UIPanelMapEditor::OnClickWidthLeftReduce);
  btn_width_right_plus = BindButton(size + "btn_width_right_plus", &UIPanelMapEditor::OnClickWidthRightPlus);
  btn_width_right_reduce = BindButton(size + "btn_width_right_reduce", &UIPanelMapEditor::OnClickWidthRightReduce);
  btn_height_up_plus = BindButton(size + "btn_height_up_plus", &UIPanelMapEditor::OnClickHeightUpPlus);
  btn_height_up_reduce = BindButton(size + "btn_height_up_reduce", &UIPanelMapEditor::OnClickHeightUpReduce);
  const std::string top = "Panel_Top/";
  btn_save_out = BindButton(top + "btn_save_out", &UIPanelMapEditor::OnClickSaveOut);
  BindButton(top + "btn_disaster", &UIPanelMapEditor::OnClickDisaster);
  BindButton(top + "btn_rule", &UIPanelMapEditor::OnClickRule);
  BindButton(top + "btn_data", &UIPanelMapEditor::OnClickData);
  btn_layer_select = BindButton(top + "btn_layer_select", &UIPanelMapEditor::OnClickLayerSelect);
  btn_layer_property = BindButton(top + "btn_layer_property", &UIPanelMapEditor::OnClickLayerProperty);
  btn_hide = BindButton(top + "btn_hide", &UIPanelMapEditor::OnClickHide);
  img_hide = PanelFind::Object(this, top + "btn_hide/img_hide");
  btn_pen = BindButton(top + "btn_pen", &UIPanelMapEditor::OnClickPen);
  img_pen = PanelFind::Object(this, top + "btn_pen/img_pen");
  btn_delete = BindButton(top + "btn_delete", &UIPanelMapEditor::OnClickDelete);
  img_delete = PanelFind::Object(this, top + "btn_delete/img_delete");
  btn_finger = BindButton(top + "btn_finger", &UIPanelMapEditor::OnClickFinger);
  img_finger = PanelFind::Object(this, top + "btn_finger/img_finger");
  btn_net = BindButton(top + "btn_net", &UIPanelMapEditor::OnClickNet);
  img_net = PanelFind::Object(this, top + "btn_net/img_net");
  btn_cancel = BindButton(top + "btn_cancel", &UIPanelMapEditor::OnClickCancel);
  img_cancel = PanelFind::Object(this, top + "btn_cancel/img_cancel");
  btn_run = BindButton(top + "btn_run", &UIPanelMapEditor::OnClickRun);
  BindButton(top + "btn_preview", &UIPanelMapEditor::OnClickPreview);
  BindButton("Panel_Bottom/btn_help", &UIPanelMapEditor::OnClickHelp);
  BindButton("Panel_Bottom/btn_change", &UIPanelMapEditor::OnClickChange);
  for (const Tab& tab : kTabs) {
    // For the ground tab the button is at "Panel_Bottom/Panel_bottom_types/btn_ground" and its
    // image one level deeper, at "btn_ground/img_ground".
    const std::string path = std::string("Panel_Bottom/Panel_bottom_types/") + tab.button;
    BindButton(path, tab.handler);
    rt::GameObject* img = PanelFind::Object(this, path + "/" + tab.image);
    if (tab.highlighted && img) dicTabImages[tab.type] = img;
  }
  if (rt::GameObject* mask = PanelFind::Object(this, "ClickMask")) maskRecTran = mask->GetComponent<rt::RectTransform>();
  // The grid belongs to the scene and not to this panel, so it is found by its global name. Its
  // position at this moment is the origin that ResetGridPos and AjustGridPos work from.
  if (rt::GameObject* grid = rt::GameObject::Find("Maps/Grid")) {
    objGrid = grid;
    originGridPos = grid->transform()->position();
  }
  // An edge object set through the registered field wins; the search by name is only the fallback.
  if (!obj_MapEdge) obj_MapEdge = rt::GameObject::Find("MapEdge");
  objBottomToolbar = PanelFind::Object(this, "Panel_Bottom");
  // Both calls write to references found above, so they must come after the lookups.
  RefreshBrushBtnState();
  RefreshNetBtnState();
  // Nothing in the editor shows the layer buttons again.
  SetActive(btn_layer_select, false);
  SetActive(btn_layer_property, false);
}

void UIPanelMapEditor::Start() {
  const MapGameMode mode = MapEditorConfig::CurrentMapGameMode;
  if ((mode == MapGameMode::Parkour || mode == MapGameMode::Share) && MapEditorUIMgr::ins())
    MapEditorUIMgr::ins()->ShowOrCreatePanel("UIPanelMapEditorParkour", 2);
}

void UIPanelMapEditor::Update() { MapEditorInputMgr::ins()->OnUpdate(); }

void UIPanelMapEditor::OnPointerDown(rt::PointerEventData& e) {
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  rt::Camera* cam = e.pressEventCamera();
  // Stored before the mask test, so a press outside the mask updates the camera too.
  input->uiCamera = cam;
  rt::RectTransform* mask = maskRecTran.get();
  // Without a mask every press is refused, as if it fell outside.
  if (!mask || !rt::RectTransformUtility::RectangleContainsScreenPoint(mask, e.position, cam)) {
    rt::Debug::Log("OnPointerDown out");
    return;
  }
  const rt::Vector3 pos{e.position.x, e.position.y, 0};
  switch (MapEditorMgr::ins()->touchBehaviour) {
    case TouchBehaviour::Added:
      input->UpdateWithAdded(pos);
      break;
    case TouchBehaviour::Deleted:
      input->UpdateWithDelete(pos);
      break;
    case TouchBehaviour::Select:
      input->UpdateWithSelected(pos);
      break;
  }
}

void UIPanelMapEditor::OnDrag(rt::PointerEventData& e) {
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  rt::RectTransform* mask = maskRecTran.get();
  const rt::Vector3 pos{e.position.x, e.position.y, 0};
  // The order of the tests matters: OnSpawnOrWeaponPointMove is called only for a drag inside the
  // mask, and when it returns true the drag is used up and the brush mode is not applied as well.
  if (mask && rt::RectTransformUtility::RectangleContainsScreenPoint(mask, e.position, e.pressEventCamera()) &&
      !input->OnSpawnOrWeaponPointMove(pos)) {
    // Delete and select repeat the call a press makes, at each drag position. Only adding has a
    // call of its own for drags.
    switch (MapEditorMgr::ins()->touchBehaviour) {
      case TouchBehaviour::Added:
        input->OnDragMoveOrAdd(pos);
        break;
      case TouchBehaviour::Deleted:
        input->UpdateWithDelete(pos);
        break;
      case TouchBehaviour::Select:
        input->UpdateWithSelected(pos);
        break;
    }
  }
  // Any drag cancels a long press.
  input->EndMapObjectPressed();
}

void UIPanelMapEditor::OnPointerUp(rt::PointerEventData&) { MapEditorInputMgr::ins()->EndMapObjectPressed(); }

// Moves the named child of obj_MapEdge in world space and writes its new coordinate to stored,
// which Reset later reads. Callers change one axis per call: a nonzero dz stores z, otherwise y is
// stored. With the edge at z 20, a dz of 4 moves it to 24 and stores 24. If the edge is not found,
// stored keeps its value and the result is false.
bool UIPanelMapEditor::MoveEdge(const char* name, float dy, float dz, float& stored) {
  rt::Transform* found = obj_MapEdge ? obj_MapEdge->transform()->Find(name) : nullptr;
  rt::GameObject* edge = found ? found->gameObject() : nullptr;
  if (!edge) return false;
  rt::Vector3 p = edge->transform()->position();
  p.y += dy;
  p.z += dz;
  edge->transform()->SetPosition(p);
  stored = dz != 0 ? p.z : p.y;
  return true;
}

// Left and right use opposite signs on z: plus moves the left edge by 4 and the right edge by -4.
// With the left edge at the larger z, both therefore widen the map.
void UIPanelMapEditor::OnClickWidthLeftPlus() { MoveEdge("left", 0, 4, MapEditorStroageData::edgebox_left); }
void UIPanelMapEditor::OnClickWidthLeftReduce() { MoveEdge("left", 0, -4, MapEditorStroageData::edgebox_left); }
void UIPanelMapEditor::OnClickWidthRightPlus() { MoveEdge("right", 0, -4, MapEditorStroageData::edgebox_right); }
void UIPanelMapEditor::OnClickWidthRightReduce() { MoveEdge("right", 0, 4, MapEditorStroageData::edgebox_right); }
// Height changes at the upper edge only; the lower edge has no buttons and is placed by Reset
// alone.
void UIPanelMapEditor::OnClickHeightUpPlus() { MoveEdge("up", 4, 0, MapEditorStroageData::edgebox_up); }
void UIPanelMapEditor::OnClickHeightUpReduce() { MoveEdge("up", -4, 0, MapEditorStroageData::edgebox_up); }

// Puts the four edges at the coordinates kept in MapEditorStroageData, changing z for left and
// right and y for up and down, and leaving the other axes alone. Those values are static and
// shared, so after they change by a way other than MoveEdge, this call brings the scene into line
// with them.
void UIPanelMapEditor::Reset() {
  if (!obj_MapEdge) return;
  auto place = [&](const char* name, bool z, float v) {
    if (rt::Transform* edge = obj_MapEdge->transform()->Find(name)) {
      rt::Vector3 p = edge->position();
      (z ? p.z : p.y) = v;
      edge->SetPosition(p);
    }
  };
  place("left", true, MapEditorStroageData::edgebox_left);
  place("right", true, MapEditorStroageData::edgebox_right);
  place("down", false, MapEditorStroageData::edgebox_down);
  place("up", false, MapEditorStroageData::edgebox_up);
}

void UIPanelMapEditor::OnShowAdjustMapSizeBtn(bool flag) {
  for (auto* b : {&btn_width_left_plus, &btn_width_left_reduce, &btn_width_right_plus, &btn_width_right_reduce,
                  &btn_height_up_plus, &btn_height_up_reduce})
    SetActive(*b, flag);
}

void UIPanelMapEditor::OnClickSaveOut() { Base::Events::ins()->FireLua("map_editor", "open_settings"); }

void UIPanelMapEditor::OnClickLayerSelect() { MapEditorUIMgr::ShowPanel<UIPanelMapEditorMapLayer>(); }

void UIPanelMapEditor::OnClickLayerProperty() {
  // While a terrain layer is the edit layer, the click opens nothing.
  if (EditorLayerMgr::IsTerrainLayer(EditorLayerMgr::ins()->curEditLayer)) return;
  if (auto* panel = MapEditorUIMgr::ShowPanel<UIPanelMapEditorMapLayerProperty>()) panel->Init();
}

// Folds the toolbars away or brings them back. The pen and eraser buttons take turns, so folding
// notes in isPenBtnVisible whether the pen was showing, and unfolding brings back just one of the
// two: if the eraser was showing, the flag is false and btn_delete returns. The two layer buttons
// are hidden when folding and are not shown when unfolding.
void UIPanelMapEditor::OnClickHide() {
  MapEditorMgr* mgr = MapEditorMgr::ins();
  mgr->IsShowBottomToolbar = !mgr->IsShowBottomToolbar;
  const bool shown = mgr->IsShowBottomToolbar;
  SetActive(objBottomToolbar, shown);
  if (UIPanelMapEditorDown* down = MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>())
    down->gameObject()->SetActive(shown);
  SetActive(btn_save_out, shown);
  if (!shown) {
    SetActive(btn_layer_select, false);
    SetActive(btn_layer_property, false);
    // Has to be read before the next line hides the pen, or unfolding would bring back the eraser
    // every time.
    isPenBtnVisible = ActiveSelf(btn_pen);
    SetActive(btn_pen, false);
    SetActive(btn_delete, false);
  } else {
    SetActive(btn_pen, isPenBtnVisible);
    SetActive(btn_delete, !isPenBtnVisible);
  }
  for (auto* b : {&btn_finger, &btn_net, &btn_cancel, &btn_run}) SetActive(*b, shown);
  // The button object itself stays active, since it must take the click that unfolds the bars.
  // Only its own image is turned off, and img_hide shows in its place.
  SetActive(img_hide, !shown);
  if (rt::Button* hide = btn_hide.get())
    if (auto* image = hide->GetComponent<rt::Image>()) image->SetEnabled(shown);
}

// The pen button stands for the mode in force, adding, so a click on it leaves that mode for
// deleting, and the refresh puts the eraser button in its place. OnClickDelete is the reverse.
// Both drop the selected object, so it does not carry over into the new mode.
void UIPanelMapEditor::OnClickPen() {
  MapEditorMgr* mgr = MapEditorMgr::ins();
  mgr->touchBehaviour = TouchBehaviour::Deleted;
  RefreshBrushBtnState();
  MapEditorInputMgr::ins()->ClearSelectObject();
}

void UIPanelMapEditor::OnClickDelete() {
  MapEditorMgr* mgr = MapEditorMgr::ins();
  mgr->touchBehaviour = TouchBehaviour::Added;
  RefreshBrushBtnState();
  MapEditorInputMgr::ins()->ClearSelectObject();
}

// The selected object can veto the change through CanChangeToFingerMode; with nothing selected the
// mode always changes. The selection is kept here, unlike in OnClickPen and OnClickDelete.
void UIPanelMapEditor::OnClickFinger() {
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  if (rt::GameObject* current = input->CurrentSelectObject.get();
      current && !MapEditorInputMgr::CanChangeToFingerMode(current))
    return;
  MapEditorMgr::ins()->touchBehaviour = TouchBehaviour::Select;
  RefreshBrushBtnState();
}

void UIPanelMapEditor::RefreshBrushBtnState() {
  switch (MapEditorMgr::ins()->touchBehaviour) {
    case TouchBehaviour::Deleted:
      SetActive(img_finger, false);
      SetActive(img_pen, false);
      SetActive(btn_pen, false);
      SetActive(img_delete, true);
      SetActive(btn_delete, true);
      break;
    case TouchBehaviour::Added:
      SetActive(img_finger, false);
      SetActive(img_pen, true);
      SetActive(btn_pen, true);
      SetActive(img_delete, false);
      SetActive(btn_delete, false);
      break;
    // btn_pen and btn_delete are left as they were, so the one shown last remains as the way out
    // of select mode. Only the highlight images change.
    case TouchBehaviour::Select:
      SetActive(img_finger, true);
      SetActive(img_pen, false);
      SetActive(img_delete, false);
      break;
  }
}

void UIPanelMapEditor::OnClickNet() {
  MapEditorMgr* mgr = MapEditorMgr::ins();
  mgr->EnableAutoGrid = !mgr->EnableAutoGrid;
  RefreshNetBtnState();
}

// The grid and the button's highlight both follow EnableAutoGrid, so they cannot disagree after
// this call.
void UIPanelMapEditor::RefreshNetBtnState() {
  const bool on = MapEditorMgr::ins()->EnableAutoGrid;
  SetActive(objGrid, on);
  SetActive(img_net, on);
}

void UIPanelMapEditor::OnClickCancel() {
  EditorUndo::Undo();
  // Follows the undo, which may have emptied the stack; the image shows only while something is
  // left to undo.
  RefreshUndoBtnState();
}

void UIPanelMapEditor::OnClickRedo() { EditorUndo::Redo(); }

void UIPanelMapEditor::RefreshUndoBtnState() { SetActive(img_cancel, EditorUndo::GetStackCount() > 0); }

void UIPanelMapEditor::OnClickTab(MapEditorComponentType tabType) {
  RefreshTabImages(tabType);
  if (UIPanelMapEditorDown* down = MapEditorUIMgr::ShowPanel<UIPanelMapEditorDown>())
    down->LoadListView(int(tabType), LoadType::MapObject);
}

// Fills the list as OnClickTab does but leaves the highlights alone, because this tab has no entry
// in dicTabImages.
void UIPanelMapEditor::OnClickDecorationLayer() {
  if (UIPanelMapEditorDown* down = MapEditorUIMgr::ShowPanel<UIPanelMapEditorDown>())
    down->LoadListView(int(MapEditorComponentType::DecorationLayer), LoadType::MapObject);
}

// A type without an entry, such as Default, turns every highlight off.
void UIPanelMapEditor::RefreshTabImages(MapEditorComponentType tabType) {
  for (const auto& [type, img] : dicTabImages) SetActive(img, type == tabType);
}

// Leaves the current step and enters another. list_step is indexed by the enum value, so nothing
// happens until it holds three steps. The old step's OnExit runs before the new step's OnEnter,
// and CurrentStep changes last, so during both calls it still names the old step.
void UIPanelMapEditor::SwitchStep(MapEditorStep to) {
  MapEditorMgr* mgr = MapEditorMgr::ins();
  if (mgr->list_step.size() < 3) return;
  mgr->list_step[size_t(mgr->CurrentStep)]->OnExit();
  mgr->list_step[size_t(to)]->OnEnter();
  mgr->CurrentStep = to;
}

// Makes a point button work as a switch: a click during SpawnPoint on its own button goes back to
// MapObject and clears the highlights, while a click on the weapon button goes straight to
// WeaponSpawn. The test is made first because SwitchStep changes CurrentStep.
void UIPanelMapEditor::ToggleStep(MapEditorStep step, MapEditorComponentType tab) {
  const bool leaving = MapEditorMgr::ins()->CurrentStep == step;
  SwitchStep(leaving ? MapEditorStep::MapObject : step);
  RefreshTabImages(leaving ? MapEditorComponentType::Default : tab);
}

void UIPanelMapEditor::OnClickPlayerPoint() {
  ToggleStep(MapEditorStep::SpawnPoint, MapEditorComponentType::PlayerPoint);
}

void UIPanelMapEditor::OnClickWeaponPoint() {
  ToggleStep(MapEditorStep::WeaponSpawn, MapEditorComponentType::WeaponPoint);
}

void UIPanelMapEditor::ChangeToEditObjectMode() {
  // Without this test, SwitchStep would exit and enter the MapObject step again.
  if (MapEditorMgr::ins()->CurrentStep != MapEditorStep::MapObject) SwitchStep(MapEditorStep::MapObject);
}

void UIPanelMapEditor::ResetGridPos() {
  if (rt::GameObject* grid = objGrid.get()) grid->transform()->SetPosition(originGridPos);
}

// On y and z the offset is rounded to whole units by EvenDown and counted from the origin, so
// repeated calls do not add up: an offset of y 5.7 and z 3.2 puts the grid 4 and 2 from its
// origin.
void UIPanelMapEditor::AjustGridPos(rt::Vector3 offset) {
  rt::GameObject* grid = objGrid.get();
  if (!grid) return;
  const float x = grid->transform()->position().x;
  grid->transform()->SetPosition(originGridPos + rt::Vector3(x, EvenDown(offset.y), EvenDown(offset.z)));
}

// Decides whether a test play may start. A failed check shows its message and stops. A map with at
// least one armed weapon point starts at once, and one with none asks for confirmation that it is
// meant for melee. Where no dialog exists to ask with, it starts without the question.
void UIPanelMapEditor::OnClickRun() {
  MapObjectRoot* root = MapObjectRoot::ins();
  if (!root) return;
  std::string error;
  if (!root->CanGoStartPreview(error)) {
    rt::Debug::Log("check for preview faild ：" + error);
    if (UICommonDialog* dialog = UICommonDialog::ins()) dialog->ShowOK(error, nullptr, "提示");
    return;
  }
  // The first armed point settles it, and the return keeps StartRun from being called again for
  // the next one.
  for (const auto& w : root->_list_weapon_spawn_points)
    if (MapObjectWeaponSpawnPoint* p = w.get(); p && p->HasAnyWeapon()) {
      StartRun();
      return;
    }
  UICommonDialog* dialog = UICommonDialog::ins();
  if (!dialog) {
    StartRun();
    return;
  }
  // The answer comes after this method has returned, so the callback holds a Ref and starts
  // nothing if the panel is gone by then.
  rt::Ref<UIPanelMapEditor> self(this);
  dialog->ShowYesNo(
      "您的武器出生点未配置任何枪支掉落，确定本地图为肉搏战？",
      [self] {
        if (UIPanelMapEditor* p = self.get()) p->StartRun();
      },
      nullptr, "确定", "取消", nullptr, "提示");
}

void UIPanelMapEditor::StartRun() {
  MapObjectRoot* root = MapObjectRoot::ins();
  if (!root) return;
  // The first write records the scene in a new document. The static MapObjectRoot::data shares its
  // ownership, so it stays alive after this method ends.
  auto doc = std::make_shared<MapEditorStroageData>();
  doc->Save(root);
  MapObjectRoot::data = doc;
  // The second write merges neighbouring terrain; its text is the one the test play reads.
  TerrainMergeMgr::ins()->needMerge = true;
  root->SerializeToJson();
  // From here on UIEditorGuide::Show refuses to open the tutorial box.
  MapEditorMgr::ins()->HasPreview = true;
  StartRoutine(AsyncLoad());
}

// Switches the edited map's preview colliders and objects off before the play scenes load, so that
// the two do not act at the same time.
rt::Routine UIPanelMapEditor::AsyncLoad() {
  if (MapObjectRoot* root = MapObjectRoot::ins()) {
    root->SetPreviewColliderEnable(false);
    root->SetAllGameObjectActive(false);
  }
  MapEditorPreviewRunner::LoadScenes();
  // Hiding the panel comes after all the work, so nothing is lost if the routine stops along with
  // its object.
  gameObject()->SetActive(false);
  // Nothing follows the wait; a co_await is what makes this function a coroutine that StartRoutine
  // can take.
  co_await rt::WaitForEndOfFrame{};
}

RT_TYPE(UIPanelMapEditor, rt::ScriptBehaviour) {
  using P = UIPanelMapEditor;
  // The only control registered as a field; Awake looks the others up by path, so renaming an
  // object in the template means changing its path there.
  t.Field("obj_MapEdge", &P::obj_MapEdge);
  t.Method("ChangeToFingerMode", &P::ChangeToFingerMode);
  t.Method("ChangeToPenMode", &P::ChangeToPenMode);
  t.Method("RefreshUndoBtnState", &P::RefreshUndoBtnState);
  t.Method("OnClickSaveOut", &P::OnClickSaveOut);
  t.Method("OnClickRun", &P::OnClickRun);
  t.Method("OnClickRedo", &P::OnClickRedo);
  t.Method("Reset", &P::Reset);
  t.Method("OnShowAdjustMapSizeBtn", &P::OnShowAdjustMapSizeBtn);
}
