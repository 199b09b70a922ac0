// The scoreboard follows a character's own score changes (a credited kill, a won level, a death)
// and the start of play, which also dresses the other players or asks the scripts for their skins.
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/config/player_skin_info.h"
#include "runtime/engine/time.h"
#include "runtime/ui/widgets.h"
#include "tests/game/battle_end_fixture.h"
#include "ui/widgets/ui_rank_list.h"

namespace chartest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class RankListRefreshTest : public BattleEndTest {
 protected:
  // An expanded scoreboard with four battle rows, started.
  UIRankList* Board() {
    rt::GameObject* go = rt::GameObject::Create("RankList");
    go->SetActive(false);
    auto* list = go->AddComponent<UIRankList>();
    list->obj_panel = rt::GameObject::Create("BattlePanel");
    list->obj_arraw = rt::GameObject::Create("Arrow");
    for (int i = 0; i < 4; ++i) {
      GamePersonInfo row;
      row.m_root = rt::GameObject::Create("Row");
      row.m_txtName = rt::GameObject::Create("Name")->AddComponent<rt::Text>();
      row.m_txtScore = rt::GameObject::Create("Score")->AddComponent<rt::Text>();
      list->m_gamePersonInfoList.push_back(row);
    }
    go->SetActive(true);
    Frames(1);
    list->SetShowFull(true);
    return list;
  }
  // The battle rows as "name score" for the shown ones, "-" for hidden ones.
  static std::vector<std::string> Rows(const UIRankList* list) {
    std::vector<std::string> out;
    for (const GamePersonInfo& r : list->m_gamePersonInfoList)
      out.push_back(r.m_root->activeSelf() ? r.m_txtName->text() + " " + r.m_txtScore->text() : "-");
    return out;
  }
  size_t Shows() const { return FiredStarting("UI|UpdateRankListShow|").size(); }
};

TEST_F(RankListRefreshTest, AKillAWonLevelAndADeathRefreshTheRowsOnlyWhenThereIsAScoreboard) {
  for (bool board : {false, true}) {
    SCOPED_TRACE(board ? "with the scoreboard" : "without");
    SetUp();
    GameMgr::mode = BattleMode::RandomJoinOrCreate;
    RecordScriptEvents();
    auto session = Network(false);
    PlayerRootScript* me = Fighter(1, -6, 1, true);
    PlayerRootScript* a = Fighter(2, 0);
    PlayerRootScript* b = Fighter(3, 6);
    Manager({me, a, b});
    UIRankList* list = board ? Board() : nullptr;
    if (list) {
      list->Sync();
      EXPECT_THAT(Rows(list), ElementsAre("P1 0", "P2 0", "P3 0", "-"));
    }
    struct Step {
      const char* what;
      std::function<void()> run;
      int meScore, aScore, bScore;
      bool refreshes;
      std::vector<std::string> rows;
    };
    const std::vector<Step> steps = {
        // Hit long ago: nobody is credited and nothing is redrawn.
        {"an old hit",
         [&] {
           b->LastDamagerTimeStamp = rt::Time::realtimeSinceStartup() - 5;
           EXPECT_FALSE(a->info->KillSomeone(b));
         },
         0,
         0,
         0,
         false,
         {"P1 0", "P2 0", "P3 0", "-"}},
        {"a credited kill",
         [&] {
           b->LastDamagerTimeStamp = rt::Time::realtimeSinceStartup();
           EXPECT_TRUE(a->info->KillSomeone(b));
         },
         0,
         1,
         0,
         true,
         {"P2 1", "P1 0", "P3 0", "-"}},
        {"the level's winner", [&] { b->info->ImTheKing(); }, 0, 1, 3, true, {"P3 3", "P2 1", "P1 0", "-"}},
        // A score that changed unseen shows with the next death.
        {"a death",
         [&] {
           me->info->score = 5;
           a->info->Die();
         },
         5,
         1,
         3,
         true,
         {"P1 5", "P3 3", "P2 1", "-"}},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      const size_t before = Shows();
      const auto rowsBefore = list ? Rows(list) : std::vector<std::string>{};
      s.run();
      EXPECT_EQ(me->info->score, s.meScore);
      EXPECT_EQ(a->info->score, s.aScore);
      EXPECT_EQ(b->info->score, s.bScore);
      EXPECT_EQ(Shows() - before, board && s.refreshes ? 1u : 0u) << "the rows for the scripts, once";
      if (list) {
        EXPECT_THAT(Rows(list), ElementsAreArray(s.rows));
        if (s.refreshes) {
          EXPECT_NE(Rows(list), rowsBefore);
        }
      }
    }
    EXPECT_EQ(a->info->death_num, 1);
    if (!board) {
      EXPECT_THAT(FiredStarting("UI|Update"), IsEmpty());
    }
    if (board) {
      // The local row is sent apart, at its place after the last refresh.
      EXPECT_EQ(FiredStarting("UI|UpdateRankListSelf|").back(), "UI|UpdateRankListSelf|5|P1|0|0");
    }
    TearDown();
  }
}

