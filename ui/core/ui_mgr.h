#pragma once
// The UI manager: the client's UI canvas with its layers (the children of "Root"), the panels
// placed in them by name, their drawing order, the depth of 3D panels, whether a full-screen panel
// hides the scene, and the shared timers it ticks each frame.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/lua/lua_ref.h"
#include "runtime/math/vector.h"

class UILuaPanel;
class UIParticleHelper;

class UIMgr : public rt::ScriptBehaviour {
 public:
  static UIMgr* ins() { return ins_.get(); }

  // Panels made by name; an entry whose object is gone counts as absent.
  std::map<std::string, rt::Ref<UILuaPanel>> _acvtive_panels;
  // UI particle effects by their object's instance id (they enter and leave themselves).
  std::map<int32_t, rt::Ref<UIParticleHelper>> particleDict;
  // The layers: the children of "Root" at creation; index = layer number.
  std::vector<rt::Ref<rt::Transform>> _sort_panels;
  rt::Ref<rt::Transform> root;
  // The manager's own rect transform (the canvas).
  rt::Ref<rt::RectTransform> UICanvas;
  rt::Ref<rt::GameObject> map_capture_cache;
  // The visible panels after the last depth pass, top-most first.
  std::vector<rt::Ref<UILuaPanel>> activePanelLst;

  // Shows the named panel, making it in layer `sort` when needed.
  void ShowOrCreatePanel(const std::string& name, int sort);
  // Always a new instance in layer `sort` (it takes the name's registry slot); its script object.
  rt::lua::LuaTable CreatePanelManual(const std::string& name, int sort);
  // Hides the named panel; false when there is none.
  bool ClosePanel(const std::string& name);
  // Destroys the named panel's object (at the end of the frame); false when there is none.
  bool DestroyPanel(const std::string& name);
  // Recomputes the visible panels, the full-screen cover, depths and drawing orders.
  void RefreshPanelZDepth();
  // Puts the newest panel of a layer among its siblings by drawing order.
  void RefreshPanelSiblingIndex(rt::Transform* layer);
  // The canvas's size, or (1136, 640) without a canvas.
  rt::Vector2 GetCanvasSize() const;
  // The scene's main camera's culling mask, or 0.
  int MainCameraCullingMask() const;
  void StartCollectionTime();
  // Milliseconds since StartCollectionTime.
  double StopCollectionTime();
  void LazyCheckMapCaptureCache();

  // The live registered panel of that name, or null.
  UILuaPanel* FindPanel(const std::string& name) const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  rt::GameObject* CreatePanel(const std::string& name, int sort);
  static void SetCanvasSortingOrder(rt::Canvas* canvas);

  std::chrono::steady_clock::time_point sw_start_{}, sw_stop_{};
  bool sw_running_ = false;
  static inline rt::Ref<UIMgr> ins_;
  friend struct UIMgrReset;
};
