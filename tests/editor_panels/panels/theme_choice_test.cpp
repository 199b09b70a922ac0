// The theme choice: stepping through the themes (wrapping both ways), pictures shown only for
// themes that have one, the shipped scene preselecting a theme and opening the editor with the
// chosen one; the static weapon lists by theme.
#include <gmock/gmock.h>

#include "editor/core/map_editor_config.h"
#include "editor_panels/panels/config_panel_up_sort.h"
#include "editor_panels/panels/ui_select_theme.h"
#include "foundation/config/config_tables.h"
#include "runtime/render/sprite.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"
#include "tests/editor/core/editor_scene_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using ::testing::ElementsAre;

// Exercises a theme-selection panel either built bare by a helper or loaded with its shipped
// scene. Each step moves the panel's index, and the tests check that the index, the theme stored
// in MapEditorConfig and, where it matters, the displayed texture agree. That stored theme is
// static state outside the panel, which is how the choice outlives the selection scene. The
// closing test needs no scene and checks the static weapon lists directly.
class ThemeChoiceTest : public editortest::EditorSceneTest {
 protected:
  // A bare panel with its picture.
  UISelectTheme* Panel(std::vector<int32_t> themes) {
    rt::GameObject* go = rt::GameObject::Create("UISelectTheme");
    auto* panel = go->AddComponent<UISelectTheme>();
    panel->ShowImage = rt::GameObject::Create("ShowImage", go->transform())->AddComponent<rt::Image>();
    // No frame runs in this helper, so callers get the panel with its picture and list set before
    // any frame they step themselves.
    panel->theme = std::move(themes);
    return panel;
  }
  static rt::Texture2D* Shown(UISelectTheme* p) {
    rt::Sprite* s = p->ShowImage->sprite();
    return s ? s->texture() : nullptr;
  }
};

TEST_F(ThemeChoiceTest, StepsWrapBothWaysAndChooseTheTheme) {
  UISelectTheme* panel = Panel({2, 5, 9});
  EXPECT_EQ(MapEditorConfig::CurrentSelectTheme, 1) << "theme 1 at creation";
  struct Case {
    int step;
    int index;
    int32_t theme;
  } steps[] = {{-1, 2, 9}, {1, 0, 2}, {2, 2, 9}, {-3, 2, 9}, {3, 2, 9}, {4, 0, 2}, {0, 0, 2}, {-2, 1, 5}};
  // The index carries over between cases, so their order matters. From index 2, a step of 4 gives
  // 6, which wraps to 0; a step of -3 is a full turn and stays at 2.
  for (const Case& c : steps) {
    SCOPED_TRACE(c.step);
    panel->ChangeSelectTheme(c.step);
    EXPECT_EQ(panel->currentIndex, c.index);
    EXPECT_EQ(MapEditorConfig::CurrentSelectTheme, c.theme);
    EXPECT_EQ(UISelectTheme::CurrentSelectedTheme(), c.theme);
  }
}

TEST_F(ThemeChoiceTest, AThemeWithoutAPictureIsChosenAndTheOldPictureStays) {
  UISelectTheme* panel = Panel({4, 3, 5});
  // A step of 0 keeps the index but still applies its theme, which loads the first picture.
  panel->ChangeSelectTheme(0);
  rt::Texture2D* four = Shown(panel);
  ASSERT_TRUE(four);
  // The whole picture, pivot at its centre.
  EXPECT_FLOAT_EQ(panel->ShowImage->sprite()->pivot().x, four->width() / 2.f);
  EXPECT_FLOAT_EQ(panel->ShowImage->sprite()->pivot().y, four->height() / 2.f);
  // Capturing starts after the first picture has loaded, so the single expected error can only
  // come from the steps below.
  testsupport::LogCapture logs;
  panel->ChangeSelectTheme(1);
  EXPECT_EQ(MapEditorConfig::CurrentSelectTheme, 3);
  EXPECT_EQ(Shown(panel), four);
  EXPECT_THAT(logs.Errors(), ElementsAre("fail to load sprite, function is ChangeSelectTheme "));
  panel->ChangeSelectTheme(1);
  EXPECT_EQ(MapEditorConfig::CurrentSelectTheme, 5);
  EXPECT_NE(Shown(panel), four);
}