// The resync at the start of play: each other player whose skin is not on yet is dressed from its
// record or, without one, asked for once (a temporary skin once more, until the server has it);
// then the rows are redrawn.
TEST_F(RankListRefreshTest, TheResyncAtTheStartOfPlayDressesOrAsksForTheOthersSkinsAndRedrawsTheRows) {
  for (bool board : {false, true}) {
    SCOPED_TRACE(board ? "with the scoreboard" : "without");
    SetUp();
    GameMgr::mode = BattleMode::RandomJoinOrCreate;
    RecordScriptEvents();
    ASSERT_TRUE(lua->state()->DoString(
        R"(function GET_PLAYER_WEARING_SKIN(uuid, temp) fired[#fired + 1] = "skin|" .. uuid .. "|" .. tostring(temp) end)"));
    auto session = Network(false);
    std::vector<PlayerRootScript*> p;
    for (int s = 1; s <= 7; ++s) p.push_back(Fighter(s, 3.0f * float(s) - 12.0f, 1, s == 1));
    GameMgr* mgr = Manager({p[0], p[1], p[2], p[3], p[4], p[5], p[6]});
    mgr->mLoadMapInfo = {101, 0, 0};
    UIRankList* list = board ? Board() : nullptr;
    if (list) list->Sync();
    const auto status = [](int seat) -> PlayerSkinStatus& {
      auto& st = StaticData::OtherUsed[std::to_string(1000 + seat)];
      if (!st) st = std::make_shared<PlayerSkinStatus>();
      return *st;
    };
    // Seat 2 has no skin status; seat 3 wears its skin already.
    status(3).m_IsUsed = true;
    // Seat 4 has its record.
    StaticData::CreateNewPlayerSKinInfo("1004");
    status(4);
    // Seat 5 was never asked; seats 6 and 7 were, 6 with a temporary skin.
    status(5);
    p[4]->info->is_skin_temp = true;
    status(6);
    p[5]->info->is_skin_temp = true;
    MultiPlayerMgr::SkinHasRequest[1006] = true;
    status(7);
    MultiPlayerMgr::SkinHasRequest[1007] = true;

    mgr->SyncStartGame({101, 0, 0}, false);
    EXPECT_THAT(FiredStarting("skin|"), ElementsAre("skin|1005|true", "skin|1006|true"));
    EXPECT_TRUE(status(4).m_IsUsed) << "dressed from its record";
    EXPECT_TRUE(MultiPlayerMgr::SkinHasRequest.contains(1005));
    EXPECT_FALSE(MultiPlayerMgr::SkinHasRequest.contains(1002));
    EXPECT_TRUE(status(5).m_HasSyncServer);
    EXPECT_TRUE(status(6).m_HasSyncServer);
    EXPECT_FALSE(status(7).m_HasSyncServer);
    if (!board) {
      EXPECT_THAT(FiredStarting("UI|Update"), IsEmpty());
    }
    // The same resync again: nobody is asked twice, and the rows are redrawn once.
    p[3]->info->score = 7;
    p[6]->info->score = 2;
    const size_t before = Shows();
    GameMgr::SyncPlayer();
    EXPECT_EQ(FiredStarting("skin|").size(), 2u);
    EXPECT_EQ(Shows() - before, board ? 1u : 0u);
    if (list) {
      EXPECT_THAT(Rows(list), ElementsAre("P4 7", "P7 2", "P1 0", "P2 0"));
    }
    TearDown();
  }
}

}  // namespace
}  // namespace chartest
