/*
 * Keeps the editor's panels by name and decides whether showing one means reactivating it or
 * loading it. Waking collects the layers under "Root", and starting shows the first panel through
 * the same route as later ones. Closing only deactivates a panel, so showing it again finds the
 * same object, while destroying leaves a map entry that Find treats as absent.
 */
#include "editor_panels/panels/map_editor_ui_mgr.h"

#include "app/resources/ui_resources_loader.h"
#include "editor/core/map_editor_input_mgr.h"
#include "editor_panels/panels/ui_panel_map_editor.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/rect_transform.h"

// Named as a friend in the class, because ins_ is private.
struct MapEditorUIMgrReset {
  static void Run() { MapEditorUIMgr::ins_.reset(); }
};
RT_STATIC_RESET(MapEditorUIMgr, { MapEditorUIMgrReset::Run(); });

void MapEditorUIMgr::Awake() {
  ins_ = this;
  root = transform()->Find("Root");
  // The position in this list is the sort number ShowOrCreatePanel takes. Without a "Root" child
  // the list stays empty and new panels are given no parent.
  _sort_panels.clear();
  if (rt::Transform* r = root.get())
    for (int i = 0; i < r->childCount(); ++i) _sort_panels.emplace_back(r->GetChild(i));
  UICanvas = gameObject()->GetComponent<rt::RectTransform>();
}

void MapEditorUIMgr::Start() {
  // Needs Awake to have run, since ShowPanel goes through ins_ and the layer list.
  ShowPanel<UIPanelMapEditor>();
  // No piece is placed before the player picks one.
  if (MapEditorInputMgr* input = MapEditorInputMgr::ins()) input->currentSelectId = 0;
}

void MapEditorUIMgr::OnDestroy() {
  if (!ins_) return;
  // Emptied before the panels go, so a panel that calls ShowPanel or ClosePanel while being
  // destroyed takes the branch for no manager.
  ins_.reset();
  // The panels go at once, before the rest of the scene they work on.
  auto destroyBehaviours = [](rt::Transform* node) {
    for (rt::ScriptBehaviour* b : node->gameObject()->GetComponents<rt::ScriptBehaviour>())
      rt::Object::DestroyImmediate(b);
  };
  if (rt::Transform* r = root.get()) destroyBehaviours(r);
  for (const auto& layer : _sort_panels) {
    rt::Transform* l = layer.get();
    if (!l) continue;
    // The layer's own scripts go before its children. The loop then takes child 0 each time, as
    // every immediate destroy shortens the child list.
    destroyBehaviours(l);
    while (l->childCount() > 0) rt::Object::DestroyImmediate(l->GetChild(0)->gameObject());
  }
  _acvtive_panels.clear();
  root = nullptr;
}

rt::GameObject* MapEditorUIMgr::Find(const std::string& name) const {
  auto it = _acvtive_panels.find(name);
  return it == _acvtive_panels.end() ? nullptr : it->second.get();
}

void MapEditorUIMgr::ShowOrCreatePanel(const std::string& name, int sort) {
  rt::Debug::Log("MapEditorUIMgr show panel: " + name);
  if (name.empty()) return;
  // A live panel keeps the layer it was made in; sort is ignored for it.
  if (rt::GameObject* go = Find(name)) {
    go->SetActive(true);
    return;
  }
  rt::Debug::Log("MapEditorUIMgr create panel: " + name);
  UIResourcesLoader* loader = UIResourcesLoader::ins();
  // No loader, a failed load and a result that is not a GameObject all give null. Nothing is
  // cached then, so the next call tries again.
  auto* go = loader ? dynamic_cast<rt::GameObject*>(loader->LoadPanel(name, true)) : nullptr;
  if (!go) {
    rt::Debug::LogError("UIMgr faild to load panel" + name);
    return;
  }
  // A sort outside the list falls back to layer 2, or to layer 0 when there are fewer than three.
  // With five layers, 3 gives layer 3 and 9 gives layer 2; with two layers, 5 gives layer 0.
  const int layers = int(_sort_panels.size());
  rt::Transform* parent = nullptr;
  if (sort >= 0 && sort < layers)
    parent = _sort_panels[size_t(sort)].get();
  else if (layers > 2)
    parent = _sort_panels[2].get();
  else if (layers > 0)
    parent = _sort_panels[0].get();
  // The layout relative to the parent is kept (the panel follows the layer's edges).
  if (parent) go->transform()->SetParent(parent, false);
  _acvtive_panels[name] = go;
}

bool MapEditorUIMgr::ClosePanel(const std::string& name) {
  rt::GameObject* go = Find(name);
  if (!go) return false;
  go->SetActive(false);
  return true;
}

bool MapEditorUIMgr::DestroyPanel(const std::string& name) {
  rt::GameObject* go = Find(name);
  if (!go) return false;
  if (UIResourcesLoader* loader = UIResourcesLoader::ins())
    loader->DestroyPanel(go);
  else
    rt::Object::Destroy(go);
  return true;
}

// "A.B.Panel" gives "Panel", and a name without a dot comes back whole. A name ending in a dot
// gives an empty string, which ShowOrCreatePanel ignores.
std::string MapEditorUIMgr::ShortClassName(const std::string& full) {
  const size_t dot = full.rfind('.');
  if (dot == std::string::npos) return full;
  std::string part = full.substr(dot + 1);
  rt::Debug::Log("new class name: " + part);
  return part;
}

RT_TYPE(MapEditorUIMgr, rt::ScriptBehaviour) {
  using M = MapEditorUIMgr;
  t.StaticProperty("ins", [] { return M::ins(); });
  t.Method("ShowOrCreatePanel", &M::ShowOrCreatePanel);
  // The cast picks the member function, since a static template shares its name.
  t.Method("ClosePanel", static_cast<bool (M::*)(const std::string&)>(&M::ClosePanel));
  t.Method("DestroyPanel", &M::DestroyPanel);
}
