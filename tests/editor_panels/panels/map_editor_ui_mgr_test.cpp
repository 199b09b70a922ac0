// The editor panel manager: panels made once from their templates into sort layers, shown again
// as they were, hidden, destroyed, and addressed by class.
#include <gtest/gtest.h>

#include "app/resources/ui_resources_loader.h"
#include "editor/core/map_editor_input_mgr.h"
#include "editor_panels/panels/map_editor_ui_mgr.h"
#include "editor_panels/panels/ui_panel_map_editor.h"
#include "runtime/ui/rect_transform.h"
#include "tests/ui/lua_host_fixture.h"

namespace {

// Writes small panel prefabs into a bundle tree, packs them, and drives the panel manager against
// them through a canvas built in each test. A panel is made from its template on first show, kept
// by the manager under its name, and found there by later shows, closes and class lookups. The
// manager is also a single static instance, so a test that makes several must destroy each one
// before the next. Tests read the manager's own layer list and panel cache as well as its public
// calls.
class MapEditorUIMgrTest : public uitest::LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    // "UIPanelMapEditorMapLayer" has no template.
    for (const char* name : {"UIPanelMapEditor", "UIPanelMapEditorDown", "UIPanelMapEditorOperation", "Plain"})
      Panel(name);
    Pack();
    loaders = rt::GameObject::Create("Loaders");
    loaders->AddComponent<UIResourcesLoader>();
  }

  // The path mixes cases on purpose: the bundle folder is lower case while the asset path inside
  // it keeps the panel's own case. "Plain" gets a RectTransform only, so it can be shown by name
  // but not by class; the others also carry a component whose type equals the panel name. The
  // "Label" child gives tests some content to change and look for again.
  void Panel(const std::string& name) {
    std::string lower = name;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, and plain char may be signed.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string components = R"({"type": "RectTransform", "id": 2})";
    if (name != "Plain") components += R"(, {"type": ")" + name + R"(", "id": 3})";
    Write(
        content / "bundles" / "ui" / "panel" / (lower + ".ab") / "UI" / "Panel" / name / (name + ".prefab"),
        R"({"objects": [{"name": ")" + name + R"(", "id": 1, "components": [)" + components +
            R"(], "children": [{"name": "Label", "id": 10, "components": [{"type": "RectTransform", "id": 11}]}]}]})");
  }

  // The canvas object with `layers` sort layers under "Root"; started when `start`.
  MapEditorUIMgr* MakeManager(int layers) {
    rt::GameObject* go = rt::GameObject::Create("UICanvas");
    go->AddComponent<rt::RectTransform>();
    rt::GameObject* r = rt::GameObject::Create("Root");
    r->transform()->SetParent(go->transform(), false);
    for (int i = 0; i < layers; ++i)
      rt::GameObject::Create("Layer" + std::to_string(i))->transform()->SetParent(r->transform(), false);
    // The component goes on last, when "Root" and its layers already hang under the canvas,
    // because some tests use the manager without running a frame first.
    return go->AddComponent<MapEditorUIMgr>();
  }
  // Gives the index of the layer that is the panel's direct parent. The negative results tell
  // failures apart: -2 for a null panel, -1 for a parent that is no sort layer.
  static int LayerOf(MapEditorUIMgr* m, rt::GameObject* panel) {
    if (!panel) return -2;
    for (size_t i = 0; i < m->_sort_panels.size(); ++i)
      if (panel->transform()->parent() == m->_sort_panels[i].get()) return int(i);
    return panel->transform()->parent() ? -1 : -3;  // -3: at the top of the scene
  }
};

