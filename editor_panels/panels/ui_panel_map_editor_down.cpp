/*
 * Fills the bottom palette with piece or weapon cells and turns taps on them into editing choices.
 * LoadListView empties the row, then AddCell places each new cell by the current size of _child,
 * so a cell has to be appended before the next one is made. The chosen piece is kept as an id in
 * MapEditorInputMgr rather than in a cell, which lets a rebuilt list put the frame back. In the
 * weapon step, Sync picks the spawn point and OnCellWeaponClick passes tapped weapons to it.
 */
#include "editor_panels/panels/ui_panel_map_editor_down.h"

#include "app/resources/map_loader.h"
#include "editor/core/map_editor_config.h"
#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/map_object_base.h"
#include "editor/core/one_map_object.h"
#include "editor_panels/panels/panel_find.h"
#include "editor_panels/panels/ui_panel_map_editor.h"
#include "foundation/config/game_config.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "ui/core/ui_pop_msg.h"

namespace {
// Far out of sight: where the frame waits while the cells are rebuilt.
const rt::Vector3 kAway{100000, 100000, 100000};
}  // namespace

void UIPanelMapEditorDown::Awake() {
  MapEditorPanel::Awake();
  img_selected = PanelFind::Object(this, "img_selected");
  _obj_content = PanelFind::Object(this, "ListUp/Viewport/ListContent");
  Text_none = PanelFind::Get<rt::Text>(this, "Text_none");
}

// Returns null when the loader, the template or the content is absent. The new cell is not in
// _child yet: the caller appends it once its data has loaded, or destroys it.
rt::GameObject* UIPanelMapEditorDown::AddCell(const char* templateName) {
  MapLoader* loader = MapLoader::ins();
  rt::Prefab* tpl = loader ? loader->LoadEditorV1(templateName) : nullptr;
  rt::GameObject* content = _obj_content.get();
  if (!tpl || !content) return nullptr;
  rt::GameObject* cell = rt::Object::Instantiate(tpl);
  if (!cell) return nullptr;
  cell->transform()->SetParent(content->transform(), false);
  // Cells sit side by side from the content's left edge.
  if (auto* r = cell->GetComponent<rt::RectTransform>()) {
    r->SetAnchorMin({0, 0.5f});
    r->SetAnchorMax({0, 0.5f});
    // Half the margin, then whole cells, then half a cell: the first cell lands at x = 10 + 95 *
    // 0.5 = 57.5 and the second at 152.5.
    r->SetAnchoredPosition({kMargin / 2 + kCellWidth * (float(_child.size()) + 0.5f), 0});
  }
  return cell;
}

void UIPanelMapEditorDown::Frame(rt::GameObject* cell) {
  rt::GameObject* frame = img_selected.get();
  if (!frame || !cell) return;
  frame->transform()->SetParent(cell->transform(), false);
  frame->transform()->SetLocalPosition(rt::Vector3::zero);
}

void UIPanelMapEditorDown::LoadListView(int group_id, LoadType type) {
  _group_id = group_id;
  // The frame is kept out of the cells, which go now.
  if (rt::GameObject* frame = img_selected.get()) {
    // A destroyed cell takes its children with it, so the frame moves to the panel first. It stays
    // parked at kAway when no new cell matches the chosen id.
    frame->transform()->SetParent(transform(), true);
    frame->transform()->SetPosition(kAway);
  }
  // The old cells live until the end of the frame, but _child is empty at once, so the new cells
  // are placed from the left edge again.
  Clear();
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  if (type == LoadType::Weapon) {
    for (int32_t id : MapEditorConfig::GetWeapons()) {
      rt::GameObject* cell = AddCell("OneMapObjectWeapon");
      // A cell that can't be made or filled ends the listing; the cells before it stay and still
      // count for the width.
      if (!cell) break;
      auto* weapon = cell->GetComponentInChildren<OneMapObjectWeapon>(true);
      if (!weapon || !weapon->InitData(id)) {
        // This cell never reached _child, so a later Clear would not find it.
        rt::Object::DestroyImmediate(cell);
        break;
      }
      _child.emplace_back(cell);
    }
  } else {
    const auto rows = GameConfig::instance()->GetComponentsByGroup(group_id);
    for (const auto& row : rows) {
      rt::GameObject* cell = AddCell("OneMapObject");
      if (!cell) break;
      auto* piece = cell->GetComponentInChildren<OneMapObjectBase>(true);
      if (!piece || !piece->InitData(row->id)) {
        rt::Object::DestroyImmediate(cell);
        break;
      }
      if (row->id == input->currentSelectId && row->id > 0) Frame(cell);
      _child.emplace_back(cell);
    }
    // Listing spawn points or an empty group leaves the editing step as it is.
    if (type == LoadType::MapObject && !rows.empty())
      if (UIPanelMapEditor* main = MapEditorUIMgr::GetPanel<UIPanelMapEditor>()) main->ChangeToEditObjectMode();
  }
  ResizeContent(int(_child.size()));
  if (rt::Text* none = Text_none.get()) none->gameObject()->SetActive(_child.empty());
}

