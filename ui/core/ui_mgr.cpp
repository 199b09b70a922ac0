/*
 * Loads UI panels by name, puts them into the canvas's layers and keeps their drawing state
 * consistent. Awake records the layers; CreatePanel loads a panel, parents it, gives it a canvas
 * and registers it in _acvtive_panels, where the show, close and destroy calls find it again.
 * After creating, closing or destroying a panel, RefreshPanelZDepth rebuilds activePanelLst from
 * the layers and derives covering, depth and sorting order from it. Sibling order within a layer
 * feeds that pass, so it has to be settled first.
 */
#include "ui/core/ui_mgr.h"

#include <algorithm>

#include "app/http/http_task_mgr.h"
#include "app/resources/ui_resources_loader.h"
#include "characters/cameras/scene_camera_ctrl.h"
#include "combat/effects/ui_particle_helper.h"
#include "editor_panels/capture/map_capture_load_from_cache.h"
#include "foundation/core/timers.h"
#include "foundation/util/extension.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/layer_mask.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/lua/lua_variant.h"
#include "runtime/render/camera.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/event_system.h"
#include "runtime/ui/rect_transform.h"
#include "ui/core/area_click.h"
#include "ui/lua/ui_lua_panel.h"

struct UIMgrReset {
  static void Run() { UIMgr::ins_.reset(); }
};
RT_STATIC_RESET(UIMgr, { UIMgrReset::Run(); });

namespace {

// Applies the layer to the object and its descendants. A negative layer, as for an unknown layer
// name, changes nothing.
void SetLayerTree(rt::GameObject* go, int layer) {
  if (!go || layer < 0) return;
  go->SetLayer(layer);
  rt::Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) SetLayerTree(t->GetChild(i)->gameObject(), layer);
}

// Open tips close as if the user tapped outside them, unless the panel is one they stay over.
void ClearTips(const std::string& name) {
  if (name.empty()) return;
  const auto& ignored = AreaClick::IgnorePanels;
  if (std::find(ignored.begin(), ignored.end(), name) != ignored.end()) return;
  AreaClick::ClearScreen();
}

}  // namespace

void UIMgr::Awake() {
  rt::Object::KeepAcrossScenes(gameObject());
  ins_ = this;
  root = transform()->Find("Root");
  // Child order under Root defines the layer numbers, so reordering those children changes what a
  // `sort` argument means.
  _sort_panels.clear();
  if (rt::Transform* r = root.get())
    for (int i = 0; i < r->childCount(); ++i) _sort_panels.emplace_back(r->GetChild(i));
  UICanvas = gameObject()->GetComponent<rt::RectTransform>();
}

void UIMgr::Start() {
  LazyCheckMapCaptureCache();
  Extension::FetchComponent<HttpTaskMgr>(gameObject());
}

void UIMgr::Update() { Timers::ins()->TickAll(); }

void UIMgr::OnDestroy() {
  if (map_capture_cache) rt::Object::Destroy(map_capture_cache.get());
  // The capture cache is released in either case, but once the static reset has emptied ins_ the
  // panels are not torn down here.
  if (!ins_) return;
  ins_.reset();
  // Despite its name this removes only the scripts on the node itself; child objects are handled
  // by the loop below.
  auto destroyTree = [](rt::Transform* node) {
    if (!node) return;
    for (rt::ScriptBehaviour* b : node->gameObject()->GetComponents<rt::ScriptBehaviour>())
      rt::Object::DestroyImmediate(b);
  };
  destroyTree(root.get());
  for (const auto& layer : _sort_panels) {
    rt::Transform* l = layer.get();
    if (!l) continue;
    // The layer's scripts go first, then its children from the last to the first. Immediate
    // destruction is what shrinks childCount and so ends the loop.
    destroyTree(l);
    while (l->childCount() > 0) rt::Object::DestroyImmediate(l->GetChild(l->childCount() - 1)->gameObject());
  }
  _acvtive_panels.clear();
  _sort_panels.clear();
  root.reset();
}

UILuaPanel* UIMgr::FindPanel(const std::string& name) const {
  auto it = _acvtive_panels.find(name);
  // The entry can outlast its panel, since destroying a panel does not erase the name; the
  // reference then yields null, the same answer as for an unknown name.
  return it == _acvtive_panels.end() ? nullptr : it->second.get();
}

void UIMgr::SetCanvasSortingOrder(rt::Canvas* canvas) {
  canvas->SetOverrideSorting(true);
  canvas->SetSortingLayerID(0);
  auto* panel = canvas->gameObject()->GetComponent<UILuaPanel>();
  // A showOrder of 0 means no fixed order; such a panel gets its number in RefreshPanelZDepth.
  if (panel && panel->showOrder != 0) canvas->SetSortingOrder(panel->showOrder);
}

