// The UI manager: panels loaded by name from the UI bundles into layers, shown, hidden and
// destroyed; drawing orders, 3D depths and the full-screen cover of the scene.
#include <gmock/gmock.h>

#include "app/http/http_task_mgr.h"
#include "app/resources/ui_resources_loader.h"
#include "characters/cameras/scene_camera_ctrl.h"
#include "combat/effects/ui_particle_helper.h"
#include "runtime/engine/layer_mask.h"
#include "runtime/render/camera.h"
#include "runtime/render/particle_system.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/event_system.h"
#include "runtime/ui/rect_transform.h"
#include "tests/ui/lua_host_fixture.h"
#include "runtime/render/screen.h"
#include "ui/core/area_click.h"
#include "ui/core/ui_mgr.h"
#include "ui/lua/ui_lua_panel.h"
#include "ui/widgets/ui_marker.h"

namespace uitest {
namespace {

constexpr const char* kScripts = R"(
  TBX = { component_config = {}, OldComponentIndex_config = {}, MapTheme_config = {} }
  log = {}
  local function Note(s) log[#log + 1] = s end
  local function Class(name)
    local c = {}
    c.__index = c
    function c.new(proto) return setmetatable({ name = name }, proto) end
    for _, f in ipairs({ "OnShow", "OnClose" }) do c[f] = function(self) Note(name .. "." .. f) end end
    return c
  end
  _PANEL_LIST = { Low = Class("Low"), High = Class("High"), Fixed = Class("Fixed"), Full = Class("Full"),
                  Deep = Class("Deep"), Top = Class("Top"), Mid = Class("Mid") }
  function MakeManual() manual = UIMgr.ins:CreatePanelManual("Low", 1) end
)";

// One panel template to write; the defaults describe a plain scripted panel that takes its drawing
// order from the manager.
struct PanelCase {
  const char* name;
  // 0 asks for a running order, as for Low, which gets 10; another value is used as it is, such as
  // 500 for Fixed.
  int showOrder = 0;
  bool full = false;
  bool is3d = false;
  // False leaves the UILuaPanel component out of the template, which gives an instance that the
  // manager cannot register.
  bool script = true;
};

class UIMgrTest : public LuaHostTest {
 protected:
  // The scripts and all eight templates are laid down before Pack and StartHost, so every test
  // works on the same set of panels and creates its own manager with the number of layers it
  // needs.
  void SetUp() override {
    LuaHostTest::SetUp();
    Chunk("Main.lua", kScripts);
    for (const PanelCase& p : {PanelCase{"Low"}, PanelCase{"High"}, PanelCase{"Fixed", 500}, PanelCase{"Full", 0, true},
                               PanelCase{"Deep", 0, false, true}, PanelCase{"Top"}, PanelCase{"Mid", 15},
                               PanelCase{"Bare", 0, false, false, false}})
      Panel(p);
    Pack();
    StartHost();
    loaders->AddComponent<UIResourcesLoader>();
  }

  // The template "UI/Panel/N/N.prefab" in the bundle ui/panel/n.ab, with a child under the panel.
  void Panel(const PanelCase& p) {
    std::string lower = p.name;
    // The bundle folder is lower case while the path inside it keeps its case: "Low" gives
    // low.ab/UI/Panel/Low/Low.prefab. The cast matters because tolower is undefined for negative
    // char values.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string components = R"({"type": "RectTransform", "id": 2})";
    if (p.script)
      components += R"(, {"type": "UILuaPanel", "id": 3, "data": {"showOrder": )" + std::to_string(p.showOrder) +
                    R"(, "isFullScreenUI": )" + (p.full ? "true" : "false") + R"(, "is3dPanel": )" +
                    (p.is3d ? "true" : "false") + "}}";
    // Label starts inactive on purpose for the layer checks: a change of layer has to reach
    // inactive children too, or Label would differ from its panel.
    Write(
        content / "bundles" / "ui" / "panel" / (lower + ".ab") / "UI" / "Panel" / p.name /
            (std::string(p.name) + ".prefab"),
        R"({"objects": [{"name": ")" + std::string(p.name) + R"(", "id": 1, "components": [)" + components +
            R"(], "children": [{"name": "Label", "id": 10, "active": false, "components": [{"type": "RectTransform", "id": 11}]}]}]})");
  }

