// The property sheet over a piece's custom property record: the fields listed in the dropdown, a
// bool field hiding the slider, an int field taking the slider's value truncated, a float field
// the value itself, the sliders' ranges; the shells' show, hide and drag.
#include <gmock/gmock.h>

#include "app/resources/ui_resources_loader.h"
#include "editor_panels/panels/ui_panel_property.h"
#include "maps/level/customer_property.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"
#include "tests/editor/core/editor_scene_fixture.h"

namespace {

using ::testing::ElementsAre;

class PropertyPanelsTest : public editortest::EditorSceneTest {
 protected:
  void SetUp() override {
    EditorSceneTest::SetUp();
    rt::GameObject::Create("UILoader")->AddComponent<UIResourcesLoader>();
  }
  template <class T>
  T* Load(const char* name) {
    auto* go = dynamic_cast<rt::GameObject*>(UIResourcesLoader::ins()->LoadPanel(name, true));
    EXPECT_TRUE(go) << name;
    return go ? go->GetComponent<T>() : nullptr;
  }
  static std::vector<std::string> Options(UIPanelProperty2* p) {
    std::vector<std::string> out;
    for (const auto& o : p->dropDownParameterList->options()) out.push_back(o.text);
    return out;
  }
  static bool ParameterShown(UIPanelProperty2* p) {
    return p->sliderParameter->gameObject()->activeSelf() && p->txtParameter->gameObject()->activeSelf();
  }
};

TEST_F(PropertyPanelsTest, TheSheetEditsTheNumericFieldsOfTheRecord) {
  auto* sheet = Load<UIPanelProperty2>("UIPanelProperty2");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(UIPanelProperty2::ins(), sheet);
  rt::GameObject* piece = rt::GameObject::Create("1040");
  auto* prop = piece->AddComponent<Prefab40Property>();
  prop->serialization.width = 5;
  prop->serialization.radius = 2.5f;
  sheet->InitData(piece);
  EXPECT_THAT(Options(sheet), ElementsAre("visilbe", "radius", "width", "height", "heightxx", "heightyy"));
  struct Step {
    int choose;           // dropdown index, or -1 to keep the field
    float slider;         // then the slider is moved here (NaN: not moved)
    bool shown;           // slider and value text shown
    const char* text;     // value text afterwards
    int32_t width, heightyy;
    float radius;
  } steps[] = {
      {2, NAN, true, "5", 5, 0, 2.5f},          // the int field's value on the slider
      {-1, 37.8f, true, "37.8", 37, 0, 2.5f},    // truncated toward zero, shown as moved
      {1, NAN, true, "2.5", 37, 0, 2.5f},       // the float field
      {-1, 37.8f, true, "37.8", 37, 0, 37.8f},
      {-1, 0.f, true, "1", 37, 0, 1.f},          // the slider stops at 1 ...
      {-1, 500.f, true, "200", 37, 0, 200.f},    // ... and at 200
      {0, NAN, false, "200", 37, 0, 200.f},      // a bool field hides both
      {5, NAN, true, "0", 37, 0, 200.f},
      {-1, 199.99f, true, "199.99", 37, 199, 200.f},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.choose) + " " + std::to_string(s.slider));
    if (s.choose >= 0) sheet->dropDownParameterList->SetValue(s.choose);
    if (!std::isnan(s.slider)) sheet->sliderParameter->SetValue(s.slider);
    EXPECT_EQ(ParameterShown(sheet), s.shown);
    EXPECT_EQ(sheet->txtParameter->text(), s.text);
    EXPECT_EQ(prop->serialization.width, s.width);
    EXPECT_EQ(prop->serialization.heightyy, s.heightyy);
    EXPECT_FLOAT_EQ(prop->serialization.radius, s.radius);
  }
  EXPECT_FALSE(prop->serialization.visilbe) << "bool fields are not written by the slider";
  // The layer slider only shows its value, within 1..60.
  sheet->sliderLayer->SetValue(75);
  EXPECT_EQ(sheet->txtLayer->text(), "60");
  sheet->sliderLayer->SetValue(12);
  EXPECT_EQ(sheet->txtLayer->text(), "12");
}

