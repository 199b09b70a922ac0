// The race HUD: the time text, the finish list on its rows, the clock and the remaining time
// against the round limit, the round counter, the revive countdown, and the HUD switching itself
// off on a normal map.
#include <gmock/gmock.h>

#include "characters/body/player_root_script.h"
#include "game/core/game_selector.h"
#include "game/core/game_sharing_data.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/modes/ui_parkour_mode.h"
#include "runtime/engine/transform.h"
#include "runtime/ui/canvas.h"
#include "tests/game/level_flow_fixture.h"

namespace leveltest {
namespace {

// Most tests use the HUD that SetUp builds. A test that needs another start condition changes the
// game mode or removes the battle server first and then calls MakeHud again, because the HUD
// settles those questions while it starts.
class ParkourHudTest : public LevelFlowTest {
 protected:
  void SetUp() override {
    LevelFlowTest::SetUp();
    // The mode has to be set before MakeHud, since a HUD started on a normal map switches itself
    // off. The language is fixed because the status and countdown texts expected below are
    // Chinese.
    GameSelector::map_game_mode = MapGameMode::Parkour;
    rt::Application::SetSystemLanguage(rt::SystemLanguage::ChineseSimplified);
    server = rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
    hud = MakeHud();
  }
  UIParkourMode* MakeHud() {
    rt::GameObject* go = rt::GameObject::Create("UIParkourMode");
    // The object stays inactive until every text, image and row is in place, so the HUD's first
    // frame finds them all.
    go->SetActive(false);
    // Without a parent the text hangs directly under the HUD object; the row texts pass their row
    // instead.
    auto text = [go](const char* name, rt::Transform* parent = nullptr) {
      return rt::GameObject::Create(name, parent ? parent : go->transform())->AddComponent<rt::Text>();
    };
    auto* h = go->AddComponent<UIParkourMode>();
    h->txt_time = text("txt_time");
    h->txt_time_rev = text("txt_time_rev");
    h->txt_countdown5 = text("txt_countdown5");
    h->txt_round = text("txt_round");
    h->img_time_rev = rt::GameObject::Create("img_time_rev", go->transform())->AddComponent<rt::Image>();
    rt::GameObject* list = rt::GameObject::Create("rank_list", go->transform());
    h->rank_list = list;
    // The five row lists are parallel: index r in each of them belongs to the same row, and Row()
    // reads them back by that index.
    for (int r = 0; r < kRows; ++r) {
      rt::GameObject* row = rt::GameObject::Create("row" + std::to_string(r), list->transform());
      h->rank__txt_no.emplace_back(text("no", row->transform()));
      h->rank_img_icon.emplace_back(rt::GameObject::Create("icon", row->transform())->AddComponent<rt::Image>());
      h->rank_txt_name.emplace_back(text("name", row->transform()));
      h->rank_txt_status.emplace_back(text("status", row->transform()));
      h->rank_txt_score.emplace_back(text("score", row->transform()));
    }
    // No field is given this object. It is looked up by name among the HUD's children, so both the
    // name and the place directly under the HUD matter.
    rt::GameObject::Create("btn_return", go->transform());
    go->SetActive(true);
    Frames(1);
    return h;
  }
  // `n` finish entries of characters on seats 1.., times and scores as given (repeating).
  std::vector<ParkourFinalData> Entries(int n, std::vector<std::pair<float, float>> timeScore) {
    std::vector<ParkourFinalData> out;
    for (int i = 0; i < n; ++i) {
      // Characters are seated on demand and kept, so a later call with fewer entries reuses the
      // same ones: after six entries, a call for two takes seats 1 and 2 again. Only the first one
      // is the local player.
      PlayerRootScript* p = i < int(seated.size()) ? seated[size_t(i)] : seated.emplace_back(Seat(i + 1, i == 0));
      p->info->base_info_name = "Racer" + std::to_string(i + 1);
      // The pairs repeat in turn. With {41.2, 5} and {0, 0}, entries 1, 3 and 5 have finished with
      // a score of 5, and entries 2, 4 and 6 have neither time nor score.
      const auto& [t, s] = timeScore[size_t(i) % timeScore.size()];
      out.push_back({p, t, s});
    }
    return out;
  }
  // One row becomes a single string of number, name, status and score, each closed by a bar, then
  // the icon's state. A blanked row therefore reads "||||-".
  std::string Row(int r) const {
    std::string s;
    for (const auto* texts : {&hud->rank__txt_no, &hud->rank_txt_name, &hud->rank_txt_status, &hud->rank_txt_score})
      s += (*texts)[size_t(r)]->text() + "|";
    return s + (hud->rank_img_icon[size_t(r)]->gameObject()->activeSelf() ? "icon" : "-");
  }
  static constexpr int kRows = 4;
  UIParkourMode* hud = nullptr;
  std::vector<PlayerRootScript*> seated;
};

// Hundredths are cut off, not rounded: 59.999 gives 00:59:99 and does not tip over to 01:00:00.
// The same string is passed to each call, so TimeText must replace its content and not append to
// it.
TEST(ParkourTimeText, MinutesSecondsHundredthsTwoDigitsEach) {
  const struct {
    float t;
    const char* text;
  } cases[] = {{75.5f, "01:15:50"}, {0, "00:00:00"}, {59.999f, "00:59:99"}, {600, "10:00:00"}, {9.05f, "00:09:05"}};
  std::string out;
  for (const auto& c : cases) {
    UIParkourMode::TimeText(c.t, out);
    EXPECT_EQ(out, c.text) << c.t;
  }
}

// Both cases run on one HUD, so the second must wipe what the first left in rows 3 and 4. An entry
// with time 0 counts as not finished and shows a word in place of a time.
TEST_F(ParkourHudTest, TheFinishListFillsItsRowsAndBlanksTheRest) {
  const struct {
    const char* name;
    int entries;
    bool chinese;
    std::vector<std::string> rows;
  } cases[] = {
      {"six entries, four rows",
       6,
       true,
       {"1|Racer1|00:41:20|+5|icon", "2|Racer2|未完成|+0|icon", "3|Racer3|00:41:20|+5|icon",
        "4|Racer4|未完成|+0|icon"}},
      {"two entries", 2, false, {"1|Racer1|00:41:20|+5|icon", "2|Racer2|Failed|+0|icon", "||||-", "||||-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The language changes while the HUD is already running, so the word for an unfinished race
    // has to be chosen at each sync and not once at the start.
    rt::Application::SetSystemLanguage(c.chinese ? rt::SystemLanguage::ChineseSimplified : rt::SystemLanguage::English);
    hud->SyncRankList(Entries(c.entries, {{41.2f, 5}, {0, 0}}));
    EXPECT_TRUE(hud->rank_list->activeSelf());
    for (int r = 0; r < kRows; ++r) EXPECT_EQ(Row(r), c.rows[size_t(r)]) << r;
  }
  hud->SyncRankList({});
  EXPECT_FALSE(hud->rank_list->activeSelf()) << "an empty list hides the panel";
}

TEST_F(ParkourHudTest, ANameIsPlainText) {
  auto entries = Entries(1, {{30, 5}});
  entries[0].who->info->base_info_name = "<color=red>x</color>";
  hud->SyncRankList(entries);
  // With rich text off, the tags in a name appear as plain characters and cannot colour or resize
  // the row.
  EXPECT_FALSE(hud->rank_txt_name[0]->supportRichText());
}

// The clock gives way ten seconds before the limit: at 110 s of the default 120 s, and at 50 s of
// a 60 s limit. At 111 s of 120 s the remaining time is 9 s, shown as 00:09:00.
TEST_F(ParkourHudTest, TheClockAndTheRemainingTimeFollowTheRoundLimit) {
  const struct {
    const char* name;
    int limit;  // 0: no custom rules (120 s)
    float t;
    const char* clock;
    const char* left;
  } cases[] = {
      {"early", 0, 75.5f, "01:15:50", ""},
      {"past 110 s", 0, 111, "", "00:09:00"},
      {"60 s limit, before 50 s", 60, 49, "00:49:00", ""},
      {"60 s limit, from 50 s", 60, 50.5f, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The sharing data outlives a case, so it is cleared first; otherwise a case with limit 0
    // could run under rules set earlier.
    GameSharingData::ins()->Clear();
    if (c.limit) {
      auto rules = std::make_shared<GamingParkourSettings>();
      rules->OverTime = c.limit;
      GameSharingData::ins()->SetParkour(rules);
    }
    // Both texts are blanked so that an empty expectation means this very call put nothing there,
    // and no text is carried over from the case before.
    hud->txt_time->SetText("");
    hud->txt_time_rev->SetText("");
    hud->SetCurrentTime(c.t);
    EXPECT_EQ(hud->txt_time->text(), c.clock);
    EXPECT_EQ(hud->txt_time_rev->text(), c.left);
  }
}

TEST_F(ParkourHudTest, TheRoundCounterAndTheReviveCountdown) {
  hud->SetCurrentRound(2, 5);
  EXPECT_EQ(hud->txt_round->text(), "Round <color=#FFC800>2</color> / 5");
  hud->StartCountDown5(3);
  std::vector<std::string> shown;
  // At 60 frames a second this covers 4 s, one more than the countdown, so the frame that clears
  // the text is seen as well.
  for (int frame = 0; frame < 4 * 60; ++frame) {
    Frames(1);
    const std::string& t = hud->txt_countdown5->text();
    // Only changes of the text are kept, so the many frames of each second collapse into one entry
    // and the order of the texts can be compared directly.
    if (shown.empty() || shown.back() != t) shown.push_back(t);
  }
  EXPECT_THAT(shown, ::testing::ElementsAre("3秒后复活", "2秒后复活", "1秒后复活", ""));
}

TEST_F(ParkourHudTest, ANormalMapSwitchesTheHudOffUntilItRestarts) {
  GameSelector::map_game_mode = MapGameMode::Normal;
  // A second HUD is needed because the one from SetUp started in parkour mode. HasDestroy is only
  // a flag here: the object is deactivated but still exists, which is why ReStart can bring it
  // back.
  UIParkourMode* off = MakeHud();
  EXPECT_TRUE(off->HasDestroy);
  EXPECT_FALSE(off->gameObject()->activeSelf());
  off->SetCurrentRound(1, 5);
  EXPECT_EQ(off->txt_round->text(), "") << "a switched-off HUD keeps its texts";
  GameSelector::map_game_mode = MapGameMode::Parkour;
  off->ReStart();
  EXPECT_FALSE(off->HasDestroy);
  EXPECT_TRUE(off->gameObject()->activeSelf());
}

TEST_F(ParkourHudTest, WithoutABattleTheClockStaysEmptyAndTheReturnButtonGoes) {
  // The server goes before the second HUD is made. The first HUD started with a server and keeps
  // its return button to the end, so the button is decided at a HUD's start and not when the
  // server disappears.
  rt::Object::DestroyImmediate(server->gameObject());
  UIParkourMode* preview = MakeHud();
  EXPECT_TRUE(preview->self_reach_final);
  EXPECT_FALSE(preview->transform()->Find("btn_return")->gameObject()->activeSelf());
  preview->SetCurrentTime(30);
  EXPECT_EQ(preview->txt_time->text(), "");
  EXPECT_TRUE(hud->transform()->Find("btn_return")->gameObject()->activeSelf());
}

}  // namespace
}  // namespace leveltest