  // The canvas object with `layers` layers under "Root".
  UIMgr* MakeManager(int layers) {
    // Root and its layers must exist before UIMgr is added, because the tests use _sort_panels
    // right after this returns, without running a frame. Index i in _sort_panels is the object
    // "Layer" plus i.
    rt::GameObject* go = rt::GameObject::Create("UICanvas");
    go->AddComponent<rt::RectTransform>();
    rt::GameObject* r = rt::GameObject::Create("Root");
    r->transform()->SetParent(go->transform(), false);
    for (int i = 0; i < layers; ++i) {
      rt::GameObject* layer = rt::GameObject::Create("Layer" + std::to_string(i));
      layer->transform()->SetParent(r->transform(), false);
    }
    return go->AddComponent<UIMgr>();
  }

  // Accepts null, so a failed FindPanel shows up as a failed expectation where the result is only
  // compared.
  static rt::GameObject* Object(UILuaPanel* p) { return p ? p->gameObject() : nullptr; }
  // Dereferences without a check: the panel must be registered and carry a Canvas.
  static int Order(UIMgr* ui, const std::string& name) {
    return ui->FindPanel(name)->gameObject()->GetComponent<rt::Canvas>()->sortingOrder();
  }
  // Finds the layer by comparing the panel's direct parent; -1 means it hangs somewhere else.
  static int LayerIndexOf(UIMgr* ui, rt::GameObject* panel) {
    for (size_t i = 0; i < ui->_sort_panels.size(); ++i)
      if (panel->transform()->parent() == ui->_sort_panels[i].get()) return int(i);
    return -1;
  }
  // The script calls so far, joined by commas; an empty string when there were none.
  std::string Log() { return Text("table.concat(log, ',')"); }

