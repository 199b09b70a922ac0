// The control layout editor and the battle controls placed from its saved text: the stored form,
// save and reload, the top boundary, reset, the hidden cancel-button icon and the battle scale.
#include <gtest/gtest.h>

#include <filesystem>

#include "characters/controls/movement_ui.h"
#include "foundation/storage/local_cache_mgr.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "tests/support/temp_dir.h"

namespace {

// Each test gets a freshly reset engine and its own temporary directory for the saved layout and
// the preferences, so a layout saved by one test cannot show up in another.
class MovementUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: old statics go before the engine starts, and the data path is set before
    // LocalCacheMgr wakes, so the cache works in the temporary directory.
    rt::Statics::ResetAll();
    rt::Engine::Init();
    rt::Application::SetPersistentDataPath(dir.string());
    rt::PlayerPrefs::SetFilePath((dir / "prefs.dat").string());
    LocalCacheMgr::Awake();
    canvas = rt::GameObject::Create("Screen");
    canvas->AddComponent<rt::RectTransform>();
  }
  void TearDown() override {
    rt::Statics::ResetAll();
    rt::PlayerPrefs::SetFilePath("");
  }

  // An editor screen of six icons at (10 i, -50), half height 40; inactive until `Open`.
  MovementUIMgr* Editor() {
    rt::GameObject* screen = rt::GameObject::Create("Editor", canvas->transform());
    // Components added to an inactive object do not wake yet. That leaves time to fill Icons,
    // SelectIndex and yrange, which the manager needs when it starts.
    screen->SetActive(false);
    screen->AddComponent<rt::RectTransform>();
    auto* mgr = screen->AddComponent<MovementUIMgr>();
    for (int i = 0; i < 6; ++i) {
      rt::GameObject* icon = rt::GameObject::Create("Icon" + std::to_string(i), screen->transform());
      icon->AddComponent<rt::RectTransform>()->SetAnchoredPosition({10.0f * float(i), -50});
      icon->AddComponent<rt::Image>();
      auto* adj = icon->AddComponent<MovementUIAdjustment>();
      adj->SelectIndex = i;
      adj->yrange = 40;
      mgr->Icons.emplace_back(icon);
    }
    // Activation starts the manager, which fills rectTransforms and movementUiAdjustments and
    // applies any stored layout; text to be loaded must be stored before Editor is called.
    screen->SetActive(true);
    return mgr;
  }
  static rt::Transform* Icon(MovementUIMgr* m, int i) { return m->Icons[size_t(i)]->transform(); }
  static rt::Vector2 Anchored(MovementUIMgr* m, int i) { return m->rectTransforms[size_t(i)]->anchoredPosition(); }

  // As a member, the directory outlives TearDown, so the reset there still finds its files.
  testsupport::TempDir dir{"movement_ui"};
  rt::GameObject* canvas = nullptr;
};

