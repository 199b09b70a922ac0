// The layer panels over the shipped editor scene and templates: the list's rows follow the layers,
// its buttons add layers in their bands, the rows select, hide, move and delete; the property
// panel stores typed parallax factors (never a value the map reader refuses); the second list
// confirms deletes; the panels move by the drag rule.
#include <gmock/gmock.h>

#include <cmath>

#include "app/resources/ui_resources_loader.h"
#include "editor_panels/panels/map_editor_ui_mgr.h"
#include "editor_panels/panels/ui_panel_layer.h"
#include "editor_panels/panels/ui_panel_map_editor_map_layer.h"
#include "editor_panels/panels/ui_panel_map_editor_map_layer_property.h"
#include "maps/serializable/serializable.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"
#include "tests/editor/core/editor_scene_fixture.h"

namespace {

using ::testing::ElementsAre;

class LayerPanelsTest : public editortest::EditorSceneTest {
 protected:
  void SetUp() override {
    EditorSceneTest::SetUp();
    rt::GameObject* ui = rt::GameObject::Create("UILoader");
    ui->AddComponent<UIResourcesLoader>();
    rt::Object::KeepAcrossScenes(ui);
    ASSERT_TRUE(OpenEditor());
    layers = EditorLayerMgr::ins();
    // The editor's canvas with its panel manager and three sort layers.
    rt::GameObject* canvas = rt::GameObject::Create("UICanvas");
    canvas->AddComponent<rt::RectTransform>();
    canvas->AddComponent<rt::Canvas>();
    rt::GameObject* root = rt::GameObject::Create("Root");
    root->transform()->SetParent(canvas->transform(), false);
    for (int i = 0; i < 3; ++i)
      rt::GameObject::Create("Layer" + std::to_string(i))->transform()->SetParent(root->transform(), false);
    canvas->AddComponent<MapEditorUIMgr>();
    Frames(1);
    Popped();
  }
  // Taps the button at `path` below the panel (found as the panel finds it).
  static void Click(rt::Component* panel, const char* path) {
    rt::Transform* t = panel->transform()->Find(path);
    ASSERT_TRUE(t) << path;
    auto* b = t->gameObject()->GetComponent<rt::Button>();
    ASSERT_TRUE(b) << path;
    b->onClick().Invoke();
  }
  static void ClickRow(UIPanelLayerItem* row, const char* child) { Click(row, child); }
  UIPanelMapEditorMapLayer* List() {
    auto* p = MapEditorUIMgr::ShowPanel<UIPanelMapEditorMapLayer>();
    EXPECT_TRUE(p);
    return p;
  }
  // The shown rows: their layer and label.
  static std::vector<std::pair<int, std::string>> Shown(const LayerRows& rows) {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& r : rows.items)
      if (UIPanelLayerItem* row = r.get(); row && row->gameObject()->activeSelf())
        out.emplace_back(row->layerIndex, row->txtName->text());
    return out;
  }
  static UIPanelLayerItem* Row(const LayerRows& rows, int layer) { return rows.items[size_t(layer - 1)].get(); }
  std::vector<int> Slots() const {
    std::vector<int> out;
    for (int n = 1; n <= 60; ++n)
      if (layers->GetLayerObjectByIndex(n)) out.push_back(n);
    return out;
  }
  EditorLayerMgr* layers = nullptr;
};

TEST_F(LayerPanelsTest, TheFirstTerrainLayerAloneShowsOneRowWithoutDelete) {
  UIPanelMapEditorMapLayer* list = List();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->rows.items.size(), 60u);
  EXPECT_THAT(Shown(list->rows), ElementsAre(std::make_pair(21, std::string("地形层1"))));
  UIPanelLayerItem* row = Row(list->rows, 21);
  EXPECT_FALSE(row->btnDelete->gameObject()->activeSelf());
  EXPECT_TRUE(row->objSelectedBkg->activeSelf()) << "the edit layer is highlighted";
  EXPECT_EQ(list->rows.content->sizeDelta().y, 80);
  EXPECT_EQ(list->rows.content->sizeDelta().x, 300) << "the width is kept";
  // The list sits under the manager's sort layer 2 and is its panel.
  EXPECT_EQ(MapEditorUIMgr::GetPanel<UIPanelMapEditorMapLayer>(), list);
  Click(list, "Top/btnClose");
  EXPECT_FALSE(list->gameObject()->activeSelf());
  EXPECT_EQ(List(), list) << "shown again as it was";
  EXPECT_EQ(list->rows.items.size(), 60u) << "built once";
}

