// The run button's checks and question, the test play's kept map and the way back, the save
// button's request to the scripts, and the small panels: tips, guide texts, side panels.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/resources/misc_loader.h"
#include "app/scene/scene_mgr.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "foundation/config/const.h"
#include "runtime/engine/template.h"
#include "runtime/physics/collider.h"
#include "editor/core/map_editor_runner.h"
#include "editor/core/map_editor_utils.h"
#include "editor/core/map_object_base.h"
#include "editor_panels/panels/ui_editor_previrew_root.h"
#include "editor_panels/panels/ui_panel_common_overlay.h"
#include "maps/level/terrain_merge_mgr.h"
#include "runtime/engine/scene.h"
#include "runtime/ui/canvas.h"
#include "tests/editor_panels/panels/editor_panels_fixture.h"
#include "ui/widgets/ui_common_dialog.h"

namespace {

using paneltest::EditorPanelsTest;
// Runs the editor from its buttons through test play, return, save and the start tap, checking
// what reaches the scripts, which scene is active and which map data is kept. Dialog and settings
// requests are recorded as strings in a script table, and dialog button callbacks are kept in a
// second one, so tests can read a question and answer it. A test play keeps the map in static
// fields of MapObjectRoot, from which the editor rebuilds it on return. Scene changes need frames
// to take effect, while the kept data is there as soon as the play is accepted.
const char* kQuestion = "您的武器出生点未配置任何枪支掉落，确定本地图为肉搏战？";

class TestPlayAndSaveTest : public EditorPanelsTest {
 protected:
  void SetUp() override {
    EditorPanelsTest::SetUp();
    // The dialog object is kept across scenes because these tests move between the editor and the
    // preview, and a scene change would otherwise destroy it.
    rt::GameObject* dialogs = rt::GameObject::Create("Dialogs");
    dialogs->AddComponent<UICommonDialog>();
    rt::Object::KeepAcrossScenes(dialogs);
  }
  std::vector<std::string> Dialogs() {
    std::vector<std::string> out;
    // rfind with position 0 can only match at the start, so this is a prefix test that keeps
    // dialog calls and skips other events.
    for (const std::string& f : scripttest::Fired(lua))
      if (f.rfind("UI|", 0) == 0) out.push_back(f);
    return out;
  }
  // Empties the recorded events and the button callbacks together, so Press() only works for a
  // dialog opened after the last Clear().
  void Clear() { ASSERT_TRUE(lua->state()->DoString("fired = {} buttons = {}")); }
  void Press(int button) { ASSERT_TRUE(lua->state()->DoString("buttons[" + std::to_string(button) + "]()")); }
  std::string Scene() { return rt::SceneManager::GetActiveScene().name(); }
  // Picks the platform type, then cell 14001, then strokes upward through three points. The panels
  // must be open, and no guide text may be up to take the taps. The result is three pieces.
  void PaintRow() {
    Tap("Panel_Bottom/Panel_bottom_types/btn_platform");
    TapCell(14001);
    StrokeWorld({{0.5f, -3.5f}, {0.5f, -2.4f}, {0.5f, -1.4f}});
  }
};

TEST_F(TestPlayAndSaveTest, AnEmptyMapShowsWhyAndIsNotTestPlayed) {
  ASSERT_TRUE(OpenPanels());
  Clear();
  Tap("Panel_Top/btn_run");
  EXPECT_EQ(Dialogs(), std::vector<std::string>{"UI|ShowDialogOKDefaultSort|提示|场景物件不能为空|nil"});
  // Frames run before the scene check so that a wrongly started scene change would have time to
  // show.
  Frames(2);
  EXPECT_EQ(Scene(), "MapEditor");
  EXPECT_FALSE(MapObjectRoot::data);
  EXPECT_FALSE(MapEditorMgr::ins()->HasPreview);
}

TEST_F(TestPlayAndSaveTest, TheWeaponQuestionComesOnlyWithoutAnyWeapon) {
  ASSERT_TRUE(OpenPanels());
  PaintRow();
  ASSERT_EQ(Pieces().size(), 3u);
  // Every point empty: the question; "取消" leaves the editor as it was.
  Clear();
  Tap("Panel_Top/btn_run");
  // The question passes one function after its two labels and nil for the slots behind it. Nothing
  // is pressed in this test, so the editor must stay as it was while the dialog waits.
  const std::vector<std::string> asked = {"UI|ShowDialogYesNoDefaultSort|提示|" + std::string(kQuestion) +
                                          "|确定|取消|function|nil|nil"};
  EXPECT_EQ(Dialogs(), asked);
  Frames(2);
  EXPECT_EQ(Scene(), "MapEditor");
  EXPECT_FALSE(MapObjectRoot::data);
  // One weapon in one point: no question, the test play starts.
  MapObjectRoot::ins()->_list_weapon_spawn_points[2]->_weapon_ids = {-1, -1, -1, 4, -1};
  Clear();
  // Taken before the run button is tapped, as the text of the unmerged map to compare with what
  // the test play keeps.
  const std::string first = MapObjectRoot::ins()->SerializeToJson();
  Tap("Panel_Top/btn_run");
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_TRUE(MapEditorMgr::ins()->HasPreview);
  ASSERT_TRUE(MapObjectRoot::data) << "the document waits for the return";
  EXPECT_NE(MapObjectRoot::record_json, first) << "the kept text is the merged one";
  // Copied now because the static text is to be compared with the map rebuilt after the return.
  const std::string kept = MapObjectRoot::record_json;
  Frames(1);
  EXPECT_EQ(Scene(), "MapEditorPreview");

  // Edit again: the editor rebuilds the kept map, and no guide text comes back.
  UIEditorPrevirewRoot root;
  root.OnClickEditAgain();
  Frames(3);
  ASSERT_EQ(Scene(), "MapEditor");
  ASSERT_TRUE(MapObjectRoot::ins());
  // Asks for merging before serializing, since the kept text is the merged form and the two could
  // not be equal otherwise.
  TerrainMergeMgr::ins()->needMerge = true;
  EXPECT_EQ(MapObjectRoot::ins()->SerializeToJson(), kept);
  UIEditorGuide* guide = UIEditorGuide::ins();
  ASSERT_TRUE(guide);
  EXPECT_FALSE(guide->hide->activeSelf());
  // Calls the three steps through member pointers. None of them may bring a text up again, even
  // when asked directly.
  for (auto show : {&UIEditorGuide::ShowGuideStep1, &UIEditorGuide::ShowGuideStep2, &UIEditorGuide::ShowGuideStep3})
    (guide->*show)();
  EXPECT_FALSE(guide->hide->activeSelf()) << "none of the three texts after a test play";
}

TEST_F(TestPlayAndSaveTest, YesToTheQuestionTestPlays) {
  ASSERT_TRUE(OpenPanels());
  PaintRow();
  Clear();
  Tap("Panel_Top/btn_run");
  ASSERT_EQ(Dialogs().size(), 1u);
  // Button 1 is the yes callback. It stores the document at once, before any frame runs; the scene
  // follows within the next frames.
  Press(1);
  EXPECT_TRUE(MapObjectRoot::data);
  Frames(3);
  EXPECT_EQ(Scene(), "MapEditorPreview");
}

TEST_F(TestPlayAndSaveTest, TheSaveButtonAsksTheScriptsAndTheirSaveWritesTheLocalMap) {
  MapEditorUtils::GoMapEditor(1, 0);
  Frames(2);
  ASSERT_TRUE(MapObjectRoot::ins());
  // An open guide text would take the first tap, so it is closed before painting starts.
  if (UIEditorGuide::ins()->hide->activeSelf()) TapAt({568, 320});
  PaintRow();
  Clear();
  // The button itself saves nothing: it only fires the event that asks the scripts to open their
  // settings. Writing happens when the scripts call back.
  Tap("Panel_Top/btn_save_out");
  EXPECT_EQ(scripttest::FiredStarting(lua, "map_editor|"), std::vector<std::string>{"map_editor|open_settings"});
  // The scripts' settings answer with the save-and-quit entry.
  const std::string id = std::to_string(MapEditorRunner::auto_id);
  MapEditorUtils::SettingQuitAndSave(false);
  Frames(3);
  const auto text = MapEditorUtils::ReadLocalMapFile(MapEditorUtils::LocalMapFile(id));
  ASSERT_TRUE(text);
  // Finding the painted cell's id in the file shows that the stroke was saved, not just an empty
  // map.
  EXPECT_NE(text->find("14001"), std::string::npos);
  EXPECT_EQ(Scene(), "GameLogin");
}

TEST_F(TestPlayAndSaveTest, OverlayTipsLastASecondAndTheReturnAsksForTheSettings) {
  ASSERT_TRUE(OpenPanels());
  UIPanelCommonOverlay* overlay = UIPanelCommonOverlay::ins();
  ASSERT_TRUE(overlay);
  rt::GameObject* box = overlay->tips.get();
  // The argument true includes inactive children, so the text can still be read once the box has
  // closed.
  auto text = [&] { return box->GetComponentInChildren<rt::Text>(true)->text(); };
  UIPanelCommonOverlay::ShowTip("one");
  EXPECT_TRUE(box->activeSelf());
  EXPECT_EQ(text(), "one");
  Frames(30);
  // The second tip replaces the text but does not restart the time. After 30 + 29 = 59 frames the
  // box is still up, and after 61 it is closed, though the second tip is then only 31 frames old.
  UIPanelCommonOverlay::ShowTip("two");
  EXPECT_EQ(text(), "two");
  Frames(29);
  EXPECT_TRUE(box->activeSelf());
  Frames(2);
  EXPECT_FALSE(box->activeSelf()) << "the box closes a second after the first tip";
  // Hidden overlay: the tip is dropped.
  overlay->SetVisible(false);
  UIPanelCommonOverlay::ShowTip("three");
  EXPECT_EQ(text(), "two");
  overlay->SetVisible(true);
  Clear();
  overlay->OnClickReturn();
  EXPECT_EQ(scripttest::FiredStarting(lua, "map_editor|"), std::vector<std::string>{"map_editor|open_settings"});
}

TEST_F(TestPlayAndSaveTest, GuideTextsShowOncePerGuide) {
  ASSERT_TRUE(OpenPanels());
  UIEditorGuide* guide = UIEditorGuide::ins();
  EXPECT_TRUE(guide->s1) << "step 1 came up when the guide started";
  EXPECT_EQ(guide->txt_tip->text(), "点击屏幕开始关卡设计");
  // Choosing the spawn type replaces the first text while it is still showing, with no tap needed
  // in between.
  Tap("Panel_Bottom/Panel_bottom_types/btn_player_point");
  EXPECT_TRUE(guide->hide->activeSelf());
  EXPECT_EQ(guide->txt_tip->text(), "点击屏幕开始设置出生点");
  TapAt({568, 320});
  EXPECT_FALSE(guide->hide->activeSelf()) << "a tap closes it";
  Tap("Panel_Bottom/Panel_bottom_types/btn_player_point");
  Tap("Panel_Bottom/Panel_bottom_types/btn_player_point");
  EXPECT_FALSE(guide->hide->activeSelf()) << "the spawn step's text once";
}

}  // namespace