rt::GameObject* UIMgr::CreatePanel(const std::string& name, int sort) {
  UIResourcesLoader* loader = UIResourcesLoader::ins();
  // A missing loader, a failed load and a result that is not a game object all end as null and
  // share the error below.
  auto* go = loader ? dynamic_cast<rt::GameObject*>(loader->LoadPanel(name, true)) : nullptr;
  if (!go) {
    rt::Debug::LogError("UIMgr faild to load panel" + name);
    return nullptr;
  }
  auto* canvas = go->AddComponent<rt::Canvas>();
  go->AddComponent<rt::GraphicRaycaster>();
  SetLayerTree(go, rt::LayerMask::NameToLayer("UI"));

  const int layers = int(_sort_panels.size());
  rt::Transform* parent = nullptr;
  // A `sort` outside the layers falls back to layer 2, or to layer 0 when there are at most two.
  // With five layers, 3 gives layer 3 while -1 and 9 give layer 2; with two layers, 5 gives layer
  // 0. Without layers the panel stays unparented.
  if (sort >= 0 && sort < layers)
    parent = _sort_panels[size_t(sort)].get();
  else if (layers > 2)
    parent = _sort_panels[2].get();
  else if (layers > 0)
    parent = _sort_panels[0].get();
  if (parent) go->transform()->SetParent(parent, false);

  // The order of these steps matters: the sibling pass compares sorting orders, so the canvas
  // needs its own first, and the depth pass then reads the resulting child order.
  SetCanvasSortingOrder(canvas);
  RefreshPanelSiblingIndex(parent);
  auto* panel = go->GetComponent<UILuaPanel>();
  if (!panel) rt::Debug::LogError("UIMgr UILuaPanel Not-Found:" + name);
  // A missing UILuaPanel is stored as null, so FindPanel reports the name as absent and the object
  // cannot be closed by name.
  _acvtive_panels[name] = panel;
  RefreshPanelZDepth();
  return go;
}

void UIMgr::ShowOrCreatePanel(const std::string& name, int sort) {
  ClearTips(name);
  if (name.empty()) return;
  if (UILuaPanel* panel = FindPanel(name)) {
    panel->gameObject()->SetActive(true);
    // Only a reused panel gets OnShow from here; for a new one this method just creates it.
    panel->OnShow();
    return;
  }
  CreatePanel(name, sort);
}

rt::lua::LuaTable UIMgr::CreatePanelManual(const std::string& name, int sort) {
  ClearTips(name);
  rt::GameObject* go = CreatePanel(name, sort);
  UILuaPanel* panel = go ? go->GetComponent<UILuaPanel>() : nullptr;
  // An empty table tells the caller that loading failed or that the object has no UILuaPanel.
  return panel ? panel->lua.Clone() : rt::lua::LuaTable();
}

bool UIMgr::ClosePanel(const std::string& name) {
  ClearTips(name);
  UILuaPanel* panel = FindPanel(name);
  if (!panel) return false;
  // The panel hears of the closing while still active. Hiding it before the depth pass takes it
  // out of the visible list, so panels it covered can come back.
  panel->OnClose();
  panel->gameObject()->SetActive(false);
  RefreshPanelZDepth();
  return true;
}

bool UIMgr::DestroyPanel(const std::string& name) {
  ClearTips(name);
  UILuaPanel* panel = FindPanel(name);
  if (!panel) return false;
  if (UIResourcesLoader* loader = UIResourcesLoader::ins())
    loader->DestroyPanel(panel->gameObject());
  else
    rt::Object::Destroy(panel->gameObject());
  RefreshPanelZDepth();
  return true;
}

void UIMgr::RefreshPanelSiblingIndex(rt::Transform* layer) {
  if (!layer) return;
  std::vector<rt::Canvas*> canvases = layer->GetComponentsInChildren<rt::Canvas>(true);
  // Only the panels themselves: canvases nested inside a panel belong to it.
  std::erase_if(canvases, [layer](rt::Canvas* c) { return c->transform()->parent() != layer; });
  if (canvases.empty()) return;
  // A newly parented panel is the last child, which makes its canvas the last one in this list.
  rt::Canvas* added = canvases.back();
  const int order = added->sortingOrder();
  // Without a positive order the panel keeps its place at the end.
  if (order < 1) return;
  for (size_t i = 0; i < canvases.size(); ++i) {
    // Inserts before the first canvas with a larger order: with 10, 20 and 50 present, a new 30
    // moves to index 2, ahead of 50. Equal orders stay in front of the newcomer. The index counts
    // canvases, so it matches the sibling index as long as each child of the layer has one.
    if (canvases[i]->sortingOrder() > order) {
      added->transform()->SetSiblingIndex(int(i));
      return;
    }
  }
}

