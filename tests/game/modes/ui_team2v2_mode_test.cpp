// The two-against-two HUD: both teams' scores as shown, the rows by score, collapsed and
// expanded, the lead-change sound in the last 30 s, the row count it needs, and the timer.
#include <gmock/gmock.h>

#include <array>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "characters/combat/team_markers.h"
#include "combat/audio/audio_effect_info.h"
#include "combat/audio/audio_effect_mgr.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/modes/ui_team2v2_mode.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/ui/canvas.h"
#include "tests/characters/fight_fixture.h"

namespace chartest {
namespace {

// Each test seats its fighters, builds a HUD and drives it through Sync, SyncTime or a click, then
// reads the texts and the active state of the rows.
class Team2V2Hud : public FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    // The mode must be right before a HUD is made, because the HUD checks it as it starts; the
    // last test overrides this value to see it switch off.
    GameMgr::mode = BattleMode::Team2V2;
    GameSelector::map_game_mode = MapGameMode::Normal;
    mgr = scene->AddComponent<GameMgr>();
    mgr->IsInLobby = false;
  }
  // `n` fighters, seats 1 and 2 on team 1, 3 and 4 on team 2; the local one on `localSeat`.
  void Fighters(int n, int localSeat = 1) {
    for (int seat = 1; seat <= n; ++seat) {
      // The fighters stand 3 units apart around the origin: seats 1 to 4 come to -4.5, -1.5, 1.5
      // and 4.5.
      PlayerRootScript* p = Fighter(seat, 3.0f * float(seat) - 7.5f, 1, seat == localSeat);
      p->teamHolder = p->gameObject()->AddComponent<TeamKeeper>();
      p->teamHolder->id = seat <= 2 ? 1 : 2;
      // The HUD takes its rows from the manager's list. The fixture's own list keeps the same
      // order, so fighters[0] is seat 1.
      mgr->characterAllList.emplace_back(p);
      fighters.push_back(p);
    }
  }
  UITeam2V2Mode* Hud(size_t rows = 4) {
    auto* go = rt::GameObject::Create("UITeam2V2Mode");
    // Start-up waits until the references and rows are set, as the first active frame already
    // changes the rows and the arrow.
    go->SetActive(false);
    auto* hud = go->AddComponent<UITeam2V2Mode>();
    auto text = [go](const char* name, rt::Transform* parent = nullptr) {
      return rt::GameObject::Create(name, parent ? parent : go->transform())->AddComponent<rt::Text>();
    };
    hud->txt_team1 = text("txt_team1");
    hud->txt_team2 = text("txt_team2");
    hud->txt_time = text("txt_time");
    hud->img_time = rt::GameObject::Create("img_time", go->transform())->AddComponent<rt::Image>();
    hud->obj_arraw = rt::GameObject::Create("obj_arraw", go->transform());
    hud->m_needHide.emplace_back(rt::GameObject::Create("extra", go->transform()));
    for (size_t i = 0; i < rows; ++i) {
      // Name and score are children of the row's root, so switching the root off hides the whole
      // row.
      GamePersonInfo row;
      row.m_root = rt::GameObject::Create("row", go->transform());
      row.m_txtName = text("name", row.m_root->transform());
      row.m_txtScore = text("score", row.m_root->transform());
      hud->m_gamePersonList.push_back(row);
    }
    go->SetActive(true);
    Frames(1);  // its first frame collapses it
    return hud;
  }
  // The whole pattern of shown and hidden rows is returned, so a row shown by mistake fails a test
  // just as a missing one does.
  static std::vector<bool> RowsShown(const UITeam2V2Mode* hud) {
    std::vector<bool> out;
    for (const GamePersonInfo& r : hud->m_gamePersonList) out.push_back(r.m_root->activeSelf());
    return out;
  }
  static std::string Text(const rt::Ref<rt::Text>& t) { return t->text(); }

  GameMgr* mgr = nullptr;
  std::vector<PlayerRootScript*> fighters;
};

