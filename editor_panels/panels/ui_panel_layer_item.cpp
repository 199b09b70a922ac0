/*
 * Turns clicks on a layer row into EditorLayerMgr calls and manages the set of rows behind a list.
 * LayerRows::Build makes the rows once, inactive, and Refresh then shows and binds those whose
 * layer has a visible record, so adding or deleting a layer reuses rows. Build has to come first,
 * because Refresh only walks the rows that exist. A row stores its layer index but not the
 * selection, which is shared through EditorLayerMgr::curEditLayer.
 */
#include "editor_panels/panels/ui_panel_layer_item.h"

#include <string>

#include "editor/core/editor_layer_mgr.h"
#include "app/resources/map_loader.h"
#include "editor_panels/panels/panel_find.h"
#include "editor_panels/panels/ui_panel_layer.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"

// The registered names are the link to the template "LayerItem", which sets these fields, so
// renaming one here needs the same change there.
RT_TYPE(UIPanelLayerItem, rt::ScriptBehaviour) {
  using I = UIPanelLayerItem;
  t.Field("layerIndex", &I::layerIndex);
  t.Field("txtName", &I::txtName);
  t.Field("objSelectedBkg", &I::objSelectedBkg);
  t.Field("btnDelete", &I::btnDelete);
  t.Field("btnMoveUp", &I::btnMoveUp);
  t.Field("btnMoveDown", &I::btnMoveDown);
  t.Field("btnLayerClick", &I::btnLayerClick);
  t.Field("toggleVisible", &I::toggleVisible);
}

// Numbers start again at 1 in each band: layer 3 gives "背景层3", terrain layer 23 gives "地形层3" and
// layer 43 gives "前景层3".
std::string UIPanelLayerItem::Label(int n) {
  if (EditorLayerMgr::IsTerrainLayer(n)) return "地形层" + std::to_string(n - 20);
  if (n <= 20) return "背景层" + std::to_string(n);
  return "前景层" + std::to_string(n - 40);
}

void UIPanelLayerItem::Awake() {
  PanelFind::Bind(this, btnDelete.get(), &UIPanelLayerItem::OnClickBtnDelete);
  PanelFind::Bind(this, btnMoveUp.get(), &UIPanelLayerItem::OnClickBtnMoveUp);
  PanelFind::Bind(this, btnMoveDown.get(), &UIPanelLayerItem::OnClickBtnMoveDown);
  PanelFind::Bind(this, btnLayerClick.get(), &UIPanelLayerItem::OnClickBtnLayerClick);
  if (rt::Toggle* toggle = toggleVisible.get()) {
    rt::Ref<UIPanelLayerItem> self(this);
    rt::Ref<rt::Toggle> t(toggle);
    // Both captures are Refs, so a change that arrives after the row is gone is dropped.
    toggle->onValueChanged().AddListener([self, t](bool on) {
      if (UIPanelLayerItem* row = self.get()) row->OnToggleClick(t.get(), on);
    });
  }
}

bool UIPanelLayerItem::Bind(int index) {
  layerIndex = index;
  // Bind hides the button but does not bring it back for another layer. That works as long as a
  // row keeps its layer, which Refresh ensures by pairing rows and layers by position.
  if (layerIndex == EditorLayerMgr::TERRAIN_LAYER_INDEX)
    if (rt::Button* b = btnDelete.get()) b->gameObject()->SetActive(false);
  if (rt::GameObject* bkg = objSelectedBkg.get()) bkg->SetActive(EditorLayerMgr::ins()->curEditLayer == layerIndex);
  if (rt::Text* label = txtName.get())
    if (EditorLayerMgr::IsTerrainLayer(layerIndex) || label->text().empty()) label->SetText(Label(layerIndex));
  return true;
}

void UIPanelLayerItem::OnUnSelect() {
  if (rt::GameObject* bkg = objSelectedBkg.get()) bkg->SetActive(false);
}

void UIPanelLayerItem::OnClickBtnDelete() {
  if (layerIndex != -1) EditorLayerMgr::ins()->DeleteLayer(layerIndex);
}