TEST_F(ThemeChoiceTest, AnEmptyThemeListLogsTwiceAndKeepsThemeOne) {
  ConfigLoader::ins()->GetConfig<ConfigMapEditorThemeRoot>()->themes_ids = {};
  testsupport::LogCapture logs;
  UISelectTheme* panel = Panel({});
  Frames(1);
  EXPECT_EQ(panel->themeAyyayLength, 0);
  EXPECT_EQ(MapEditorConfig::CurrentSelectTheme, 1);
  EXPECT_EQ(logs.Count(rt::LogType::Error, "theme.Length is zero"), 2);
  // A button without a panel does nothing.
  rt::Object::DestroyImmediate(panel->gameObject());
  auto* button = rt::GameObject::Create("b")->AddComponent<UIChangeThemeIndex>();
  button->changeValue = 1;
  button->OnClick();
  EXPECT_EQ(MapEditorConfig::CurrentSelectTheme, 1);
}

TEST_F(ThemeChoiceTest, TheShippedSceneStepsByItsButtonsAndOpensTheEditorWithTheTheme) {
  SceneMgr::LoadLevel("MapEditorSelectTheme");
  Frames(2);
  UISelectTheme* panel = UISelectTheme::ins();
  ASSERT_TRUE(panel);
  EXPECT_THAT(panel->theme, ElementsAre(1, 4, 5));
  EXPECT_EQ(MapEditorConfig::CurrentSelectTheme, panel->theme[size_t(panel->currentIndex)]) << "preselected";
  auto click = [&](const char* path) {
    rt::Transform* t = panel->transform()->Find(path);
    // A failed assertion here leaves only the lambda; the test itself carries on.
    ASSERT_TRUE(t) << path;
    t->gameObject()->GetComponent<rt::Button>()->onClick().Invoke();
  };
  const int before = panel->currentIndex;
  click("btnNext");
  EXPECT_EQ(panel->currentIndex, (before + 1) % 3);
  click("btnPrev");
  click("btnPrev");
  // One step forward and two back is -1, the same as +2 modulo 3: from 0 the index goes 1, 0, 2.
  EXPECT_EQ(panel->currentIndex, (before + 2) % 3);
  // Saved before the start button, because the panel is gone once the editor scene is active.
  const int32_t chosen = MapEditorConfig::CurrentSelectTheme;
  click("btnStart");
  Frames(2);
  EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), "MapEditor");
  EXPECT_FALSE(UISelectTheme::ins()) << "cleared with its scene";
  EXPECT_EQ(MapEditorConfig::CurrentSelectTheme, chosen) << "the editor reads the choice";
}

TEST(ConfigPanelUpSortTest, WeaponListsByThemeNumber) {
  const std::vector<int32_t> ids = {0, 1, 2, 3, 4, 5, 6, 7, 10, 12, 14, 15, 16, 19, 22, 24, 26, 32, 38, 41};
  for (int32_t theme : {1, 3, 8}) {
    ASSERT_TRUE(ConfigPanelUpSort::GetWeapons(theme)) << theme;
    EXPECT_EQ(*ConfigPanelUpSort::GetWeapons(theme), ids);
  }
  for (int32_t theme : {0, 2, 4, 5, 9, -1}) EXPECT_EQ(ConfigPanelUpSort::GetWeapons(theme), nullptr) << theme;
  // Compares pointers, so the default call must return the very list of theme 1, not an equal
  // copy.
  EXPECT_EQ(ConfigPanelUpSort::GetWeapons(), ConfigPanelUpSort::GetWeapons(1));
  EXPECT_THAT(ConfigPanelUpSort::theme, ElementsAre(1, 3, 8));
}

}  // namespace
