// The battle scoreboard: its rows by score, collapsed or expanded, the shortened scores, the kick
// button and its confirmation; the rows for the scripts; and the refreshes after deaths, leaving
// players and the host's statistics.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "runtime/engine/transform.h"
#include "runtime/ui/widgets.h"
#include "tests/game/battle_end_fixture.h"
#include "ui/widgets/ui_common_dialog.h"
#include "ui/widgets/ui_rank_list.h"

namespace chartest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds small scoreboards by hand and drives them through battles from the shared fixture,
// checking the text and visibility of the rows, the events fired to the scripts and the messages
// sent to the battle session. Board supplies a started list, Rows flattens its battle rows into
// strings, and Press clicks a button. Recorded events and messages add up within a pass, so a
// later check also sees what earlier steps fired. Tests with several cases call SetUp and TearDown
// themselves for each pass, inside the pair that the test framework runs.
class ScoreboardTest : public BattleEndTest {
 protected:
  // A scoreboard with `battleRows` battle rows and `roomRows` room rows, an arrow and one object
  // shown only when expanded; started.
  UIRankList* Board(int battleRows, int roomRows = 0) {
    rt::GameObject* go = rt::GameObject::Create("RankList");
    // The object stays inactive while its panels and rows are filled in, so that the list does not
    // start with empty fields. Activating it and running one frame at the end starts it.
    go->SetActive(false);
    auto* list = go->AddComponent<UIRankList>();
    list->obj_panel = rt::GameObject::Create("BattlePanel");
    list->m_panelInRoom = rt::GameObject::Create("RoomPanel");
    list->obj_arraw = rt::GameObject::Create("Arrow");
    list->obj_to_hide = {rt::GameObject::Create("More")};
    for (int i = 0; i < battleRows; ++i) {
      GamePersonInfo row;
      row.m_root = rt::GameObject::Create("Row");
      row.m_txtName = rt::GameObject::Create("Name")->AddComponent<rt::Text>();
      row.m_txtScore = rt::GameObject::Create("Score")->AddComponent<rt::Text>();
      list->m_gamePersonInfoList.push_back(row);
    }
    for (int i = 0; i < roomRows; ++i) {
      RoomPersonInfo row;
      row.m_root = rt::GameObject::Create("RoomRow");
      row.m_txtName = rt::GameObject::Create("Name")->AddComponent<rt::Text>();
      row.m_btnMember = rt::GameObject::Create("Member")->AddComponent<rt::Button>();
      row.m_btnKick = rt::GameObject::Create("Kick")->AddComponent<rt::Button>();
      list->m_roomPersonInfoList.push_back(row);
    }
    go->SetActive(true);
    Frames(1);
    return list;
  }
  // The battle rows as "name score" for the shown ones, "-" for hidden ones.
  static std::vector<std::string> Rows(const UIRankList* list) {
    std::vector<std::string> out;
    // A hidden row may still hold the text of an earlier refresh, so its text is not read.
    for (const GamePersonInfo& r : list->m_gamePersonInfoList)
      out.push_back(r.m_root->activeSelf() ? r.m_txtName->text() + " " + r.m_txtScore->text() : "-");
    return out;
  }
  static void Press(rt::Button* b) { b->onClick().Invoke(); }
};

