// Dialog and pop-up requests as script events (names and parameter orders), the lobby's leave
// confirmation and its back button.
#include <gmock/gmock.h>

#include "game/core/game_mgr.h"
#include "runtime/engine/scene.h"
#include "runtime/ui/widgets.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/core/confirm_quit_lobby.h"
#include "ui/core/ui_pop_msg.h"
#include "ui/widgets/ui_common_dialog.h"

namespace uitest {
namespace {

// Each event as "group|name|count|values...", callbacks as "fn" (kept in `cbs` by position).
constexpr const char* kScripts = R"(
  TBX = { component_config = {}, OldComponentIndex_config = {}, MapTheme_config = {} }
  fired = {}
  cbs = {}
  Events = { fire = function(group, name, ...)
    local n = select('#', ...)
    local parts = { group, name, tostring(n) }
    cbs = {}
    for i = 1, n do
      local v = select(i, ...)
      if type(v) == 'function' then parts[#parts + 1] = 'fn'; cbs[i] = v
      else parts[#parts + 1] = tostring(v) end
    end
    fired[#fired + 1] = table.concat(parts, '|')
  end }
)";

class DialogTest : public LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    // The script must be added and packed before the host starts, because the host loads it from
    // the pack.
    Chunk("Main.lua", kScripts);
    Pack();
    StartHost();
    dialog = rt::GameObject::Create("Dialogs")->AddComponent<UICommonDialog>();
    rt::SceneManager::RegisterScene("GameLogin", [](rt::Scene) { rt::GameObject::Create("Login"); });
  }
  std::string Fired() {
    // Joins the events since the last call with semicolons and then empties the list, so a test
    // sees only what is new; no event gives an empty string.
    std::string out = Text("table.concat(fired, ';')");
    EXPECT_TRUE(host->state()->DoString("fired = {}"));
    return out;
  }
  // Positions count the event's values from 1, after group and name. Each event replaces the
  // callbacks of the one before, so only the latest can be pressed.
  void Press(int position) { ASSERT_TRUE(host->state()->DoString("cbs[" + std::to_string(position) + "]()")); }
  std::string Scene() { return rt::SceneManager::GetActiveScene().name(); }

  UICommonDialog* dialog = nullptr;
  std::vector<std::string> pressed;
  // The text is captured by value, so the callback stays usable after Note returns; it also refers
  // to the fixture through this.
  VoidFuncVoid Note(std::string what) {
    return [this, what] { pressed.push_back(what); };
  }
};

TEST_F(DialogTest, EveryRequestIsOneEventWithTheTitleFirst) {
  struct Case {
    std::function<void()> ask;
    std::string event;
  };
  // The number is the count of values passed, including nil: a missing callback still takes its
  // place, so ShowOK without one sends 3 values. The sorted variants put the order first, and
  // UIShowOK uses 2.
  const std::vector<Case> cases = {
      {[&] { dialog->ShowOK("D", nullptr, "T"); }, "UI|ShowDialogOKDefaultSort|3|T|D|nil"},
      {[&] { dialog->ShowOKSort(7, "D", Note("ok"), "T"); }, "UI|ShowDialogOKSort|4|7|T|D|fn"},
      {[&] { UIShowOK::Show("T", "D", Note("ok")); }, "UI|ShowDialogOKSort|4|2|T|D|fn"},
      {[&] { dialog->ShowOKCancle("D", Note("ok"), nullptr, "T"); }, "UI|ShowDialogOKCancleDefaultSort|4|T|D|fn|nil"},
      {[&] { dialog->ShowYesNo("D", Note("ok"), Note("no"), "Y", "N", nullptr, "T"); },
       "UI|ShowDialogYesNoDefaultSort|7|T|D|Y|N|fn|fn|nil"},
      {[&] { dialog->ShowYesNoSort(3, "D", Note("ok"), Note("no"), "Y", "N", Note("cancel"), "T"); },
       "UI|ShowDialogYesNoSort|8|3|T|D|Y|N|fn|fn|fn"},
      {[] { UIPopMsg::Show("hi"); }, "ui|pop_msg|1|hi"},
  };
  for (const Case& c : cases) {
    c.ask();
    EXPECT_EQ(Fired(), c.event);
  }
  // Tips are reached through a static instance, so a component has to exist before ShowTips can be
  // called.
  rt::GameObject::Create("Tips")->AddComponent<UITips>();
  ASSERT_NE(UITips::ins(), nullptr);
  UITips::ins()->ShowTips("tip");
  UITips::ins()->Hide();
  // A single event shows that ShowTips uses the pop-up message and that Hide sends nothing.
  EXPECT_EQ(Fired(), "ui|pop_msg|1|tip");
}

TEST_F(DialogTest, TheScriptsCallThePressedButtonsCallback) {
  dialog->ShowYesNoSort(3, "D", Note("ok"), Note("no"), "Y", "N", Note("cancel"), "T");
  // The values are 3, T, D, Y, N and then the yes, no and cancel callbacks at 6, 7 and 8. Pressing
  // 7 before 6 would reveal two callbacks that were swapped.
  Press(7);
  Press(6);
  EXPECT_THAT(pressed, ::testing::ElementsAre("no", "ok"));
}

TEST_F(DialogTest, WithoutTheScriptHostRequestsAreDropped) {
  // Immediate destruction matters here: the instance must be gone by the next line, not at the end
  // of the frame.
  rt::Object::DestroyImmediate(host->gameObject());
  ASSERT_EQ(LuaMgr::ins(), nullptr);
  Logs logs;
  dialog->ShowOK("D", Note("ok"), "T");
  UIShowOK::Show("T", "D", Note("ok"));
  UIPopMsg::Show("hi");
  // A request without a host is dropped quietly: no log line, and the callback is not called as if
  // the user had answered.
  EXPECT_TRUE(logs.Lines().empty());
  EXPECT_TRUE(pressed.empty());
}

TEST_F(DialogTest, TheClosedFeatureButtonShowsItsNotice) {
  rt::GameObject::Create("Phone")->AddComponent<UIAddPhone>()->OnClick();
  EXPECT_EQ(Fired(), "UI|ShowDialogOKDefaultSort|3|提示|尚未开放此功能，敬请期待|nil");
}

TEST_F(DialogTest, BackButtonLeavesAtOnceWithoutALeaveConfirmation) {
  rt::GameObject* go = rt::GameObject::Create("Back");
  auto* button = go->AddComponent<rt::Button>();
  go->AddComponent<backToLogin>();
  // A frame has to pass so that the component has hooked itself to the button before the click.
  Frames(1);
  button->onClick().Invoke();
  // Loading a scene takes effect in a later frame, not inside the click.
  Frames(2);
  EXPECT_EQ(Scene(), "GameLogin");
}

TEST_F(DialogTest, LeaveConfirmationAsksFirstAndQuitsTheBattleOnYes) {
  rt::GameObject* lobby = rt::GameObject::Create("Lobby");
  auto* confirm = lobby->AddComponent<ConfirmQuitLobby>();
  rt::GameObject* panel = rt::GameObject::Create("Confirm");
  // The confirmation takes its panel from the lobby's child, so the child must be attached before
  // the first frame, which also hides it.
  panel->transform()->SetParent(lobby->transform(), false);
  rt::GameObject* back = rt::GameObject::Create("Back");
  auto* button = back->AddComponent<rt::Button>();
  back->AddComponent<backToLogin>();
  Frames(1);
  EXPECT_FALSE(panel->activeSelf());

  button->onClick().Invoke();
  EXPECT_TRUE(panel->activeSelf());
  confirm->OnClickNo();
  EXPECT_FALSE(panel->activeSelf());
  // The same wait that is enough for the scene change after a yes, so a login scene started by
  // mistake would show up here.
  Frames(2);
  EXPECT_NE(Scene(), "GameLogin");
  EXPECT_EQ(Fired(), "");

  // Outside a battle: no "quit" event, but the login scene all the same.
  confirm->OnClickYes();
  Frames(2);
  EXPECT_EQ(Scene(), "GameLogin");
  EXPECT_EQ(Fired(), "");
}

TEST_F(DialogTest, LeaveConfirmationInABattleTellsTheScriptsTheMapId) {
  rt::GameObject* scene = rt::GameObject::Create("Battle");
  GameMgr* game = scene->AddComponent<GameMgr>();
  game->mLoadMapInfo.customsId = 4711;
  auto* confirm = rt::GameObject::Create("Lobby")->AddComponent<ConfirmQuitLobby>();
  Frames(1);
  confirm->OnClickYes();
  // Read before any frame has run: the scripts hear of the quit within the click, ahead of the
  // scene change.
  EXPECT_EQ(Fired(), "game|quit|1|4711");
  ConfirmQuitLobby::Quit();  // no panel: nothing happens
  Frames(2);
  EXPECT_EQ(Scene(), "GameLogin");
}

}  // namespace
}  // namespace uitest
