// Our packaged scripts against the host: they define every global the host relies on, hear both
// event routes and the functions called by name, and open their battle log panel in the UI.
#include <gmock/gmock.h>

#include "app/resources/resources_mgr.h"
#include "foundation/core/events.h"
#include "runtime/lua/lua_state.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/core/ui_mgr.h"
#include "ui/core/ui_pop_msg.h"
#include "ui/lua/ui_lua_panel.h"
#include "ui/widgets/ui_common_dialog.h"

namespace uitest {
namespace {

// Runs the real packaged scripts, unlike tests that write their own chunks, so a failure here can
// come from the scripts as well as from the host.
class ContentScriptsTest : public LuaHostTest {
 protected:
  // The start-up objects of the client on the packaged content: loaders, the UI canvas with
  // three layers and the dialog service, then the host.
  void SetUp() override {
    LuaHostTest::SetUp();
    rt::GameObject* startUp = rt::GameObject::Create("StartUp");
    startUp->AddComponent<ResourcesMgr>();
    rt::GameObject* canvas = rt::GameObject::Create("UICanvas");
    canvas->AddComponent<rt::RectTransform>();
    canvas->AddComponent<rt::Canvas>();
    rt::GameObject* root = rt::GameObject::Create("Root");
    root->transform()->SetParent(canvas->transform(), false);
    for (int i = 0; i < 3; ++i)
      rt::GameObject::Create("Layer" + std::to_string(i))->transform()->SetParent(root->transform(), false);
    // The manager is added after Root and the three layers, which it needs to place panels.
    ui = canvas->AddComponent<UIMgr>();
    dialog = canvas->AddComponent<UICommonDialog>();
    // The host comes last: its scripts open the battle log from Main, so the UI manager has to be
    // there already.
    host = startUp->AddComponent<LuaMgr>();
    // The frames give the host time to start and run Main before the test body begins.
    Frames(2);
  }
  // Keys have the form "source/name" and are looked up in brackets because of the slash. An event
  // that was not heard counts as 0 rather than nil.
  int Count(const std::string& key) { return int(Number("EventLog.counts['" + key + "'] or 0")); }

  UIMgr* ui = nullptr;
  UICommonDialog* dialog = nullptr;
};

TEST_F(ContentScriptsTest, EveryGlobalTheHostReliesOnIsDefined) {
  // The names are Lua expressions, so "Events.fire" also checks that the table holding the
  // function exists.
  const std::vector<std::pair<std::string, std::string>> globals = {
      {"Main", "function"},
      {"OnLevelWasLoaded", "function"},
      {"OnApplicationQuit", "function"},
      {"_LUA_MGR_UPDATE_", "function"},
      {"Events", "table"},
      {"Events.fire", "function"},
      {"CALL_GLOBAL_EVENT", "function"},
      {"_PANEL_LIST", "table"},
      {"_COMPONENT_LIST", "table"},
      {"__CALL_LUA_RPC__JSON", "function"},
      {"__CALL_LUA_RPC__PB", "function"},
      {"ON_RPC_RESPONSE_JSON_JSON", "function"},
      {"ON_RPC_RESPONSE_JSON_PB", "function"},
      {"GET_PLAYER_WEARING_SKIN", "function"},
      {"NONE_BATTLE_HEART_BEAT", "function"},
      {"TBX.component_config", "table"},
      {"TBX.OldComponentIndex_config", "table"},
      {"TBX.MapTheme_config", "table"},
      {"SPLASH_FILM_DONE", "function"},
      {"ON_LOW_MEMEORY", "function"},
      {"PATCH2_INSTALL_HAS_BEEN_ABORT", "function"},
      {"QUITGAME", "function"},
      {"BATTLE_GAME_PLAYER_DATA_CENTER_T1", "function"},
      {"BATTLE_GAME_PLAYER_OVER_BATTLE_SEASON_CHECK", "function"},
      {"BATTLE_GAME_PLAYER_OVER_LEVEL_UP_CHECK", "function"},
      {"GLOBAL_ERROR_PHYSICS_CHARACTER", "function"},
      {"ANIM_NOTIFY", "function"},
      {"MAP_EDITOR_PREVIEW_ON_CLICK_UPLOAD", "function"},
      {"_____DeleteOneLocalMap", "function"},
      {"SDK_PERMISSION_RESULT", "function"},
      {"SDK_PERMISSION_CALLBACK", "function"},
      {"BRASKSDK_INITCOMPLETE", "function"},
      {"BRASKSDK_LOGINCOMPLETE", "function"},
      {"GetFollowingShip", "function"},
      {"IsUGCMap", "function"},
  };
  ASSERT_NE(host->state(), nullptr);
  // EXPECT with the name attached lets one run report all the globals that are missing or of the
  // wrong type.
  for (const auto& [name, kind] : globals) EXPECT_EQ(Text("type(" + name + ")"), kind) << name;
  // tostring tells a real false from a missing result, which would read "nil".
  EXPECT_EQ(Text("tostring(IsUGCMap())"), "false");
}

// The log files what it hears under its source: events under their group such as "Net" or "uib",
// functions called by name under "call", and requests under "rpc".
TEST_F(ContentScriptsTest, BothRoutesAndCallsByNameReachTheEventLog) {
  host->CallGlobalEvent("Net", "ON_RPC_SERVER_STATUS_CHANGE", {rt::Variant(int32_t(3))});
  host->CallGlobalEvent("Net", "ON_RPC_SERVER_STATUS_CHANGE", {rt::Variant(int32_t(4))});
  Base::Events::ins()->FireLua("uib", "PlayeWasKill", {rt::Variant("a"), rt::Variant("b")});
  host->CallGlobalFunction("ANIM_NOTIFY", {rt::Variant("OnHit")});
  host->CallRpcRequestJSON(7, "map", "push", "{}");
  EXPECT_EQ(Count("Net/ON_RPC_SERVER_STATUS_CHANGE"), 2);
  EXPECT_EQ(Count("uib/PlayeWasKill"), 1);
  EXPECT_EQ(Count("call/ANIM_NOTIFY"), 1);
  EXPECT_EQ(Count("rpc/request_json"), 1);
  // Two status changes and three single entries make 5 events of 4 kinds; Summary(2) spells out
  // two kinds and shortens the rest to dots. The exact total also means that start-up itself
  // logged nothing.
  EXPECT_THAT(
      Text("EventLog.Summary(2)"),
      ::testing::StartsWith("5 events of 4 kinds: Net/ON_RPC_SERVER_STATUS_CHANGE x2, uib/PlayeWasKill x1, ..."));
}

TEST_F(ContentScriptsTest, MainOpensTheBattleLogWhichShowsPopUpsAndDialogs) {
  // The test has not opened the panel; finding it shows that Main ran and could use the UI
  // manager.
  UILuaPanel* log = ui->FindPanel("UIPanelBattleLog");
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->transform()->parent(), ui->_sort_panels[1].get());
  rt::Text* label = log->GetText("Label");
  ASSERT_NE(label, nullptr);