  // A panel's own layer number tells whether it is covered: "UI" while it is drawn, "Default"
  // while a full-screen panel lies over it.
  const int ui = rt::LayerMask::NameToLayer("UI");
  const int def = rt::LayerMask::NameToLayer("Default");
};

// With five layers the valid numbers are 0 to 4, so -1 and 7 both fall back to layer 2 while 4 is
// taken as given. With two layers there is no layer 2, and the fallback becomes 0.
TEST_F(UIMgrTest, OutOfRangeSortChoosesLayerTwoOrZero) {
  UIMgr* five = MakeManager(5);
  five->ShowOrCreatePanel("Low", -1);
  five->ShowOrCreatePanel("High", 7);
  five->ShowOrCreatePanel("Top", 4);
  EXPECT_EQ(LayerIndexOf(five, Object(five->FindPanel("Low"))), 2);
  EXPECT_EQ(LayerIndexOf(five, Object(five->FindPanel("High"))), 2);
  EXPECT_EQ(LayerIndexOf(five, Object(five->FindPanel("Top"))), 4);
  // The first manager has to go before the second is made, since UIMgr::ins() refers to a single
  // one.
  rt::Object::DestroyImmediate(five->gameObject());
  EXPECT_EQ(UIMgr::ins(), nullptr);

  UIMgr* two = MakeManager(2);
  two->ShowOrCreatePanel("Low", -1);
  rt::GameObject* low = Object(two->FindPanel("Low"));
  EXPECT_EQ(LayerIndexOf(two, low), 0);
  // The instance is named after its template, made on the UI layer to its last child.
  EXPECT_EQ(low->name(), "Low");
  EXPECT_EQ(low->layer(), ui);
  EXPECT_EQ(low->transform()->Find("Label")->gameObject()->layer(), ui);
  // The template has no raycaster, so it must have been added while the panel was being created.
  EXPECT_NE(low->GetComponent<rt::GraphicRaycaster>(), nullptr);
}

TEST_F(UIMgrTest, RunningOrdersSkipFixedOrderAndSiblingIndexFollowsIt) {
  UIMgr* mgr = MakeManager(3);
  mgr->ShowOrCreatePanel("Low", 1);
  mgr->ShowOrCreatePanel("Fixed", 1);
  mgr->ShowOrCreatePanel("High", 1);
  // Running orders rise by 10 and a fixed order uses up no step: High gets 20 although Fixed was
  // shown between it and Low.
  EXPECT_EQ(Order(mgr, "Low"), 10);
  EXPECT_EQ(Order(mgr, "Fixed"), 500);
  EXPECT_EQ(Order(mgr, "High"), 20);
  // The fixed-order panel went to the end of its layer when added; the later unordered one after it.
  rt::Transform* layer = mgr->_sort_panels[1].get();
  EXPECT_EQ(layer->GetChild(1)->gameObject()->name(), "Fixed");
  ASSERT_EQ(mgr->activePanelLst.size(), 3u);
  // The list starts with the last sibling, not with the highest sorting order: High has 20 and
  // Fixed 500.
  EXPECT_EQ(mgr->activePanelLst[0]->gameObject()->name(), "High");

  // A new panel with a fixed order goes before the first sibling drawn above it.
  mgr->ShowOrCreatePanel("Mid", 1);
  // The siblings are Low 10, Fixed 500 and High 20. The first one above 15 is Fixed at index 1, so
  // Mid takes that place, although High with its 20 comes later.
  EXPECT_EQ(Object(mgr->FindPanel("Mid"))->transform()->GetSiblingIndex(), 1);
  EXPECT_EQ(Order(mgr, "Mid"), 15);
  EXPECT_EQ(Order(mgr, "High"), 20);
}

TEST_F(UIMgrTest, FullScreenPanelCoversThoseBelowAndSwitchesTheSceneCamerasOff) {
  rt::GameObject* camObj = rt::GameObject::Create("SceneCam");
  auto* cam = camObj->AddComponent<rt::Camera>();
  // A mask that is neither zero nor everything, so that restoring it can be told from merely
  // switching the camera on again.
  cam->SetCullingMask(0x55);
  auto* ctrl = rt::GameObject::Create("Cameras")->AddComponent<SceneCameraCtrl>();
  ctrl->sceneCameras.emplace_back(cam);
  Frames(1);

  UIMgr* mgr = MakeManager(3);
  mgr->ShowOrCreatePanel("Low", 1);
  mgr->ShowOrCreatePanel("Full", 1);
  mgr->ShowOrCreatePanel("High", 1);
  // Low lies under Full and moves to Default with its child; Full itself and High above it stay on
  // UI.
  EXPECT_EQ(Object(mgr->FindPanel("Low"))->layer(), def);
  EXPECT_EQ(Object(mgr->FindPanel("Low"))->transform()->Find("Label")->gameObject()->layer(), def);
  EXPECT_EQ(Object(mgr->FindPanel("Full"))->layer(), ui);
  EXPECT_EQ(Object(mgr->FindPanel("High"))->layer(), ui);
  // An empty culling mask makes the camera draw no objects, as the full-screen panel hides the
  // scene anyway.
  EXPECT_EQ(cam->cullingMask(), 0);

  EXPECT_TRUE(mgr->ClosePanel("Full"));
  EXPECT_EQ(Object(mgr->FindPanel("Low"))->layer(), ui);
  EXPECT_EQ(cam->cullingMask(), 0x55);
  // Low was covered and uncovered without a script call, and creating the three panels logged no
  // OnShow.
  EXPECT_EQ(Log(), "Full.OnClose");
  EXPECT_FALSE(mgr->ClosePanel("Nobody"));
}

// Depth builds up in sibling order: Deep stays at 0, Low above it is moved to 10 to clear the 3D
// content, and Full starts again at 0, which High then keeps.
TEST_F(UIMgrTest, ThreeDPanelPushesThoseAboveUntilAFullScreenPanel) {
  UIMgr* mgr = MakeManager(3);
  mgr->ShowOrCreatePanel("Deep", 1);
  mgr->ShowOrCreatePanel("Low", 1);
  mgr->ShowOrCreatePanel("Full", 1);
  mgr->ShowOrCreatePanel("High", 1);
  EXPECT_EQ(Object(mgr->FindPanel("Deep"))->transform()->localPosition().z, 0);
  EXPECT_EQ(Object(mgr->FindPanel("Low"))->transform()->localPosition().z, 10);
  EXPECT_EQ(Object(mgr->FindPanel("Full"))->transform()->localPosition().z, 0);
  EXPECT_EQ(Object(mgr->FindPanel("High"))->transform()->localPosition().z, 0);
}

TEST_F(UIMgrTest, ShowHideDestroyAndRecreate) {
  UIMgr* mgr = MakeManager(3);
  mgr->ShowOrCreatePanel("Low", 1);
  rt::GameObject* first = Object(mgr->FindPanel("Low"));
  // The id is saved now because the object is gone when it is compared at the end; a new object
  // could reuse the old address, so comparing pointers would prove nothing.
  const int firstId = first->GetInstanceID();
  EXPECT_TRUE(mgr->ClosePanel("Low"));
  EXPECT_FALSE(first->activeSelf());
  EXPECT_TRUE(mgr->activePanelLst.empty());
  // Showing again reuses the instance and calls OnShow; so does showing a shown panel.
  mgr->ShowOrCreatePanel("Low", 1);
  mgr->ShowOrCreatePanel("Low", 1);
  EXPECT_EQ(Object(mgr->FindPanel("Low")), first);
  EXPECT_TRUE(first->activeSelf());
  // One close and two shows; the first ShowOrCreatePanel created the panel and logged nothing.
  EXPECT_EQ(Log(), "Low.OnClose,Low.OnShow,Low.OnShow");

  EXPECT_TRUE(mgr->DestroyPanel("Low"));
  // The frame lets a deferred destruction finish before the name is looked up again.
  Frames(1);
  EXPECT_EQ(mgr->FindPanel("Low"), nullptr);
  EXPECT_FALSE(mgr->DestroyPanel("Low"));
  mgr->ShowOrCreatePanel("Low", 1);
  ASSERT_NE(mgr->FindPanel("Low"), nullptr);
  EXPECT_NE(Object(mgr->FindPanel("Low"))->GetInstanceID(), firstId);
}

TEST_F(UIMgrTest, MissingTemplatesAndPanelsWithoutScriptBindingAreLogged) {
  UIMgr* mgr = MakeManager(3);
  Logs logs;
  mgr->ShowOrCreatePanel("Nowhere", 1);
  // The message is matched letter for letter, with the panel name joined on without a space.
  EXPECT_TRUE(logs.Contains("UIMgr faild to load panelNowhere"));
  mgr->ShowOrCreatePanel("Bare", 1);
  EXPECT_TRUE(logs.Contains("UIMgr UILuaPanel Not-Found:Bare"));
  // The bare panel stays on screen but takes no part in the registry or the depth pass.
  EXPECT_EQ(mgr->FindPanel("Bare"), nullptr);
  EXPECT_NE(mgr->_sort_panels[1]->Find("Bare"), nullptr);
  EXPECT_TRUE(mgr->activePanelLst.empty());
  mgr->ShowOrCreatePanel("", 1);
  // The one child is Bare: neither the missing template nor the empty name left an object in the
  // layer.
  EXPECT_EQ(mgr->_sort_panels[1]->childCount(), 1);
}

TEST_F(UIMgrTest, OpenTipsCloseBeforeEveryPanelChangeExceptOverTheDetailPanel) {
  rt::Screen::SetResolution(1136, 640);
  UIMgr* mgr = MakeManager(3);
  rt::GameObject* tip = rt::GameObject::Create("Tip");
  tip->AddComponent<rt::RectTransform>()->SetSizeDelta({200, 100});
  tip->transform()->SetPosition({500, 300, 0});
  std::vector<bool> taps;
  // The callback stays registered after it has run, so each closing of tips adds one entry; false
  // stands for a tap outside the tip.
  AreaClick::Ins()->AddCheck(tip->transform(), [&](bool inside) { taps.push_back(inside); });
  mgr->ShowOrCreatePanel("Low", 1);
  mgr->ClosePanel("Low");
  mgr->DestroyPanel("Low");
  // One entry each for showing, closing and destroying Low.
  EXPECT_EQ(taps, std::vector<bool>({false, false, false}));
  Logs quiet;
  mgr->ShowOrCreatePanel("UIPanelCommonDetail", 1);  // no such template: only the error line
  mgr->ShowOrCreatePanel("", 1);
  // Still three: neither the detail panel nor an empty name counts as a change that closes tips.
  EXPECT_EQ(taps.size(), 3u);
}

// CreatePanelManual makes a second Low instead of reusing the first. FindPanel then returns the
// newer one, while the older stays active and remains in activePanelLst, so a panel on screen need
// not be reachable by its name.
TEST_F(UIMgrTest, ManualPanelsReturnTheirScriptObjectAndTakeTheRegistrySlot) {
  UIMgr* mgr = MakeManager(3);
  mgr->ShowOrCreatePanel("Low", 1);
  UILuaPanel* first = mgr->FindPanel("Low");
  ASSERT_TRUE(host->state()->DoString("MakeManual()"));
  EXPECT_EQ(Text("manual.name"), "Low");
  UILuaPanel* second = mgr->FindPanel("Low");
  EXPECT_NE(first, second);
  EXPECT_TRUE(Object(first)->activeSelf());
  EXPECT_EQ(mgr->activePanelLst.size(), 2u);
}

TEST_F(UIMgrTest, ParticleEffectsDrawAboveTheirPanelAfterEachResort) {
  UIMgr* mgr = MakeManager(3);
  mgr->ShowOrCreatePanel("Low", 1);
  rt::GameObject* panel = Object(mgr->FindPanel("Low"));
  rt::GameObject* fx = rt::GameObject::Create("Sparks");
  fx->transform()->SetParent(panel->transform(), false);
  fx->AddComponent<rt::ParticleSystem>();
  auto* renderer = fx->GetComponent<rt::ParticleSystemRenderer>();
  // The particle system may have brought its renderer along, so one is added only when it is
  // missing.
  if (!renderer) renderer = fx->AddComponent<rt::ParticleSystemRenderer>();
  rt::GameObject* badge = rt::GameObject::Create("Badge");
  badge->transform()->SetParent(panel->transform(), false);
  auto* helper = fx->AddComponent<UIParticleHelper>();
  helper->upperCanvasNodes.emplace_back(badge->AddComponent<UICanvasHelper>());
  // The helper is registered and the orders are applied only after a frame has run.
  Frames(1);
  EXPECT_EQ(mgr->particleDict.count(fx->GetInstanceID()), 1u);
  // Low has order 10; the effect draws one above it at 11 and the badge, listed as an upper node,
  // at 12.
  EXPECT_EQ(renderer->sortingOrder(), 11);
  ASSERT_NE(badge->GetComponent<rt::Canvas>(), nullptr);
  EXPECT_EQ(badge->GetComponent<rt::Canvas>()->sortingOrder(), 12);

  // Orders run through the layers from 0 upwards: High in layer 0 takes 10 and Low in layer 1
  // moves to 20, so effect and badge follow to 21 and 22.
  mgr->ShowOrCreatePanel("High", 0);  // below: Low's order becomes 20
  EXPECT_EQ(renderer->sortingOrder(), 21);
  EXPECT_EQ(badge->GetComponent<rt::Canvas>()->sortingOrder(), 22);
  rt::Object::DestroyImmediate(fx);
  // No frame runs in between, so destroying the effect has to remove its entry at once; otherwise
  // the next sort would meet a dead helper.
  EXPECT_TRUE(mgr->particleDict.empty());
}

TEST_F(UIMgrTest, CreationAddsItsHelpersAndARestartsRemovalEmptiesTheLayers) {
  UIMgr* mgr = MakeManager(3);
  // The test has made no camera, and the mask then reads as 0 instead of failing.
  EXPECT_EQ(mgr->MainCameraCullingMask(), 0);
  Frames(1);
  EXPECT_NE(mgr->transform()->Find("MapCaptureCache"), nullptr);
  EXPECT_NE(mgr->gameObject()->GetComponent<HttpTaskMgr>(), nullptr);
  mgr->ShowOrCreatePanel("Low", 1);
  mgr->ShowOrCreatePanel("High", 2);
  // A client restart removes the manager but keeps its canvas object: the panels go at once.
  rt::GameObject* canvas = mgr->gameObject();
  // The layers are fetched while the manager still exists, as _sort_panels goes with it.
  rt::Transform* layer1 = mgr->_sort_panels[1].get();
  rt::Transform* layer2 = mgr->_sort_panels[2].get();
  // Only the component is destroyed. Its panels must be gone without waiting for a frame, while
  // the canvas, Root and the layers stay for the next manager.
  rt::Object::DestroyImmediate(mgr);
  EXPECT_EQ(UIMgr::ins(), nullptr);
  EXPECT_EQ(layer1->childCount(), 0);
  EXPECT_EQ(layer2->childCount(), 0);
  EXPECT_NE(canvas->transform()->Find("Root/Layer2"), nullptr);
  // The capture cache is checked a frame later than the panels, which leaves room for a deferred
  // destruction.
  Frames(1);
  EXPECT_EQ(canvas->transform()->Find("MapCaptureCache"), nullptr);
}

}  // namespace
}  // namespace uitest