TEST_F(LayerPanelsTest, AddButtonsFillTheirBandAfterTheEditLayerAndStopWhenFull) {
  UIPanelMapEditorMapLayer* list = List();
  ASSERT_TRUE(list);
  Click(list, "Mid/btnAddForeDec");
  Click(list, "Mid/btnAddTerrain");
  EXPECT_THAT(Slots(), ElementsAre(21, 22, 41));
  for (int i = 0; i < 20; ++i) Click(list, "Mid/btnAddBackDec");
  EXPECT_EQ(Slots().size(), 23u);
  EXPECT_EQ(layers->curEditLayer, 20);
  Click(list, "Mid/btnAddBackDec");  // the band is full
  EXPECT_EQ(Slots().size(), 23u);
  EXPECT_EQ(layers->curEditLayer, 20);
  // With a gap at 3 and the edit layer at 10, the search runs on from 11 and wraps round to 3.
  Click(Row(list->rows, 3), "btnDelete");
  layers->SelectLayer(10);
  Click(list, "Mid/btnAddBackDec");
  EXPECT_EQ(layers->curEditLayer, 3);
  // Rows follow: 20 back rows, two terrain rows, one fore row, labelled by band; 23 x 60 + 20 high.
  const auto shown = Shown(list->rows);
  ASSERT_EQ(shown.size(), 23u);
  EXPECT_EQ(shown[2], std::make_pair(3, std::string("背景层3")));
  EXPECT_EQ(shown[21], std::make_pair(22, std::string("地形层2")));
  EXPECT_EQ(shown[22], std::make_pair(41, std::string("前景层1")));
  EXPECT_EQ(list->rows.content->sizeDelta().y, 23 * 60 + 20);
  for (const auto& [layer, text] : shown) EXPECT_EQ(Row(list->rows, layer)->objSelectedBkg->activeSelf(), layer == 3);
  // A decoration row keeps a label it has; a terrain row always takes its own.
  Row(list->rows, 3)->txtName->SetText("sky");
  Row(list->rows, 21)->txtName->SetText("ground");
  list->Refresh();
  EXPECT_EQ(Row(list->rows, 3)->txtName->text(), "sky");
  EXPECT_EQ(Row(list->rows, 21)->txtName->text(), "地形层1");
}

TEST_F(LayerPanelsTest, ShownRowsStackSixtyApartDownTheList) {
  UIPanelMapEditorMapLayer* list = List();
  ASSERT_TRUE(list);
  Click(list, "Mid/btnAddBackDec");
  Click(list, "Mid/btnAddForeDec");
  Frames(1);  // the list's layout runs with the canvas
  std::vector<float> tops;
  for (const auto& r : list->rows.items)
    if (UIPanelLayerItem* row = r.get(); row && row->gameObject()->activeSelf()) {
      auto* rect = row->gameObject()->GetComponent<rt::RectTransform>();
      ASSERT_TRUE(rect);
      tops.push_back(rect->anchoredPosition().y + rect->sizeDelta().y * (1 - rect->pivot().y));
    }
  ASSERT_EQ(tops.size(), 3u);
  for (size_t i = 1; i < tops.size(); ++i) EXPECT_FLOAT_EQ(tops[i - 1] - tops[i], 60) << "row " << i;
}