// Positions are stored with one decimal, so 12.34 becomes 12.3 and -56.78 becomes -56.8. Alpha and
// size keep their float value: 0.8f prints as 0.800000011920929 because it is not exact in binary,
// while 1.25 is.
TEST_F(MovementUITest, SaveAndReloadRoundsPositionsAndKeepsAlphaAndSize) {
  MovementUIMgr* m = Editor();
  m->rectTransforms[1]->SetAnchoredPosition({12.34f, -56.78f});
  // ChangeAlpha and ChangeScale act on the selected icon, so the selection comes first.
  m->SetSelectUI(1);
  m->ChangeAlpha(0.8f);
  m->ChangeScale(1.25f);
  m->SaveLayout();
  const std::string text = LocalCacheMgr::GetString("CacheMovementUI", "Pos");
  EXPECT_NE(text.find("{\"pos\": \"(12.3, -56.8)\", \"alpha\": 0.800000011920929, \"size\": 1.25}"), std::string::npos)
      << text;
  // rfind with start 0 can match only at the beginning, which makes this a prefix check: the
  // unedited icon 0 leads the array with its template values.
  EXPECT_EQ(text.rfind("[{\"pos\": \"(0.0, -50.0)\", \"alpha\": 1, \"size\": 1}, ", 0), 0u) << text;

  // The first editor is destroyed so that the values checked next can come only from the stored
  // text.
  rt::Object::DestroyImmediate(m->gameObject());
  MovementUIMgr* again = Editor();
  EXPECT_FLOAT_EQ(Anchored(again, 1).x, 12.3f);
  EXPECT_FLOAT_EQ(Anchored(again, 1).y, -56.8f);
  EXPECT_FLOAT_EQ(again->uiAlpha[1], 0.8f);
  EXPECT_FLOAT_EQ(again->uiSize[1], 1.25f);
  EXPECT_FLOAT_EQ(Icon(again, 1)->localScale().x, 1.25f);
  // The second argument picks the value, with 2 meaning alpha. An index of -1 or an unknown
  // selector such as 3 gives the neutral 1.
  EXPECT_FLOAT_EQ(again->GetScaleOrAlpha(1, 2), 0.8f);
  EXPECT_EQ(again->GetScaleOrAlpha(-1, 2), 1);
  EXPECT_EQ(again->GetScaleOrAlpha(1, 3), 1);
  EXPECT_FLOAT_EQ(again->Icons[1]->GetComponent<rt::Image>()->color().a, 0.8f);
}

TEST_F(MovementUITest, BrokenOrPartialTextsFallBackToTheTemplate) {
  for (const char* text : {"", "not json", "{\"pos\": \"(1, 2)\"}", "[null, 3, {\"size\": \"x\"}]"}) {
    SCOPED_TRACE(text);
    LocalCacheMgr::SetString("CacheMovementUI", "Pos", text);
    MovementUIMgr* m = Editor();
    for (int i = 0; i < 6; ++i) {
      // The last text is a valid array whose entry 2 is an object without a position, so that icon
      // lands at x 0 instead of its template 20, while its unreadable size falls back to 1. The
      // null, the number and the icons past the end keep the template, for example 30 for icon 3.
      EXPECT_FLOAT_EQ(Anchored(m, i).x,
                      i == 2 && std::string(text).find("size") != std::string::npos ? 0 : 10.0f * float(i));
      EXPECT_FLOAT_EQ(m->uiSize[size_t(i)], 1);
    }
    rt::Object::DestroyImmediate(m->gameObject());
  }
  // A component that cannot be parsed becomes 0 without spoiling the others.
  EXPECT_EQ(MovementUIMgr::StringToVector3("(1.5, -2, x)"), rt::Vector3(1.5f, -2, 0));
  EXPECT_EQ(MovementUIMgr::StringToVector3(""), rt::Vector3::zero);
}

TEST_F(MovementUITest, TheTopEdgeStopsAtBoundaryY) {
  MovementUIMgr* m = Editor();
  auto* adj = m->movementUiAdjustments[2].get();
  rt::Transform* t = Icon(m, 2);
  // At y 90 the top edge would be 90 + 40 = 130, above the boundary of 100, so the icon is pushed
  // down to 100 - 40 = 60.
  t->SetLocalPosition({300, 90, 0});
  adj->CheckBoundary();
  EXPECT_FLOAT_EQ(t->localPosition().y, 60) << "top edge 100 at half height 40";
  EXPECT_FLOAT_EQ(t->localPosition().x, 300) << "sideways is not limited";
  t->SetLocalPosition({-300, -500, 0});
  adj->CheckBoundary();
  EXPECT_FLOAT_EQ(t->localPosition().y, -500) << "downward is not limited";
  // Growing near the top moves the icon down.
  t->SetLocalPosition({0, 60, 0});
  m->SetSelectUI(2);
  // Scale 2 doubles the half height to 80, and ChangeScale applies the boundary again: 100 - 80 =
  // 20.
  m->ChangeScale(2);
  EXPECT_FLOAT_EQ(t->localPosition().y, 20);
}