// An index within the range picks that layer. Any other falls back to layer 2 when three or four
// layers exist, and to layer 0 when there are one or two: with 4 layers both 7 and -1 give 2, with
// 2 layers 7 gives 0. With no layers the panel is still made, but stays without a parent.
TEST_F(MapEditorUIMgrTest, SortLayerChosenByCountAndIndex) {
  struct Case {
    int layers;
    int sort;
    int expected;  // layer index; -3 unparented
  } cases[] = {
      {4, 7, 2}, {4, -1, 2}, {4, 3, 3}, {4, 0, 0}, {2, 7, 0}, {2, 1, 1}, {1, 5, 0}, {0, 2, -3}, {3, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.layers) + " layers, sort " + std::to_string(c.sort));
    MapEditorUIMgr* m = MakeManager(c.layers);
    EXPECT_EQ(MapEditorUIMgr::ins(), m);
    m->ShowOrCreatePanel("Plain", c.sort);
    rt::GameObject* plain = m->Find("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->name(), "Plain");
    EXPECT_EQ(LayerOf(m, plain), c.expected);
    rt::Object::DestroyImmediate(m->gameObject());
    EXPECT_EQ(MapEditorUIMgr::ins(), nullptr);
    // Without layers the panel is outside the canvas, so destroying the canvas object does not
    // reach it and it would stay in the scene for the next case.
    if (c.layers == 0) rt::Object::DestroyImmediate(plain);
    Frames(1);
  }
}

TEST_F(MapEditorUIMgrTest, ShowAgainKeepsThePanelAndItsContents) {
  MapEditorUIMgr* m = MakeManager(4);
  uitest::Logs logs;
  m->ShowOrCreatePanel("Plain", 2);
  rt::GameObject* first = m->Find("Plain");
  ASSERT_NE(first, nullptr);
  first->transform()->Find("Label")->gameObject()->SetActive(false);
  // The hidden label and the moved position mark this instance: a panel rebuilt from its template
  // would lose both.
  first->transform()->SetLocalPosition({5, 6, 0});
  EXPECT_TRUE(m->ClosePanel("Plain"));
  EXPECT_FALSE(first->activeSelf());
  m->ShowOrCreatePanel("Plain", 0);  // no re-parenting either
  EXPECT_EQ(m->Find("Plain"), first);
  EXPECT_TRUE(first->activeSelf());
  EXPECT_FALSE(first->transform()->Find("Label")->gameObject()->activeSelf());
  EXPECT_EQ(first->transform()->localPosition().x, 5.0f);
  EXPECT_EQ(LayerOf(m, first), 2);
  // Each call logs "show panel", but only the call that builds the panel logs "create panel",
  // hence two against one.
  EXPECT_EQ(logs.Count(rt::LogType::Log, "show panel: Plain"), 2);
  EXPECT_EQ(logs.Count(rt::LogType::Log, "create panel: Plain"), 1);
}

TEST_F(MapEditorUIMgrTest, EmptyNameAndMissingTemplate) {
  MapEditorUIMgr* m = MakeManager(4);
  {
    // The inner block gives the empty name its own log capture, so the error provoked further down
    // cannot disturb its zero error count. An empty name is logged as shown, then dropped before
    // anything is created or cached.
    uitest::Logs logs;
    m->ShowOrCreatePanel("", 1);
    EXPECT_EQ(logs.Count(rt::LogType::Log, "show panel: "), 1);
    EXPECT_EQ(logs.Count(rt::LogType::Log, "create panel"), 0);
    EXPECT_EQ(logs.ErrorCount(), 0);
    EXPECT_TRUE(m->_acvtive_panels.empty());
  }
  uitest::Logs logs;
  // A failed load returns null and leaves no cache entry, so the lookup, close and destroy that
  // follow all report that there is no such panel.
  EXPECT_EQ(MapEditorUIMgr::ShowPanel<UIPanelMapEditorMapLayer>(), nullptr);
  EXPECT_TRUE(logs.Has("UIMgr faild to load panelUIPanelMapEditorMapLayer", rt::LogType::Error));
  EXPECT_TRUE(m->_acvtive_panels.empty());
  EXPECT_EQ(MapEditorUIMgr::GetPanel<UIPanelMapEditorMapLayer>(), nullptr);
  EXPECT_FALSE(m->ClosePanel("UIPanelMapEditorMapLayer"));
  EXPECT_FALSE(m->DestroyPanel("UIPanelMapEditorMapLayer"));
}