void UIPanelMapEditorDown::ResizeContent(int num_of_one) {
  rt::GameObject* content = _obj_content.get();
  auto* r = content ? content->GetComponent<rt::RectTransform>() : nullptr;
  if (!r) return;
  // Three cells give 3 * 95 + 20 = 305, which leaves half the margin at each end.
  r->SetSizeWithCurrentAnchors(rt::RectTransform::Axis::Horizontal, float(num_of_one) * kCellWidth + kMargin);
}

void UIPanelMapEditorDown::Clear() {
  for (const auto& c : _child)
    if (rt::GameObject* cell = c.get()) rt::Object::Destroy(cell);
  _child.clear();
}

void UIPanelMapEditorDown::OnCellClick(OneMapObjectBase* who) {
  if (!who) return;
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  input->currentSelectId = who->id;
  Frame(who->gameObject());
  UIPanelMapEditor* main = MapEditorUIMgr::GetPanel<UIPanelMapEditor>();
  if (main) main->ChangeToEditObjectMode();
  // Entering the object step cleared the choice: the tapped piece stays chosen.
  input->currentSelectId = who->id;
  input->ClearSelectObject();
  // OnClickDelete is the eraser button's handler and switches to the pen. Without the main panel
  // the touch mode is set directly.
  if (main)
    main->OnClickDelete();
  else
    MapEditorMgr::ins()->touchBehaviour = TouchBehaviour::Added;
}

void UIPanelMapEditorDown::OnCellWeaponClick(OneMapObjectWeapon* who) {
  MapObjectWeaponSpawnPoint* point = currentWeapon.get();
  // Nothing here resets currentWeapon when the step ends, so the step is tested as well as the
  // point.
  if (point && MapEditorMgr::ins()->CurrentStep == MapEditorStep::WeaponSpawn) {
    point->OnClick(who);
    return;
  }
  if (UITips* tips = UITips::ins()) tips->ShowTips("请先选择一个武器出生点!");
}

void UIPanelMapEditorDown::Sync(MapObjectWeaponSpawnPoint* who) {
  if (MapEditorMgr::ins()->CurrentStep != MapEditorStep::WeaponSpawn) return;
  if (!who || who == currentWeapon.get()) return;
  // The point being left is compacted before currentWeapon moves on; pressing the same point again
  // has already returned above.
  if (MapObjectWeaponSpawnPoint* old = currentWeapon.get()) old->FillEmpty();
  currentWeapon = who;
  std::vector<OneMapObjectWeapon*> cells;
  for (const auto& c : _child)
    if (rt::GameObject* cell = c.get())
      if (auto* w = cell->GetComponentInChildren<OneMapObjectWeapon>(true)) cells.push_back(w);
  // All badges are zeroed first, so weapons that only the previous point held lose their numbers.
  for (OneMapObjectWeapon* w : cells) w->SetNumber(0);
  // Badges count slots from 1 and skip -1 entries: ids {12, -1, 30} put 1 on weapon 12 and 3 on
  // weapon 30. A weapon held in two slots shows the later one.
  for (OneMapObjectWeapon* w : cells)
    for (size_t k = 0; k < who->_weapon_ids.size(); ++k)
      if (who->_weapon_ids[k] != -1 && who->_weapon_ids[k] == w->id) w->SetNumber(int(k) + 1);
}

RT_TYPE(UIPanelMapEditorDown, rt::ScriptBehaviour) {
  using P = UIPanelMapEditorDown;
  t.Method("Clear", &P::Clear);
}