TEST_F(ScoreboardTest, BattleRowsListTheBestFirstCollapsedToTheLeaderOrExpanded) {
  GameMgr::mode = BattleMode::RandomJoinOrCreate;
  auto session = Network(true);
  std::vector<PlayerRootScript*> p;
  for (int s = 1; s <= 6; ++s) p.push_back(Fighter(s, 2.0f * float(s) - 7.0f));
  GameMgr* mgr = Manager({p[0], p[1], p[2], p[3], p[4], p[5]});
  // The values sit on the edges of the shortening: 999 stays as it is, 1000 becomes 1K, 999999 is
  // cut to 999K instead of being rounded up to 1M, and 2500000 is cut to 2M. P6 with 3 points
  // comes last.
  const int scores[] = {999, 1000, 999999, 1000000, 2500000, 3};
  for (size_t i = 0; i < p.size(); ++i) p[i]->info->score = scores[i];
  UIRankList* list = Board(4);
  EXPECT_FALSE(list->Visible) << "the first toggle collapses it";
  EXPECT_FALSE(list->obj_to_hide[0]->activeSelf());
  // The arrow is turned by the sign of its vertical scale: 1 when collapsed, -1 when expanded.
  EXPECT_FLOAT_EQ(list->obj_arraw->transform()->localScale().y, 1);
  list->Sync();
  EXPECT_THAT(Rows(list), ElementsAre("P5 2M", "-", "-", "-"));
  list->SetShowFull(true);
  EXPECT_TRUE(list->Visible);
  EXPECT_TRUE(list->obj_to_hide[0]->activeSelf());
  EXPECT_FLOAT_EQ(list->obj_arraw->transform()->localScale().y, -1);
  list->Sync();
  // The fifth and sixth places, P1 with 999 and P6 with 3, have no row to go to and are left out.
  EXPECT_THAT(Rows(list), ElementsAre("P5 2M", "P4 1M", "P3 999K", "P2 1K")) << "four rows for six players";
  // Two players: the rows beyond them go.
  mgr->characterAllList.resize(2);
  list->Sync();
  EXPECT_THAT(Rows(list), ElementsAre("P2 1K", "P1 999", "-", "-"));

  // With fewer than four rows the refresh leaves them alone.
  UIRankList* small = Board(3);
  // Two players are still in the battle, so a refresh that did touch these rows would overwrite
  // the marker text.
  for (GamePersonInfo& r : small->m_gamePersonInfoList) r.m_txtName->SetText("old");
  small->Sync();
  for (const GamePersonInfo& r : small->m_gamePersonInfoList) EXPECT_EQ(r.m_txtName->text(), "old");
}

TEST_F(ScoreboardTest, TheKickButtonIsTheHostsAndAsksBeforeTheRoomIsTold) {
  for (bool host : {true, false}) {
    SCOPED_TRACE(host ? "host" : "guest");
    // Each pass needs a fresh battle. Both ways out of the pass, the guest's continue and the end
    // of the body, need their own TearDown to keep the calls paired.
    SetUp();
    GameMgr::mode = BattleMode::CreateOrJoinRoom;
    RecordScriptEvents();
    rt::GameObject::Create("Dialog")->AddComponent<UICommonDialog>();
    auto session = Network(host);
    PlayerRootScript* me = Fighter(1, -3, 1, true);
    PlayerRootScript* other = Fighter(2, 3);
    GameMgr* mgr = Manager({me, other});
    mgr->IsInLobby = true;
    // Two points put the local player ahead, so row 0 is the own row and row 1 the other player's.
    // The checks below rely on that order.
    me->info->score = 2;
    UIRankList* list = Board(0, 4);
    list->Sync();
    RoomPersonInfo& mine = list->m_roomPersonInfoList[0];
    RoomPersonInfo& theirs = list->m_roomPersonInfoList[1];
    // The fixture's uuids are the seat plus 1000. The row keeps the uuid, and both the profile
    // event and the kick message below carry it.
    EXPECT_EQ(mine.uuid, 1001);
    EXPECT_EQ(theirs.uuid, 1002);
    EXPECT_FALSE(mine.m_btnKick->gameObject()->activeSelf()) << "never on the own row";
    EXPECT_EQ(theirs.m_btnKick->gameObject()->activeSelf(), host);
    EXPECT_FALSE(list->m_roomPersonInfoList[2].m_root->activeSelf());
    Press(theirs.m_btnMember.get());
    EXPECT_THAT(FiredStarting("ui|Social_ViewOtherInfo"), ElementsAre("ui|Social_ViewOtherInfo|1002"));
    if (!host) {
      TearDown();
      continue;
    }
    // A name of blanks asks nothing.
    theirs.m_txtName->SetText("   ");
    Press(theirs.m_btnKick.get());
    EXPECT_THAT(FiredStarting("UI|ShowDialog"), IsEmpty());
    // Blanks inside a name are dropped for the question: "P 2" is asked about as "P2".
    theirs.m_txtName->SetText("P 2");
    Press(theirs.m_btnKick.get());
    EXPECT_THAT(
        FiredStarting("UI|ShowDialog"),
        ElementsAre(
            "UI|ShowDialogYesNoDefaultSort|提示|是否将  <color=#FFDD34FF>P2</color>  移出房间？|确定|取消|function|nil|nil"));
    EXPECT_TRUE(OfType(*session, MsgType::GAME_JOIN_OR_CREATE_ROOM_KICK_PLAYER).empty()) << "not before the answer";
    // Calling the stored function plays the confirming answer. The entries follow the order of the
    // dialogs, and the press with the blank name opened none, so this question is entry 1 and the
    // next one entry 2.
    ASSERT_TRUE(lua->state()->DoString("buttons[1]()"));
    // After the two leading bytes comes the uuid as eight bytes, lowest first: 0xEA and 3 give 3 *
    // 256 + 234 = 1002.
    EXPECT_THAT(
        OfType(*session, MsgType::GAME_JOIN_OR_CREATE_ROOM_KICK_PLAYER),
        ElementsAre(Bytes{1, uint8_t(MsgType::GAME_JOIN_OR_CREATE_ROOM_KICK_PLAYER), 0xEA, 3, 0, 0, 0, 0, 0, 0}));
    // A host that lost its role in the meantime sends nothing.
    Press(theirs.m_btnKick.get());
    // The role goes away between question and answer, so the host check has to take place when the
    // answer runs. The count below stays at the one message sent earlier.
    BattleServer::IsHost(false);
    ASSERT_TRUE(lua->state()->DoString("buttons[2]()"));
    EXPECT_EQ(OfType(*session, MsgType::GAME_JOIN_OR_CREATE_ROOM_KICK_PLAYER).size(), 1u);
    // Another player's name stays text inside the dialog's colour tag.
    theirs.m_txtName->SetText("<b>x</color>");
    Press(theirs.m_btnKick.get());
    // A zero-width space goes in after each "<" of the name, so its "</color>" cannot end the
    // dialog's colour tag early. The earlier questions are still in the recording, hence back()
    // for the latest.
    EXPECT_EQ(
        FiredStarting("UI|ShowDialog").back(),
        "UI|ShowDialogYesNoDefaultSort|提示|是否将  <color=#FFDD34FF><\u200Bb>x<\u200B/color></color>  移出房间？|确定|取消|"
        "function|nil|nil");
    TearDown();
  }
}