namespace {

// The start tap of a play scene: the lists shown and hidden, the control gone, the character made
// where its template or `pos` puts it, on layer 20 and in control.
TEST_F(TestPlayAndSaveTest, TheStartTapMakesTheControlledCharacter) {
  rt::Prefab* character = MiscLoader::ins()->Load<rt::Prefab>("Game/Character", ConstData::CHARACTER_PATH());
  ASSERT_TRUE(character);
  // A throwaway copy tells where the template places the character. It is destroyed at once so
  // that it is not counted among the characters below.
  rt::GameObject* probe = rt::Object::Instantiate(character);
  const rt::Vector3 templatePos = probe->transform()->position();
  rt::Object::DestroyImmediate(probe);
  struct Case {
    rt::Vector3 pos;
    bool templatePlace;
  };
  // A zero `pos` stands for "use the template's own place", so the first case expects templatePos.
  // The second expects exactly (0, 4, -3).
  for (const Case& c : {Case{rt::Vector3::zero, true}, Case{{0, 4, -3}, false}}) {
    SCOPED_TRACE(c.templatePlace);
    rt::GameObject* shown = rt::GameObject::Create("shown");
    rt::GameObject* hidden = rt::GameObject::Create("hidden");
    // Held through a Ref so that the check after the tap can see the control destroyed instead of
    // reading a dangling pointer.
    rt::Ref<UIClickToStart> start = rt::GameObject::Create("start")->AddComponent<UIClickToStart>();
    start->clickToShow = {shown};
    start->clickToHide = {hidden};
    start->player = character;
    start->pos = c.pos;
    Frames(1);
    EXPECT_FALSE(shown->activeSelf()) << "hidden until the tap";
    // The character from the first case is still in the scene during the second, so the test
    // expects one more than before, not exactly one.
    const size_t before = rt::FindObjectsOfType<PlayerRootScript>().size();
    start->OnClickStart();
    Frames(1);
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_FALSE(start) << "the control is gone";
    auto roots = rt::FindObjectsOfType<PlayerRootScript>();
    ASSERT_EQ(roots.size(), before + 1);
    PlayerRootScript* made = roots.back();
    EXPECT_EQ(made->gameObject()->layer(), 20);
    // The layer is stored twice, on the game objects and in PlayerInfo's own field, and both must
    // be 20. The colliders are checked one by one, inactive ones included, because a child's layer
    // is separate from its parent's.
    EXPECT_EQ(made->GetComponentInChildren<PlayerInfo>(true)->layer, 20);
    for (rt::Collider* col : made->GetComponentsInChildren<rt::Collider>(true)) EXPECT_EQ(col->gameObject()->layer(), 20);
    EXPECT_EQ(PlayerRootScript::self(), made) << "the locally controlled character";
    EXPECT_EQ(made->transform()->position(), c.templatePlace ? templatePos : c.pos);
  }
}

}  // namespace