// The unit changes at exactly 1000 and 1000000, and the remainder is dropped: 999999 gives 999K,
// not 1M, and 2500000 gives 2M.
TEST_F(Team2V2Hud, ScoresShowAsNumbersThousandsOrMillionsEachByItsOwnValue) {
  struct Case {
    int score;
    const char* text;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1K"}, {999999, "999K"}, {1000000, "1M"}, {2500000, "2M"}};
  for (const Case& c : cases) EXPECT_EQ(UITeam2V2Mode::ScoreText(c.score), c.text) << c.score;

  // Seat 3 is on team 2, so the two texts swap: txt_team1 shows team 2's 2000000 as 2M and
  // txt_team2 shows team 1's 1500 as 1K. Each keeps its own unit.
  Fighters(4, 3);  // the local player is on team 2
  UITeam2V2Mode* hud = Hud();
  mgr->team1Score = 1500;
  mgr->team2Score = 2000000;
  hud->Sync();
  EXPECT_EQ(Text(hud->txt_team1), "2M") << "the own team's score first";
  EXPECT_EQ(Text(hud->txt_team2), "1K");
}

TEST_F(Team2V2Hud, RowsFollowTheScoresAndShowOnlyTheLeaderWhileCollapsed) {
  Fighters(3);
  // Scores 2, 7 and 5 must sort to seats 2, 3, 1, an order that differs from the seating, so an
  // unsorted list cannot pass.
  fighters[0]->info->score = 2;
  fighters[1]->info->score = 7;
  fighters[2]->info->score = 5;
  UITeam2V2Mode* hud = Hud();
  EXPECT_FALSE(hud->m_visible) << "it starts collapsed";
  EXPECT_EQ(hud->obj_arraw->transform()->localScale().y, 1);
  EXPECT_FALSE(hud->m_needHide[0]->activeSelf());
  hud->Sync();
  EXPECT_EQ(RowsShown(hud), (std::vector<bool>{true, false, false, false}));
  // The list holds all three characters even though one row is shown: collapsing limits the
  // display, not the sorting.
  ASSERT_EQ(hud->_sort_list.size(), 3u);
  EXPECT_EQ(hud->_sort_list[0].get(), fighters[1]) << "highest score first";
  EXPECT_EQ(hud->_sort_list[2].get(), fighters[0]);
  // The click takes effect at once, without a Sync in between. The Sync further down then has to
  // keep the expanded state and not collapse it again.
  hud->OnClickUpper();
  EXPECT_EQ(RowsShown(hud), (std::vector<bool>{true, true, true, false})) << "three characters, four rows";
  EXPECT_EQ(hud->obj_arraw->transform()->localScale().y, -1);
  EXPECT_TRUE(hud->m_needHide[0]->activeSelf());
  hud->Sync();
  EXPECT_EQ(RowsShown(hud), (std::vector<bool>{true, true, true, false}));
}

TEST_F(Team2V2Hud, ALeaderChangePlaysTheLeadSoundOnlyInTheLastThirtySeconds) {
  auto* audio = rt::GameObject::Create("AudioEffectMgr")->AddComponent<AudioEffectMgr>();
  AudioEffectInfo::RegisterAudioInfo(int(AudioEvents::exceed), "Announcer", "exceed.wav", 1, 0);
  Fighters(2);
  UITeam2V2Mode* hud = Hud();
  struct Case {
    int left;
    bool sound;
  } cases[] = {{31, false}, {30, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    mgr->ResultTypeMaxTime = 100;
    // The time left is the difference of the two manager values: 100 - 69 = 31 s stays silent, and
    // 100 - 70 = 30 s is the first second that plays the sound.
    mgr->ResultTypeCurrentTime = 100 - c.left;
    fighters[0]->info->score = 5;
    fighters[1]->info->score = 0;
    // This Sync makes seat 1 the known leader at 5 to 0, so that the 9 points given to seat 2
    // below are a real change of leader.
    hud->Sync();
    // Something plays: a queued event waits in the next slot, where it can be seen.
    audio->curAudioEvent = AudioEvents::doubleKill;
    // The slots are set after the first Sync on purpose. In the second case that Sync is a leader
    // change too, since the first case ended with seat 2 ahead, and a sound it queued would hide
    // the result of the second Sync.
    audio->nextAudioEvent = AudioEvents::none;
    fighters[1]->info->score = 9;
    hud->Sync();
    EXPECT_EQ(audio->nextAudioEvent, c.sound ? AudioEvents::exceed : AudioEvents::none);
  }
}

// Three rows are too few even for two fighters: the rows needed do not depend on how many
// characters are present.
TEST_F(Team2V2Hud, WithTooFewRowsEachRefreshLogsAndChangesNothing) {
  Fighters(2);
  UITeam2V2Mode* hud = Hud(3);
  mgr->team1Score = 5;
  std::vector<std::string> errors;
  // Only error lines are collected. The listener holds a reference to the local vector, so it must
  // be removed before the test ends.
  const int token = rt::LogEvents::AddThreaded([&errors](const std::string& line, const std::string&, rt::LogType t) {
    if (t == rt::LogType::Error) errors.push_back(line);
  });
  // Two calls must give two errors: the check runs on each refresh and is not remembered.
  hud->Sync();
  hud->Sync();
  rt::LogEvents::Remove(token);
  EXPECT_THAT(errors, testing::ElementsAre("UITeam2V2Mode  out of range", "UITeam2V2Mode  out of range"));
  // Team 1 has 5 points, yet its text stays empty and nothing is sorted, so the row check has to
  // come before any other work of the refresh.
  EXPECT_EQ(Text(hud->txt_team1), "");
  EXPECT_TRUE(hud->_sort_list.empty());
}

TEST_F(Team2V2Hud, TheTimerShowsMinutesAndSecondsLeftAndHidesForTheFinalCount) {
  Fighters(2);
  UITeam2V2Mode* hud = Hud();
  struct Case {
    int left;
    const char* text;
  } cases[] = {{754, "12:34"}, {65, "01:05"}, {9, "00:09"}};
  for (const Case& c : cases) {
    // The text comes from the second argument, in whole seconds: 754 is 12 * 60 + 34, shown as
    // 12:34, and both parts are padded to two digits.
    hud->SyncTime(0, c.left);
    EXPECT_EQ(Text(hud->txt_time), c.text) << c.left;
  }
  // Hiding covers the text and its image together; a later call with true brings the text back.
  hud->SetTimerVisible(false);
  EXPECT_FALSE(hud->txt_time->gameObject()->activeSelf());
  EXPECT_FALSE(hud->img_time->gameObject()->activeSelf());
  hud->SetTimerVisible(true);
  EXPECT_TRUE(hud->txt_time->gameObject()->activeSelf());
}

TEST_F(Team2V2Hud, OutsideTheTeamModeItSwitchesItselfOff) {
  GameMgr::mode = BattleMode::Team1;
  UITeam2V2Mode* hud = Hud();
  EXPECT_FALSE(hud->gameObject()->activeSelf());
  // The HUD is still returned by ins() although its set-up did not run, so a non-null result does
  // not mean that it is ready for use.
  EXPECT_FALSE(hud->has_init);
  EXPECT_EQ(UITeam2V2Mode::ins(), hud);
}

}  // namespace
}  // namespace chartest