// Switches this layer with the index above and then selects that index, so the selection goes
// along with the move. A target of -1 means there is nowhere to go, and neither call is made.
void UIPanelLayerItem::OnClickBtnMoveUp() {
  EditorLayerMgr* layers = EditorLayerMgr::ins();
  const int target = layers->GetUpLayerIndex(layerIndex);
  if (target == -1) return;
  layers->SwitchLayer(layerIndex, target);
  layers->SelectLayer(target);
}

void UIPanelLayerItem::OnClickBtnMoveDown() {
  EditorLayerMgr* layers = EditorLayerMgr::ins();
  const int target = layers->GetDownLayerIndex(layerIndex);
  if (target == -1) return;
  layers->SwitchLayer(layerIndex, target);
  layers->SelectLayer(target);
}

void UIPanelLayerItem::OnClickBtnLayerClick() {
  EditorLayerMgr* layers = EditorLayerMgr::ins();
  if (layers->curEditLayer == layerIndex) return;
  // Has to run before curEditLayer changes below, since the old value names the row that loses its
  // highlight.
  if (UIPanelLayer* other = UIPanelLayer::ins()) other->OnUnSelectLayer(layers->curEditLayer);
  if (rt::GameObject* bkg = objSelectedBkg.get()) bkg->SetActive(true);
  layers->curEditLayer = layerIndex;
}

void UIPanelLayerItem::OnToggleClick(rt::Toggle*, bool isOn) {
  rt::Debug::Log("Layer: " + std::to_string(layerIndex) + (isOn ? " On" : " Off"));
  if (isOn)
    EditorLayerMgr::ins()->ShowLayer(layerIndex);
  else
    EditorLayerMgr::ins()->HideLayer(layerIndex);
}

// ---- the rows of a list ----

void LayerRows::Clear() {
  // DestroyImmediate removes the old rows at once, so Build does not add new ones beside them.
  // Empty Refs are rows that are already gone.
  for (const auto& r : items)
    if (UIPanelLayerItem* row = r.get()) rt::Object::DestroyImmediate(row->gameObject());
  items.clear();
}

void LayerRows::Build(rt::Transform* fallback) {
  Clear();
  MapLoader* loader = MapLoader::ins();
  rt::Transform* parent = content ? content->transform() : fallback;
  for (int k = 0; k < EditorLayerMgr::MAX_LAYER_COUNT; ++k) {
    // A missing loader or template ends the loop at its first pass, so the error is logged once
    // and not for each row.
    rt::Prefab* prefab = loader ? loader->LoadEditorV1("LayerItem") : nullptr;
    if (!prefab) {
      rt::Debug::LogError("layer list: no template LayerItem");
      break;
    }
    rt::GameObject* go = rt::Object::Instantiate(prefab, parent, false);
    if (!go) break;
    go->SetActive(false);
    auto* row = go->GetComponent<UIPanelLayerItem>();
    // A component added here has empty control fields, which is why Bind and OnUnSelect test each
    // one before use.
    if (!row) row = go->AddComponent<UIPanelLayerItem>();
    items.emplace_back(row);
  }
}

void LayerRows::Refresh() {
  EditorLayerMgr* layers = EditorLayerMgr::ins();
  for (size_t k = 0; k < items.size(); ++k) {
    UIPanelLayerItem* row = items[k].get();
    // A row destroyed elsewhere is skipped but keeps its slot, so the other rows still match their
    // layers.
    if (!row) continue;
    const MapEditorStroageData::MapLayerData* data = layers->GetLayerDataByIndex(int(k) + 1);
    if (data && data->visible) {
      // Activation comes first, so the row's Awake has bound the controls before InitData changes
      // them.
      row->gameObject()->SetActive(true);
      row->InitData(*data);
    } else {
      row->gameObject()->SetActive(false);
    }
  }
}

int LayerRows::Count() const {
  int n = 0;
  // activeSelf ignores the parents, so the count is the same while the whole panel is hidden.
  for (const auto& r : items)
    if (UIPanelLayerItem* row = r.get(); row && row->gameObject()->activeSelf()) ++n;
  return n;
}

void LayerRows::Resize(int count, float rowHeight) {
  // Three rows of height 100 give 320; an empty list still gets 20.
  if (rt::RectTransform* c = content.get()) c->SetSizeDelta({c->sizeDelta().x, float(count) * rowHeight + 20});
}