TEST_F(PropertyPanelsTest, PiecesWithoutANumericRecordLeaveTheSheetAsItWas) {
  auto* sheet = Load<UIPanelProperty2>("UIPanelProperty2");
  ASSERT_TRUE(sheet);
  // A record of two vectors: listed, but the slider neither shows nor writes them.
  rt::GameObject* rail = rt::GameObject::Create("1037");
  auto* rails = rail->AddComponent<Prefab37Property>();
  rails->serialization.left = {1, 2, 3};
  sheet->InitData(rail);
  EXPECT_THAT(Options(sheet), ElementsAre("left", "right"));
  sheet->dropDownParameterList->SetValue(1);
  EXPECT_EQ(sheet->filedIndex, 1);
  EXPECT_FALSE(ParameterShown(sheet));
  sheet->OnParameterChanged(50);
  EXPECT_FLOAT_EQ(rails->serialization.left.x, 1);
  // A component of the base kind has no record: the dropdown goes.
  rt::GameObject* plain = rt::GameObject::Create("1001");
  plain->AddComponent<CustomerPropertyBase>();
  sheet->InitData(plain);
  EXPECT_FALSE(sheet->dropDownParameterList->gameObject()->activeSelf());
  // No piece, or no property component: nothing changes.
  sheet->InitData(nullptr);
  sheet->InitData(rt::GameObject::Create("bare"));
  EXPECT_THAT(Options(sheet), ElementsAre("left", "right"));
  // A later piece with a record shows it again.
  sheet->InitData(rail);
  EXPECT_TRUE(sheet->dropDownParameterList->gameObject()->activeSelf());
  // The piece gone: a choice and a slider move are silent.
  rt::Object::DestroyImmediate(rail);
  sheet->OnSelectedParameterChanged(1);
  sheet->OnParameterChanged(3);
}

TEST_F(PropertyPanelsTest, ShellsShowHideAndFollowTheDrag) {
  auto* shell = Load<UIPanelProperty>("UIPanelProperty");
  auto* sheet = Load<UIPanelProperty2>("UIPanelProperty2");
  auto* third = Load<UIPanelProperty3>("UIPanelProperty3");
  ASSERT_TRUE(shell && sheet && third);
  EXPECT_EQ(UIPanelProperty::ins(), shell);
  for (rt::Behaviour* found : std::initializer_list<rt::Behaviour*>{
           third->btnTopLeft.get(), third->btnTopRight.get(), third->btnBottomLeft.get(), third->btnBottomRight.get(),
           third->btn_factory.get(), third->btn_mapOwned.get(), third->btnCheck.get()})
    EXPECT_TRUE(found) << "every control of the third sheet is found";
  shell->Hide();
  EXPECT_FALSE(shell->gameObject()->activeSelf());
  shell->Show();
  EXPECT_TRUE(shell->gameObject()->activeSelf());
  sheet->Hide();
  EXPECT_FALSE(sheet->gameObject()->activeSelf());
  sheet->Show();
  rt::PointerEventData e;
  const rt::Vector3 start = shell->transform()->position();
  e.position = {start.x - 20, start.y + 5};
  shell->OnBeginDrag(e);
  e.position = {start.x + 80, start.y + 45};
  shell->OnDrag(e);
  EXPECT_NEAR(shell->transform()->position().x, start.x + 100, 1e-3);
  EXPECT_NEAR(shell->transform()->position().y, start.y + 40, 1e-3);
  const rt::Vector3 s2 = sheet->transform()->position();
  e.position = {s2.x, s2.y};
  sheet->OnBeginDrag(e);
  e.position = {s2.x - 10, s2.y - 10};
  sheet->OnDrag(e);
  EXPECT_NEAR(sheet->transform()->position().x, s2.x - 10, 1e-3);
}

}  // namespace