  UIPopMsg::Show("first");
  dialog->ShowOKCancle("Lost the connection", nullptr, nullptr, "Notice");
  // New entries go to the bottom, and a dialog is written as its kind, its title and then its
  // text.
  EXPECT_EQ(label->text(), "first\nShowDialogOKCancleDefaultSort: Notice / Lost the connection");
  for (int i = 0; i < 4; ++i) UIPopMsg::Show("line " + std::to_string(i));
  // The label holds four lines, so the four new ones push out "first" and the dialog.
  EXPECT_EQ(label->text(), "line 0\nline 1\nline 2\nline 3");

  // Hidden and shown again, it shows what was said meanwhile.
  EXPECT_TRUE(ui->ClosePanel("UIPanelBattleLog"));
  // The panel must go on collecting while hidden; on showing, the oldest line drops out to make
  // room for this one.
  UIPopMsg::Show("while hidden");
  ui->ShowOrCreatePanel("UIPanelBattleLog", 1);
  EXPECT_EQ(label->text(), "line 1\nline 2\nline 3\nwhile hidden");
}

// Dialogs keeps a record of the dialogs raised, so a run without a player can still tell which
// ones came up. Pop-up messages are left out, and the list is empty after start-up.
TEST_F(ContentScriptsTest, EveryDialogIsKeptForAHostThatNobodyAnswers) {
  EXPECT_EQ(Number("#Dialogs"), 0);
  dialog->ShowOKCancle("您与战斗服断开连接", nullptr, nullptr, "提示");
  dialog->ShowOKSort(2, "detail", nullptr, "title");
  UIPopMsg::Show("not a dialog");
  EXPECT_EQ(Number("#Dialogs"), 2);
  EXPECT_EQ(Text("Dialogs[1].kind"), "ShowDialogOKCancleDefaultSort");
  // The title is stored first although the call passes the text first. The Chinese strings also
  // show that non-ASCII text reaches Lua unchanged.
  EXPECT_EQ(Text("table.concat(Dialogs[1].texts, '|')"), "提示|您与战斗服断开连接");
  EXPECT_EQ(Text("Dialogs[2].kind"), "ShowDialogOKSort");
  EXPECT_EQ(Text("table.concat(Dialogs[2].texts, '|')"), "title|detail");
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(ContentScriptsTest, TheScriptsReadTheUIManager) {
  // The results are assigned without `local` so that they become globals the C++ side can read.
  // Lua counts from 1, so the first active panel is at index 1.
  ASSERT_TRUE(host->state()->DoString(R"(
    local ui = UIMgr.ins
    size = ui:GetCanvasSize()
    shown = #ui.activePanelLst
    first = ui.activePanelLst[1].gameObject.name
    mask = ui.MainCameraCullingMask
    ui:StartCollectionTime()
    took = ui:StopCollectionTime()
    closed = ui:ClosePanel("UIPanelBattleLog")
    missing = ui:DestroyPanel("Nobody")
  )"));
  EXPECT_GT(Number("size.x"), 0);
  // Only the battle log opened by Main is active at this point; the close comes later in the
  // chunk.
  EXPECT_EQ(Number("shown"), 1);
  EXPECT_EQ(Text("first"), "UIPanelBattleLog");
  EXPECT_EQ(Number("mask"), 0);
  EXPECT_GE(Number("took"), 0);
  EXPECT_TRUE(Global("closed").as<bool>());
  // Destroying a panel that does not exist answers false and raises no Lua error, or DoString
  // above would have failed.
  EXPECT_FALSE(Global("missing").as<bool>());
  // The close made by the script shows in the C++ list at once, as both sides work on the same
  // manager.
  EXPECT_TRUE(ui->activePanelLst.empty());
}

}  // namespace
}  // namespace uitest