void UIMgr::RefreshPanelZDepth() {
  activePanelLst.clear();
  for (const auto& layerRef : _sort_panels) {
    rt::Transform* layer = layerRef.get();
    if (!layer) continue;
    for (int i = 0; i < layer->childCount(); ++i) {
      rt::GameObject* child = layer->GetChild(i)->gameObject();
      if (!child->activeInHierarchy()) continue;
      if (auto* panel = child->GetComponent<UILuaPanel>()) activePanelLst.emplace_back(panel);
    }
  }
  // Collected from the bottom layer up; the covering pass below needs the top-most panel first.
  std::reverse(activePanelLst.begin(), activePanelLst.end());

  const int uiLayer = rt::LayerMask::NameToLayer("UI");
  const int defaultLayer = rt::LayerMask::NameToLayer("Default");
  // Panels beneath an active full-screen panel move to the Default layer, while that panel and
  // those above it stay on UI. From the top, with C, full-screen B and A, only A moves, and the
  // scene cameras are switched off.
  bool covered = false;
  for (const auto& ref : activePanelLst) {
    UILuaPanel* panel = ref.get();
    SetLayerTree(panel->gameObject(), covered ? defaultLayer : uiLayer);
    if (panel->isFullScreenUI && panel->gameObject()->activeInHierarchy()) covered = true;
  }
  SceneCameraMgr::Instance()->SetCamerasState(!covered);

  // Walks from the bottom up. A 3D panel pushes those after it 10 units along z, and a full-screen
  // panel starts again at 0: a 2D, a 3D and another 2D panel get 0, 0 and 10.
  float z = 0;
  int running = 0;
  for (auto it = activePanelLst.rbegin(); it != activePanelLst.rend(); ++it) {
    UILuaPanel* panel = it->get();
    if (panel->isFullScreenUI) z = 0;
    panel->transform()->SetLocalPosition({0, 0, z});
    if (panel->is3dPanel) z += 10;
    if (auto* canvas = panel->gameObject()->GetComponent<rt::Canvas>()) {
      canvas->SetOverrideSorting(true);
      canvas->SetSortingLayerID(0);
      if (panel->showOrder != 0) {
        canvas->SetSortingOrder(panel->showOrder);
      } else {
        // Panels without a fixed order get 10, 20, 30 and so on from the bottom up; one with a
        // fixed order does not use up a step.
        running += 10;
        canvas->SetSortingOrder(running);
      }
    }
  }

  // Comes last because the particles' sorting has to follow the canvas orders just assigned.
  for (const auto& [id, helper] : particleDict)
    if (UIParticleHelper* h = helper.get()) h->RefreshSortingOrder();
}

rt::Vector2 UIMgr::GetCanvasSize() const {
  if (rt::RectTransform* c = UICanvas.get()) return c->sizeDelta();
  return {1136, 640};
}

int UIMgr::MainCameraCullingMask() const {
  SceneCameraCtrl* ctrl = SceneCameraCtrl::ins();
  rt::Camera* cam = ctrl ? ctrl->MainCamera() : nullptr;
  return cam ? cam->cullingMask() : 0;
}

void UIMgr::StartCollectionTime() {
  sw_start_ = std::chrono::steady_clock::now();
  sw_running_ = true;
}

double UIMgr::StopCollectionTime() {
  // A repeated stop keeps the first stop time, so it returns the same duration again.
  if (sw_running_) sw_stop_ = std::chrono::steady_clock::now();
  sw_running_ = false;
  return std::chrono::duration<double, std::milli>(sw_stop_ - sw_start_).count();
}

void UIMgr::LazyCheckMapCaptureCache() {
  if (map_capture_cache) return;
  rt::GameObject* go = rt::GameObject::Create("MapCaptureCache");
  // As a child of the manager's object, the cache survives scene changes along with it.
  go->transform()->SetParent(transform(), false);
  go->AddComponent<MapCaptureLoadFromCache>();
  map_capture_cache = go;
}

RT_TYPE(UIMgr, rt::ScriptBehaviour) {
  using M = UIMgr;
  t.StaticProperty("ins", [] { return M::ins(); });
  t.Field("particleDict", &M::particleDict);
  t.Field("activePanelLst", &M::activePanelLst);
  t.Field("UICanvas", &M::UICanvas);
  t.Method("ShowOrCreatePanel", &M::ShowOrCreatePanel);
  t.Method("CreatePanelManual", &M::CreatePanelManual);
  t.Method("ClosePanel", &M::ClosePanel);
  t.Method("DestroyPanel", &M::DestroyPanel);
  t.Method("RefreshPanelZDepth", &M::RefreshPanelZDepth);
  t.Method("RefreshPanelSiblingIndex", &M::RefreshPanelSiblingIndex);
  t.Method("GetCanvasSize", &M::GetCanvasSize);
  t.Property("MainCameraCullingMask", &M::MainCameraCullingMask);
  t.Method("StartCollectionTime", &M::StartCollectionTime);
  t.Method("StopCollectionTime", &M::StopCollectionTime);
  t.Method("LazyCheckMapCaptureCache", &M::LazyCheckMapCaptureCache);
}