// In a custom room's lobby the kick buttons follow the host role.
TEST_F(ScoreboardTest, AHostChangeInTheRoomLobbyRedrawsTheKickButtons) {
  GameMgr::mode = BattleMode::CreateOrJoinRoom;
  RecordScriptEvents();
  auto session = Network(false);
  PlayerRootScript* me = Fighter(1, -3, 1, true);
  PlayerRootScript* other = Fighter(2, 3);
  GameMgr* mgr = Manager({me, other});
  mgr->IsInLobby = true;
  me->info->score = 2;
  UIRankList* list = Board(0, 4);
  list->Sync();
  // The pointer is held across both role changes, so the redraw must switch this same button
  // object and not replace the row.
  rt::GameObject* kick = list->m_roomPersonInfoList[1].m_btnKick->gameObject();
  EXPECT_FALSE(kick->activeSelf());
  // The role is changed first and the manager told second, here and on the way back. The test
  // calls no Sync after this point, so the redraws have to come from OnHost and OnKickHost.
  server->SetHost();
  mgr->OnHost();
  EXPECT_TRUE(kick->activeSelf());
  BattleServer::IsHost(false);
  mgr->OnKickHost();
  EXPECT_FALSE(kick->activeSelf());
}

// The rows for the scripts: the local player's own row, team mates' in two against two, everybody
// else's counted apart; the local row's move is animated.
TEST_F(ScoreboardTest, TheScriptsGetTheRowsByScore) {
  struct Case {
    BattleMode mode;
    std::vector<std::string> first, second;
  };
  // A row reads as score, name, a field that is 0 throughout, the place counted from 0, and for
  // everybody else a last number counting just those rows. In the free for all P3, P2 and P4 hold
  // places 0, 2 and 3 but are counted 0, 1 and 2, because the local P1 is passed over. In two
  // against two the mate P2 is passed over as well, so P4 gets 1.
  const std::vector<Case> cases = {
      {BattleMode::Team2V2,
       {"UI|UpdateTeam2V2RankList|9|P3|0|0|0", "UI|UpdateTeam2V2RankListSelf|5|P1|0|1",
        "UI|UpdateTeam2V2RankListTeamMates|4|P2|0|2", "UI|UpdateTeam2V2RankList|1|P4|0|3|1",
        "UI|UpdateRankListShowTeam|4|true"},
       {"UI|UpdateTeam2V2RankListSelf|10|P1|0|0", "UI|UpdateRankListSelfPlayAni"}},
      {BattleMode::RandomJoinOrCreate,
       {"UI|UpdateRankListShow|4", "UI|UpdateRankList|9|P3|0|0|0", "UI|UpdateRankListSelf|5|P1|0|1",
        "UI|UpdateRankList|4|P2|0|2|1", "UI|UpdateRankList|1|P4|0|3|2"},
       {"UI|UpdateRankListSelf|10|P1|0|0", "UI|UpdateRankListSelfPlayAni"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    SetUp();
    GameMgr::mode = c.mode;
    RecordScriptEvents();
    auto session = Network(true);
    PlayerRootScript* me = Fighter(1, -6, 1, true);
    PlayerRootScript* mate = Fighter(2, -2);
    PlayerRootScript* foe = Fighter(3, 2);
    PlayerRootScript* foe2 = Fighter(4, 6);
    OnTeam(me, 1);
    OnTeam(mate, 1);
    OnTeam(foe, 2);
    OnTeam(foe2, 2);
    Manager({me, mate, foe, foe2});
    me->info->score = 5;
    mate->info->score = 4;
    foe->info->score = 9;
    foe2->info->score = 1;
    const auto rows = [&] {
      std::vector<std::string> out;
      for (const std::string& e : FiredStarting("UI|Update")) out.push_back(e);
      return out;
    };
    // This test creates no scoreboard: SyncScore called directly fires the rows without one.
    room->SyncScore();
    EXPECT_EQ(rows(), c.first);
    // Ten points overtake P3's 9. The first refresh, with the own row at place 1, fired no
    // animation event; the move to place 0 must.
    me->info->score = 10;
    room->SyncScore();
    const auto all = rows();
    std::vector<std::string> own;
    // The recording still begins with the first refresh, so the second one's events start at the
    // length of the first list. "Self" picks out both the own row and its animation.
    for (size_t i = c.first.size(); i < all.size(); ++i)
      if (all[i].find("Self") != std::string::npos) own.push_back(all[i]);
    EXPECT_EQ(own, c.second) << "the own row moved from 1 to 0";
    TearDown();
  }
}

// The scoreboard follows uncredited deaths, players leaving and the host's statistics; without it
// the scripts get no rows.
TEST_F(ScoreboardTest, DeathsLeavesAndStatisticsRefreshTheScoreboard) {
  for (bool board : {false, true}) {
    SCOPED_TRACE(board ? "with the scoreboard" : "without");
    SetUp();
    GameMgr::mode = BattleMode::RandomJoinOrCreate;
    RecordScriptEvents();
    auto session = Network(false);
    PlayerRootScript* me = Fighter(1, -6, 1, true);
    PlayerRootScript* a = Fighter(2, 0);
    PlayerRootScript* b = Fighter(3, 6);
    GameMgr* mgr = Manager({me, a, b});
    UIRankList* list = board ? Board(4) : nullptr;
    // A collapsed board would show the leader alone, and the checks below need every player's row.
    if (list) list->SetShowFull(true);
    Settle();
    // The closing bar keeps UpdateRankListShowTeam out of the count. The total runs on through the
    // pass, so 2, 3 and 4 mean one more refresh for each later step.
    const auto shows = [&] { return FiredStarting("UI|UpdateRankListShow|").size(); };
    b->info->king_type = KingType::Red1;
    // Not the host: the kill handler runs on the death the host reported.
    mgr->KillPlayer(b, false);
    EXPECT_EQ(shows(), board ? 2u : 0u) << "an uncredited death: the crown bonus, then the death itself";
    if (list) {
      // The survivors end with one point each and, being equal, stand in seat order. The dead P3
      // keeps its row until it is removed from the battle.
      EXPECT_THAT(Rows(list), ElementsAre("P1 1", "P2 1", "P3 0", "-"));
    }
    auto stats = MsgStream::Create(MsgType::GAME_STATISTICS_SYNC, CustomMsgType::none);
    stats->WriteByte(0);
    // Receiving only queues the message; the frame that follows handles it and causes the refresh.
    session->Receive(*stats);
    Frames(1);
    EXPECT_EQ(shows(), board ? 3u : 0u) << "the host's statistics";
    // The argument is the seat, so 3 removes b.
    mgr->RemoveCharacter(3);
    EXPECT_EQ(shows(), board ? 4u : 0u) << "a player left";
    if (list) {
      EXPECT_THAT(Rows(list), ElementsAre("P1 1", "P2 1", "-", "-"));
    }
    TearDown();
  }
}

}  // namespace
}  // namespace chartest