TEST_F(LayerPanelsTest, RowsHideMoveAndDeleteTheirLayer) {
  UIPanelMapEditorMapLayer* list = List();
  ASSERT_TRUE(list);
  Click(list, "Mid/btnAddBackDec");
  Click(list, "Mid/btnAddBackDec");
  ASSERT_THAT(Slots(), ElementsAre(1, 2, 21));
  layers->SetMoveFactor(0.25f, 0.5f);  // layer 2
  // Hidden by the toggle: the content goes, the row stays.
  Row(list->rows, 2)->toggleVisible->SetIsOn(false);
  EXPECT_FALSE(layers->GetLayerObjectByIndex(2)->gameObject()->activeSelf());
  EXPECT_TRUE(Row(list->rows, 2)->gameObject()->activeSelf());
  Row(list->rows, 2)->toggleVisible->SetIsOn(true);
  EXPECT_TRUE(layers->GetLayerObjectByIndex(2)->gameObject()->activeSelf());
  // Layer 2 moves up: the two exchange their factors and 1 becomes the edit layer.
  ClickRow(Row(list->rows, 2), "btnMoveUp");
  EXPECT_EQ(layers->curEditLayer, 1);
  EXPECT_FLOAT_EQ(layers->GetLayerDataByIndex(1)->moveFactorX, 0.25f);
  EXPECT_FLOAT_EQ(layers->GetLayerDataByIndex(2)->moveFactorX, 1.f);
  // Nothing above layer 1.
  ClickRow(Row(list->rows, 1), "btnMoveUp");
  EXPECT_EQ(layers->curEditLayer, 1);
  EXPECT_FLOAT_EQ(layers->GetLayerDataByIndex(1)->moveFactorX, 0.25f);
  // Down again from 1 to 2.
  ClickRow(Row(list->rows, 1), "btnMoveDown");
  EXPECT_EQ(layers->curEditLayer, 2);
  EXPECT_FLOAT_EQ(layers->GetLayerDataByIndex(2)->moveFactorX, 0.25f);
  // The row's own select path: no refresh, the highlight moves.
  ClickRow(Row(list->rows, 1), "btnLayerClick");
  EXPECT_EQ(layers->curEditLayer, 1);
  EXPECT_TRUE(Row(list->rows, 1)->objSelectedBkg->activeSelf());
  // Delete at once, no question.
  ClickRow(Row(list->rows, 1), "btnDelete");
  EXPECT_THAT(Slots(), ElementsAre(2, 21));
  EXPECT_FALSE(Row(list->rows, 1)->gameObject()->activeSelf());
}