TEST_F(MapEditorUIMgrTest, GetPanelOnlyFindsCachedLivePanels) {
  MapEditorUIMgr* m = MakeManager(4);
  // A panel of the class made outside the manager is not its panel.
  rt::GameObject::Create("Stray")->AddComponent<UIPanelMapEditorDown>();
  EXPECT_EQ(MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>(), nullptr);

  UIPanelMapEditorOperation* op = MapEditorUIMgr::ShowPanel<UIPanelMapEditorOperation>();
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->gameObject()->name(), "UIPanelMapEditorOperation");
  // ShowPanel is called here without a sort index, and with four layers the panel lands in layer
  // 2.
  EXPECT_EQ(LayerOf(m, op->gameObject()), 2);
  MapEditorUIMgr::ClosePanel<UIPanelMapEditorOperation>();
  EXPECT_EQ(MapEditorUIMgr::GetPanel<UIPanelMapEditorOperation>(), op);  // hidden, still returned

  // Destroyed: gone after the frame, then made anew from its template.
  EXPECT_TRUE(m->DestroyPanel("UIPanelMapEditorOperation"));
  // DestroyPanel succeeds at once, but the panel only counts as gone after a frame has run.
  Frames(1);
  EXPECT_EQ(MapEditorUIMgr::GetPanel<UIPanelMapEditorOperation>(), nullptr);
  EXPECT_FALSE(m->ClosePanel("UIPanelMapEditorOperation"));
  EXPECT_FALSE(m->DestroyPanel("UIPanelMapEditorOperation"));
  UIPanelMapEditorOperation* again = MapEditorUIMgr::ShowPanel<UIPanelMapEditorOperation>();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->gameObject()->activeInHierarchy());
}

// Everything up to the last dot is dropped, so "A.B.UIPanelMapEditor" becomes "UIPanelMapEditor".
// The log line appears only when something was cut off; a bare name passes through silently.
TEST_F(MapEditorUIMgrTest, ClassNamesLoseTheirQualifier) {
  struct Case {
    const char* full;
    const char* shortName;
    bool logged;
  } cases[] = {
      {"MapEditor.UIPanelMapEditorDown", "UIPanelMapEditorDown", true},
      {"A.B.UIPanelMapEditor", "UIPanelMapEditor", true},
      {"UIPanelMapEditorDown", "UIPanelMapEditorDown", false},
  };
  for (const Case& c : cases) {
    uitest::Logs logs;
    EXPECT_EQ(MapEditorUIMgr::ShortClassName(c.full), c.shortName);
    EXPECT_EQ(logs.Count(rt::LogType::Log, "new class name: "), c.logged ? 1 : 0) << c.full;
  }
}

TEST_F(MapEditorUIMgrTest, StartShowsTheMainPanelAndDestructionTakesThePanels) {
  // Starts from a nonzero id, so that the 0 found after the first frame proves a reset.
  MapEditorInputMgr::ins()->currentSelectId = 12;
  MapEditorUIMgr* m = MakeManager(3);
  Frames(1);
  UIPanelMapEditor* main = MapEditorUIMgr::GetPanel<UIPanelMapEditor>();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(LayerOf(m, main->gameObject()), 2);
  EXPECT_EQ(MapEditorInputMgr::ins()->currentSelectId, 0);
  // The Ref turns false once its object is destroyed, which lets the test ask about the panel
  // afterwards; the raw pointer `main` could not be used for that.
  rt::Ref<rt::GameObject> panel(main->gameObject());
  rt::Object::DestroyImmediate(m->gameObject());
  EXPECT_FALSE(panel);  // gone at once, not at the end of the frame
  EXPECT_EQ(MapEditorUIMgr::ins(), nullptr);
  EXPECT_EQ(UIPanelMapEditor::ins(), nullptr);
}

}  // namespace