TEST_F(MovementUITest, ResetShowsTheTemplateWithoutWriting) {
  MovementUIMgr* m = Editor();
  m->SaveLayout();
  const std::string saved = LocalCacheMgr::GetString("CacheMovementUI", "Pos");
  // The icon is moved and shrunk after the save, so the reset has something to undo: x returns
  // from 99 to the template's 10 * 3 = 30 and the size from 0.5 to 1.
  m->rectTransforms[3]->SetAnchoredPosition({99, 99});
  m->SetSelectUI(3);
  m->ChangeScale(0.5f);
  m->ResetLayout();
  EXPECT_FLOAT_EQ(Anchored(m, 3).x, 30);
  EXPECT_FLOAT_EQ(m->uiSize[3], 1);
  EXPECT_EQ(LocalCacheMgr::GetString("CacheMovementUI", "Pos"), saved);
}

TEST_F(MovementUITest, TheCancelIconHidesButStaysInTheSavedArray) {
  // The preference is written before the editor exists because the icon's visibility is settled
  // when the editor starts.
  rt::PlayerPrefs::SetInt("OperationCancelFire", 0);
  MovementUIMgr* m = Editor();
  EXPECT_FALSE(m->Icons[4]->activeSelf());
  m->SaveLayout();
  std::vector<bool> present;
  // Entries are matched to icons by position alone. Leaving out hidden icon 4 would move icon 5
  // into its place, so all six must be written.
  EXPECT_EQ(MovementUIMgr::ReadLayout(present).size(), 6u);
}

TEST_F(MovementUITest, BattleControlsTakeTheStoredSizeTimesTheirOwnScale) {
  LocalCacheMgr::SetString("CacheMovementUI", "Pos",
                           "[{\"pos\": \"(1.0, 2.0)\", \"alpha\": 1, \"size\": 1}, "
                           "{\"pos\": \"(-30.5, 40.0)\", \"alpha\": 0.5, \"size\": 2}]");
  rt::GameObject* root = rt::GameObject::Create("Layout", canvas->transform());
  // The root stays inactive until each MyIndex and the control's own scale are set, since
  // activation is what applies the layout.
  root->SetActive(false);
  root->AddComponent<rt::RectTransform>();
  auto* mgr = root->AddComponent<SetMovementUIMgr>();
  rt::GameObject* control = rt::GameObject::Create("Fire", root->transform());
  control->AddComponent<rt::RectTransform>();
  auto* group = control->AddComponent<rt::CanvasGroup>();
  control->transform()->SetLocalScale({1.5f, 1.5f, 1});
  control->AddComponent<SetMovementUIPos>()->MyIndex = 1;
  rt::GameObject* untouched = rt::GameObject::Create("Extra", root->transform());
  untouched->AddComponent<rt::RectTransform>()->SetAnchoredPosition({7, 7});
  untouched->AddComponent<SetMovementUIPos>()->MyIndex = 5;
  root->SetActive(true);

  // Both controls are collected, including the one without a stored entry.
  EXPECT_EQ(mgr->setPoss.size(), 2u);
  EXPECT_FLOAT_EQ(control->GetComponent<rt::RectTransform>()->anchoredPosition().x, -30.5f);
  EXPECT_FLOAT_EQ(control->transform()->localScale().x, 3);
  EXPECT_FLOAT_EQ(group->alpha(), 0.5f);
  EXPECT_FLOAT_EQ(untouched->GetComponent<rt::RectTransform>()->anchoredPosition().x, 7);
  EXPECT_EQ(root->GetComponent<rt::RectTransform>()->sizeDelta(), rt::Vector2(1136, 0));
  SetMovementUIMgr::TrySetActive(false);
  EXPECT_FALSE(root->activeSelf());
}

}  // namespace
