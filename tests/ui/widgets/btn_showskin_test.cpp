// The showcase buttons: each click shows the next template's model in place of the last, on the
// showcase layer, coloured with its own colour; one form hides the model's line renderers.
#include <gmock/gmock.h>

#include "characters/combat/player_info.h"
#include "runtime/physics/collider.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/log_capture.h"
#include "ui/widgets/btn_showskin.h"

namespace uitest {
namespace {

class ShowcaseButtonTest : public enginetest::EngineTest {
 protected:
  // An inactive template named `name` with a collider part, its info record and line renderers.
  rt::GameObject* Template(const char* name) {
    auto* t = rt::GameObject::Create(name);
    t->SetActive(false);
    t->AddComponent<PlayerInfo>();
    rt::GameObject::Create("Hip", t->transform())->AddComponent<rt::BoxCollider>();
    rt::GameObject::Create("LineRenderers", t->transform());
    return t;
  }
};

TEST_F(ShowcaseButtonTest, ClicksCycleTheTemplatesAndKeepOnlyTheLastModel) {
  testsupport::LogCapture logs;
  struct Case {
    bool hidesLines;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hidesLines);
    auto* go = rt::GameObject::Create("btn");
    btn_showskin* btn = c.hidesLines ? go->AddComponent<btn_showskin>() : go->AddComponent<btn_showSkin2>();
    btn->PerfabToLoad = {Template("Boy"), Template("Girl")};
    btn->pos = {0, 2, 5};
    std::vector<std::string> shown;
    std::vector<rt::Ref<rt::GameObject>> models;
    for (int k = 0; k < 3; ++k) {
      btn->OnClick();
      rt::GameObject* model = btn->obj.get();
      ASSERT_NE(model, nullptr);
      models.emplace_back(model);
      shown.push_back(model->name());
      EXPECT_TRUE(model->activeSelf());
      EXPECT_EQ(model->layer(), 20);
      EXPECT_EQ(model->transform()->Find("Hip")->gameObject()->layer(), 20);
      EXPECT_EQ(model->GetComponent<PlayerInfo>()->layer, 20);
      EXPECT_EQ(model->transform()->position(), rt::Vector3(0, 2, 5));
      EXPECT_EQ(model->transform()->Find("LineRenderers")->gameObject()->activeSelf(), !c.hidesLines);
    }
    EXPECT_THAT(shown, ::testing::ElementsAre(::testing::StartsWith("Boy"), ::testing::StartsWith("Girl"),
                                              ::testing::StartsWith("Boy")));
    EXPECT_EQ(btn->i, 3);
    EXPECT_FALSE(models[0]) << "only the last model remains";
    EXPECT_FALSE(models[1]);
    EXPECT_TRUE(models[2]);
    rt::Object::DestroyImmediate(btn->obj.get());
    rt::Object::DestroyImmediate(go);
  }
  EXPECT_THAT(logs.Texts(rt::LogType::Error), ::testing::Each("PerfabToLoad.Length is2"));
  // Without templates nothing is shown.
  auto* empty = rt::GameObject::Create("btn")->AddComponent<btn_showskin>();
  empty->OnClick();
  EXPECT_FALSE(empty->obj);
}

}  // namespace
}  // namespace uitest