TEST_F(LayerPanelsTest, TypedFactorsAreStoredUnlessAboveOneAndTheMapAlwaysReadsBack) {
  Click(List(), "Mid/btnAddBackDec");
  auto* prop = MapEditorUIMgr::ShowPanel<UIPanelMapEditorMapLayerProperty>();
  ASSERT_TRUE(prop);
  prop->Init();
  EXPECT_EQ(prop->input_Xspeed->text(), "1");
  EXPECT_EQ(prop->input_Yspeed->text(), "1");
  struct Case {
    const char* x;
    const char* y;
    float storedX, storedY;  // what the record holds after the save
    const char* tip;
  } cases[] = {
      {"0.5", "", 0.5f, 1, "保存成功!"},       {"1.5", "0.2", 0.5f, 1, "数值不能超过1"},
      {"0.3", "7", 0.5f, 1, "数值不能超过1"},   {"abc", "0.3", 0, 0.3f, "保存成功!"},
      {"nan", "", 0, 1, "保存成功!"},          {"NaN", "Infinity", 0, 0, "保存成功!"},
      {"0.2", "-Infinity", 0.2f, 0, "保存成功!"}, {"-3", "0", -3, 0, "保存成功!"},
      {"", "", 1, 1, "保存成功!"},             {" 0.25 ", "1", 0.25f, 1, "保存成功!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x) + " / " + c.y);
    prop->input_Xspeed->SetText(c.x);
    prop->input_Yspeed->SetText(c.y);
    Click(prop, "Top/btnSave");
    EXPECT_THAT(Popped(), ElementsAre(c.tip));
    const auto* data = layers->GetLayerDataByIndex(1);
    EXPECT_FLOAT_EQ(data->moveFactorX, c.storedX);
    EXPECT_FLOAT_EQ(data->moveFactorY, c.storedY);
    EXPECT_TRUE(prop->gameObject()->activeSelf()) << "the panel stays open";
    // Whatever was typed, the saved map reads back with the strict reader.
    const std::string json = MapObjectRoot::ins()->SerializeToJson();
    EXPECT_TRUE(Serializable::ToObject<Serializable::Map>(json)) << json.substr(0, 200);
  }
  prop->Init();
  EXPECT_EQ(prop->input_Xspeed->text(), "0.25");
  // With the edit layer deleted there is no record: the fields stay.
  layers->DeleteLayer(1);
  prop->input_Xspeed->SetText("0.7");
  prop->Init();
  EXPECT_EQ(prop->input_Xspeed->text(), "0.7");
  Click(prop, "Top/btnClose");
  EXPECT_FALSE(prop->gameObject()->activeSelf());
}

TEST_F(LayerPanelsTest, TheSecondListConfirmsDeletesAndLosesItsHighlightToARowSelect) {
  MapLoader* loader = MapLoader::ins();
  ASSERT_TRUE(loader);
  auto* uiLoader = UIResourcesLoader::ins();
  auto* go = dynamic_cast<rt::GameObject*>(uiLoader->LoadPanel("UIPanelLayer", true));
  ASSERT_TRUE(go);
  auto* second = go->GetComponent<UIPanelLayer>();
  ASSERT_EQ(UIPanelLayer::ins(), second);
  EXPECT_FALSE(second->transform()->Find("Mid/btnAddTerrain"));
  Click(second, "Mid/btnAddBackDec");
  Click(second, "Mid/btnAddForeDec");
  EXPECT_THAT(Slots(), ElementsAre(1, 21, 41));
  second->Refresh();
  EXPECT_EQ(Shown(second->rows).size(), 3u);
  second->ResizeContent(second->GetLayerCount());
  EXPECT_EQ(second->rows.content->sizeDelta().y, 3 * 100 + 20);
  // The confirmation box: cancel keeps the layer, OK deletes the chosen one.
  second->deletedLayerIndex = 1;
  second->ShowMsgBox();
  EXPECT_TRUE(second->messageBox->activeSelf());
  Click(second, "Bottom/MessageBox/btnCancel");
  EXPECT_FALSE(second->messageBox->activeSelf());
  EXPECT_THAT(Slots(), ElementsAre(1, 21, 41));
  second->ShowMsgBox();
  Click(second, "Bottom/MessageBox/btnOK");
  EXPECT_THAT(Slots(), ElementsAre(21, 41));
  second->deletedLayerIndex = 0;
  second->ShowMsgBox();
  Click(second, "Bottom/MessageBox/btnOK");
  EXPECT_THAT(Slots(), ElementsAre(21, 41)) << "nothing for 0";
  // Selecting through a row of the first list takes the second list's highlight away.
  second->Refresh();
  layers->SelectLayer(41);
  second->Refresh();
  ASSERT_TRUE(Row(second->rows, 41)->objSelectedBkg->activeSelf());
  UIPanelMapEditorMapLayer* list = List();
  ClickRow(Row(list->rows, 21), "btnLayerClick");
  EXPECT_EQ(layers->curEditLayer, 21);
  EXPECT_FALSE(Row(second->rows, 41)->objSelectedBkg->activeSelf());
  Click(second, "Top/btnClose");
  EXPECT_FALSE(second->gameObject()->activeSelf());
}

TEST_F(LayerPanelsTest, PanelsFollowTheDragFromWhereItWasTaken) {
  UIPanelMapEditorMapLayer* list = List();
  auto* prop = MapEditorUIMgr::ShowPanel<UIPanelMapEditorMapLayerProperty>();
  ASSERT_TRUE(list && prop);
  struct Case {
    rt::Component* panel;
    void (*begin)(rt::Component*, rt::PointerEventData&);
    void (*drag)(rt::Component*, rt::PointerEventData&);
  } cases[] = {
      {list, [](rt::Component* p, rt::PointerEventData& e) { static_cast<UIPanelMapEditorMapLayer*>(p)->OnBeginDrag(e); },
       [](rt::Component* p, rt::PointerEventData& e) { static_cast<UIPanelMapEditorMapLayer*>(p)->OnDrag(e); }},
      {prop, [](rt::Component* p, rt::PointerEventData& e) { static_cast<UIPanelMapEditorMapLayerProperty*>(p)->OnBeginDrag(e); },
       [](rt::Component* p, rt::PointerEventData& e) { static_cast<UIPanelMapEditorMapLayerProperty*>(p)->OnDrag(e); }},
  };
  for (const Case& c : cases) {
    const rt::Vector3 start = c.panel->transform()->position();
    rt::PointerEventData e;
    e.position = {start.x + 30, start.y + 10};  // taken off its centre
    c.begin(c.panel, e);
    e.position = {start.x + 130, start.y - 40};
    c.drag(c.panel, e);
    const rt::Vector3 moved = c.panel->transform()->position();
    EXPECT_NEAR(moved.x, start.x + 100, 1e-3);
    EXPECT_NEAR(moved.y, start.y - 50, 1e-3);
    e.position = {start.x + 30, start.y + 10};
    c.drag(c.panel, e);
    EXPECT_NEAR(c.panel->transform()->position().x, start.x, 1e-3);
  }
}

}  // namespace
