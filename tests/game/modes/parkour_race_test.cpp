// The parkour race: the finish gates, places and points, penalties of non-finishers, the final ten
// seconds, round ends and the match end, the next-level request of a new host, offline play, the
// pins at the finish, and the race's messages through the battle loop.
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

#include "app/resources/effects_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "game/core/character_placement.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "foundation/config/dev_config.h"
#include "game/modes/parkour_count_down.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/modes/sync_map_object_parkour_final_point.h"
#include "maps/serializable/serializable.h"
#include "net/battle/msg.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/text_mesh.h"
#include "tests/game/level_flow_fixture.h"
#include "tests/support/log_capture.h"

namespace leveltest {
namespace {

using Bytes = RecordingBattleSession::Bytes;

class ParkourRaceTest : public LevelFlowTest {
 public:
  // The scenarios below are plain functions of the fixture.
  using LevelFlowTest::Custom;
  using LevelFlowTest::Frames;
  using LevelFlowTest::mgr;
  using LevelFlowTest::server;
  void SetUp() override {
    LevelFlowTest::SetUp();
    services->AddComponent<EffectsLoader>();
    mgr->IsInLobby = false;
    mgr->KillLocking = false;
    GameSelector::map_game_mode = MapGameMode::Parkour;
    race = mgr->gameObject()->AddComponent<ParkourGameMgr>();
  }
  // `n` racers on seats 1..n; seat 1 is the local one.
  void Racers(int n) {
    for (int seat = 1; seat <= n; ++seat) racers.push_back(Seat(seat, seat == 1));
  }
  // A finish with `anchors` kinematic bodies on its children.
  SyncMapObjectParkourFinalPoint* Finish(int anchors, float z = -20) {
    rt::GameObject* go = rt::GameObject::Create("Finish");
    go->SetActive(false);
    go->transform()->SetPosition({0, 1, z});
    go->AddComponent<rt::BoxCollider>()->SetIsTrigger(true);
    for (int i = 0; i < anchors; ++i) {
      rt::GameObject* a = rt::GameObject::Create("Anchor" + std::to_string(i + 1), go->transform());
      a->transform()->SetLocalPosition({0, 0, float(i)});
      a->AddComponent<rt::Rigidbody>()->SetIsKinematic(true);
    }
    auto* point = go->AddComponent<SyncMapObjectParkourFinalPoint>();
    go->SetActive(true);
    Frames(1);
    return point;
  }
  void Touch(PlayerRootScript* p) { race->ReachFinalPoint(p->GetComponentInChildren<rt::Collider>()); }
  // Real time only: the round clock moves, the frame-timed countdown does not.
  void Later(double seconds) { clock.Advance(seconds); }
  // Battle messages of `type` sent so far.
  std::vector<Bytes> Sent(MsgType type) const {
    std::vector<Bytes> out;
    for (const auto& b : session->sent)
      if (b.size() >= 2 && b[1] == uint8_t(type)) out.push_back(b);
    return out;
  }
  static float FloatAt(const Bytes& b, size_t at) {
    float f = 0;
    std::memcpy(&f, b.data() + at, 4);
    return f;
  }
  ParkourTotalFinalData* Total(PlayerRootScript* p) {
    for (auto& e : race->_all_total_final_datas)
      if (e.who.get() == p) return &e;
    return nullptr;
  }
  void Online(bool host) {
    session = Network(host);
    Frames(1);
  }

  ParkourGameMgr* race = nullptr;
  std::vector<PlayerRootScript*> racers;
  std::shared_ptr<RecordingBattleSession> session = std::make_shared<RecordingBattleSession>();
};

struct RaceCase {
  const char* name;
  int racers;
  // 0 offline, 1 online host, 2 online non-host.
  int net;
  void (*run)(ParkourRaceTest& t);
};

class ParkourRaceScenario : public ParkourRaceTest, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(ParkourRaceScenario, Runs) {
  const RaceCase& c = GetParam();
  Racers(c.racers);
  Finish(4);
  if (c.net) Online(c.net == 1);
  race->GameStart();
  c.run(*this);
}

// ---- the scenarios ----

void EarlyTouchIsBroadcastButAppliedByNoOne(ParkourRaceTest& t) {
  PlayerRootScript* me = t.racers[0];
  t.Later(12);
  t.Touch(me);
  const auto finishes = t.Sent(MsgType::GAME_PARKOUR_REACH_FINAL_POINT);
  ASSERT_EQ(finishes.size(), 1u) << "the host decides a finish after 10 s";
  ASSERT_EQ(finishes[0].size(), 2u + 5u);
  EXPECT_EQ(finishes[0][2], 1) << "seat";
  EXPECT_NEAR(ParkourRaceTest::FloatAt(finishes[0], 3), 12, 0.05);
  EXPECT_TRUE(t.race->_all_final_datas.empty()) << "no client counts a finish before 15 s";
  EXPECT_EQ(me->info->num_final_point, 0);
  t.Later(3.1);
  t.Touch(me);
  ASSERT_EQ(t.race->_all_final_datas.size(), 1u);
  EXPECT_EQ(me->info->num_final_point, 1);
  EXPECT_NEAR(t.race->_all_final_datas[0].time, 15.1, 0.05);
  EXPECT_EQ(t.Total(me)->totalScore, 5);
  t.Touch(me);
  EXPECT_EQ(t.Sent(MsgType::GAME_PARKOUR_REACH_FINAL_POINT).size(), 2u) << "a finished racer touches in vain";
}

void TwoOfThreeFinish(ParkourRaceTest& t) {
  PlayerRootScript *a = t.racers[1], *b = t.racers[2], *c = t.racers[0];
  t.Later(40 - 5.0 / 60);
  t.Touch(a);
  EXPECT_TRUE(t.race->has_count_down_10_start) << "the first finish starts the final count";
  t.Frames(5 * 60);
  t.Touch(b);
  t.Frames(5 * 60 - 2);
  EXPECT_FALSE(t.race->HasProcessCurrentRound) << "ten seconds after the first finish, not before";
  t.Frames(3);
  EXPECT_TRUE(t.race->HasProcessCurrentRound);
  struct Want {
    PlayerRootScript* who;
    int score;
    float time;
  } wants[] = {{a, 5, 40}, {b, 3, 45}, {c, 0, 50}};
  for (const Want& w : wants) {
    ParkourTotalFinalData* total = t.Total(w.who);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->totalScore, w.score);
    EXPECT_NEAR(total->time, w.time, 0.1);
  }
  EXPECT_EQ(t.race->RoundNum, 2);
  EXPECT_EQ(t.race->playerNum, 3);
  EXPECT_FALSE(t.race->_has_process_game_result);
  t.Frames(62);
  EXPECT_EQ(t.Custom(*t.session, CustomMsgType::load_scene_level).size(), 1u) << "the host asks for the next level";
}

void AllFinish(ParkourRaceTest& t) {
  t.Later(20);
  for (PlayerRootScript* p : t.racers) t.Touch(p);
  EXPECT_FALSE(t.race->HasProcessCurrentRound);
  t.Frames(1);
  EXPECT_TRUE(t.race->HasProcessCurrentRound) << "the round ends on the next frame";
  for (int seat = 1; seat <= 4; ++seat)
    EXPECT_EQ(t.Total(t.racers[size_t(seat - 1)])->totalScore, ParkourGameMgr::RankToScore(seat));
}

void NobodyFinishes(ParkourRaceTest& t) {
  t.Later(109.9);
  t.Frames(1);
  EXPECT_FALSE(t.race->has_count_down_10_start);
  t.Later(0.2);
  t.Frames(1);
  EXPECT_TRUE(t.race->has_count_down_10_start) << "ten seconds before the limit";
  t.Frames(600);
  ASSERT_TRUE(t.race->HasProcessCurrentRound);
  for (PlayerRootScript* p : t.racers) {
    EXPECT_NEAR(t.Total(p)->time, 120, 1e-3) << "the full limit";
    EXPECT_EQ(t.Total(p)->totalScore, 0);
  }
  EXPECT_EQ(t.race->_all_final_datas.size(), 0u) << "the next round starts with an empty list";
}

void OneCharacterLeft(ParkourRaceTest& t) {
  t.Later(110.1);
  t.Frames(602);
  EXPECT_TRUE(t.race->HasProcessCurrentRound);
  EXPECT_TRUE(t.race->_has_process_game_result) << "one racer: the match ends";
  EXPECT_EQ(t.race->playerNum, 0) << "never taken";
  EXPECT_EQ(t.race->RoundNum, 2);
  EXPECT_EQ(t.Sent(MsgType::GAME_PARKOUR_PROCESS_RESULT).size(), 1u);
  EXPECT_TRUE(t.Custom(*t.session, CustomMsgType::load_scene_level).empty());
}

void NewHostAfterTheRoundEnd(ParkourRaceTest& t) {
  t.Later(110.1);
  t.Frames(602);
  ASSERT_TRUE(t.race->HasProcessCurrentRound);
  t.Frames(70);
  EXPECT_TRUE(t.Custom(*t.session, CustomMsgType::load_scene_level).empty()) << "not the host's request";
  // A parkour level for the game manager's host hand-over.
  rt::GameObject* go = rt::GameObject::Create("RaceLevel");
  auto* level = go->AddComponent<SceneLevelInfo>();
  level->mode = MapGameMode::Parkour;
  t.Frames(1);
  t.server->SetHost();
  t.mgr->OnHost();
  t.Frames(62);
  const auto asked = t.Custom(*t.session, CustomMsgType::load_scene_level);
  ASSERT_EQ(asked.size(), 1u);
  const Bytes want{1,
                   uint8_t(MsgType::CUSTOM_CMD),
                   uint8_t(CustomMsgType::load_scene_level),
                   30,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0};
  EXPECT_EQ(asked[0], want) << "map index 30, king 0, custom 0";
}

void Offline(ParkourRaceTest& t) {
  PlayerRootScript* me = t.racers[0];
  t.Later(14.9);
  t.Touch(me);
  EXPECT_TRUE(t.race->_all_final_datas.empty()) << "offline the gate is 15 s";
  t.Later(0.2);
  t.Touch(me);
  ASSERT_EQ(t.race->_all_final_datas.size(), 1u);
  t.Later(200);
  t.Frames(700);
  EXPECT_FALSE(t.race->HasProcessCurrentRound) << "no rounds offline";
  EXPECT_FALSE(t.race->has_count_down_10_start && t.race->time_since_count_down_start >= 10);
}

void NonHostTouchesInVain(ParkourRaceTest& t) {
  t.Later(30);
  t.Touch(t.racers[0]);
  EXPECT_TRUE(t.Sent(MsgType::GAME_PARKOUR_REACH_FINAL_POINT).empty());
  EXPECT_TRUE(t.race->_all_final_datas.empty());
  t.race->SyncReachFinalPoint(1, 30);
  EXPECT_EQ(t.race->_all_final_datas.size(), 1u) << "the host's word counts";
}

// The match's result from another client (the host's count ran out first) reaches a client still
// in the last round: it closes that round first, so that the non-finishers carry the round's
// penalty in its totals as in the sender's.
void ResultHeardInTheLastRound(ParkourRaceTest& t) {
  t.race->RoundNum = DevConfig::ParkourRoundNum();
  t.Later(20);
  t.race->SyncReachFinalPoint(2, 20);
  t.Frames(60);
  ASSERT_FALSE(t.race->HasProcessCurrentRound) << "its own count still runs";
  t.session->Receive(*Msg::MsgGameParkourProcessResult());
  t.Frames(1);
  EXPECT_TRUE(t.race->_has_process_game_result);
  EXPECT_TRUE(t.race->HasProcessCurrentRound);
  EXPECT_EQ(t.race->RoundNum, DevConfig::ParkourRoundNum() + 1) << "past the last round";
  EXPECT_EQ(t.race->_all_final_datas.size(), 3u) << "the round's list holds the non-finishers";
  struct Want {
    PlayerRootScript* who;
    int score;
    float time;
  } wants[] = {{t.racers[1], 5, 20}, {t.racers[0], 0, 30}, {t.racers[2], 0, 30}};
  for (const Want& w : wants) {
    ParkourTotalFinalData* total = t.Total(w.who);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->totalScore, w.score);
    EXPECT_NEAR(total->time, w.time, 1e-3) << "the first finish and the final ten seconds";
  }
  EXPECT_TRUE(t.Sent(MsgType::GAME_PARKOUR_PROCESS_RESULT).empty()) << "heard, not sent again";
}

void BadTimesAreIgnored(ParkourRaceTest& t) {
  t.Later(30);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), -1.0f, std::numeric_limits<float>::infinity()})
    t.race->SyncReachFinalPoint(2, bad);
  EXPECT_TRUE(t.race->_all_final_datas.empty());
  EXPECT_TRUE(t.race->_all_total_final_datas.empty());
}

struct WantTotal {
  int seat;
  int score;
  float time;
};
void ExpectTotals(ParkourRaceTest& t, std::initializer_list<WantTotal> wants) {
  for (const WantTotal& w : wants) {
    ParkourTotalFinalData* total = t.Total(t.racers[size_t(w.seat - 1)]);
    ASSERT_NE(total, nullptr) << "seat " << w.seat;
    EXPECT_EQ(total->totalScore, w.score) << "seat " << w.seat;
    EXPECT_NEAR(total->time, w.time, 1e-3) << "seat " << w.seat;
  }
}
// The closed round's list as (seat, time, score).
std::vector<std::tuple<int, float, int>> Closed(const ParkourRaceTest& t) {
  std::vector<std::tuple<int, float, int>> out;
  for (const ParkourFinalData& d : t.race->closedRoundDatas)
    out.emplace_back(d.who ? d.who->info->id_in_room : 0, d.time, int(d.score));
  return out;
}
using Row = std::tuple<int, float, int>;

// A host finish that reaches this client after its own count closed the round joins that round:
// the place and points it had on the host, the others' penalty from the first time; the next round
// starts clean.
void LateFinishJoinsTheClosedRound(ParkourRaceTest& t) {
  t.Later(20);
  t.race->SyncReachFinalPoint(2, 20);
  t.Frames(601);
  ASSERT_TRUE(t.race->HasProcessCurrentRound) << "closed by its own count";
  EXPECT_EQ(Closed(t), (std::vector<Row>{{2, 20.f, 5}, {1, 0.f, 0}, {3, 0.f, 0}}));
  const int32_t edits = t.race->closedRoundEdits;
  t.race->SyncReachFinalPoint(3, 29.75f);
  EXPECT_EQ(Closed(t), (std::vector<Row>{{2, 20.f, 5}, {3, 29.75f, 3}, {1, 0.f, 0}}));
  EXPECT_NE(t.race->closedRoundEdits, edits);
  ExpectTotals(t, {{2, 5, 20}, {3, 3, 29.75f}, {1, 0, 30}});
  t.race->SyncReachFinalPoint(3, 29.75f);
  ExpectTotals(t, {{3, 3, 29.75f}, {1, 0, 30}});
  EXPECT_TRUE(t.race->_all_final_datas.empty()) << "not in the next round's list";
  EXPECT_EQ(t.race->RoundNum, 2);
  t.race->GameStart();
  t.Later(16);
  t.race->SyncReachFinalPoint(1, 16);
  ASSERT_EQ(t.race->_all_final_datas.size(), 1u) << "the new round counts its own";
  ExpectTotals(t, {{1, 5, 46}, {3, 3, 29.75f}});
  EXPECT_EQ(t.race->closedRoundNum, 1);
}

// Nobody had finished when this client closed the round: every racer had the full limit. A late
// first finish sets the others' penalty to its time plus the final ten seconds, as on the host.
void LateFirstFinishAfterAnEmptyClose(ParkourRaceTest& t) {
  t.Later(110.1);
  t.Frames(602);
  ASSERT_TRUE(t.race->HasProcessCurrentRound);
  ExpectTotals(t, {{1, 0, 120}, {2, 0, 120}, {3, 0, 120}, {4, 0, 120}});
  t.race->SyncReachFinalPoint(4, 119.5f);
  t.race->SyncReachFinalPoint(2, 119.75f);
  EXPECT_EQ(Closed(t), (std::vector<Row>{{4, 119.5f, 5}, {2, 119.75f, 3}, {1, 0.f, 0}, {3, 0.f, 0}}));
  ExpectTotals(t, {{4, 5, 119.5f}, {2, 3, 119.75f}, {1, 0, 129.5f}, {3, 0, 129.5f}});
}

// The next level arrives while this client's count still runs (the host's ran out first): the
// round closes as the count would have closed it, and nothing asks for another level.
void TheNextLevelClosesTheRound(ParkourRaceTest& t) {
  t.Later(20);
  t.race->SyncReachFinalPoint(2, 20);
  t.Frames(300);
  ASSERT_FALSE(t.race->HasProcessCurrentRound);
  t.race->GameStart();
  EXPECT_EQ(t.race->closedRounds, 1);
  EXPECT_EQ(Closed(t), (std::vector<Row>{{2, 20.f, 5}, {1, 0.f, 0}, {3, 0.f, 0}}));
  ExpectTotals(t, {{2, 5, 20}, {1, 0, 30}, {3, 0, 30}});
  EXPECT_EQ(t.race->RoundNum, 2);
  EXPECT_FALSE(t.race->HasProcessCurrentRound) << "the new round runs";
  EXPECT_TRUE(t.race->_all_final_datas.empty());
  t.Frames(120);
  EXPECT_TRUE(t.Custom(*t.session, CustomMsgType::load_scene_level).empty()) << "the level is here already";
}

// The host's finishes count by the host's round clock, whatever this client's own clock says.
void TheGateIsTheDecidersClock(ParkourRaceTest& t) {
  t.Later(14.5);
  t.race->SyncReachFinalPoint(2, 15.02f);
  ASSERT_EQ(t.race->_all_final_datas.size(), 1u) << "counted on the host at 15.02 s";
  t.Later(10);
  t.race->SyncReachFinalPoint(3, 14.98f);
  EXPECT_EQ(t.race->_all_final_datas.size(), 1u) << "before the gate on the host";
}

// This client's count closes the last round: it waits for the host's result, taking the host's
// late finishes meanwhile, and sends none of its own.
void TheLastRoundWaitsForTheHostsResult(ParkourRaceTest& t) {
  t.race->RoundNum = DevConfig::ParkourRoundNum();
  t.Later(20);
  t.race->SyncReachFinalPoint(2, 20);
  t.Frames(601);
  ASSERT_TRUE(t.race->HasProcessCurrentRound);
  EXPECT_FALSE(t.race->_has_process_game_result) << "the host's result is waited for";
  t.race->SyncReachFinalPoint(1, 29.5f);
  EXPECT_EQ(Closed(t), (std::vector<Row>{{2, 20.f, 5}, {1, 29.5f, 3}, {3, 0.f, 0}}));
  EXPECT_EQ(t.race->_all_final_datas.size(), 3u) << "past the last round the current list is the closed one";
  t.Later(5);
  t.Frames(60);
  t.session->Receive(*Msg::MsgGameParkourProcessResult());
  t.Frames(1);
  EXPECT_TRUE(t.race->_has_process_game_result);
  ExpectTotals(t, {{2, 5, 20}, {1, 3, 29.5f}, {3, 0, 30}});
  t.Later(40);
  t.Frames(2);
  EXPECT_TRUE(t.Sent(MsgType::GAME_PARKOUR_PROCESS_RESULT).empty()) << "the host's result, not its own";
}

// No result from the host in time, or this client became host meanwhile: it sends its own.
void NoHostResult(ParkourRaceTest& t, bool becomesHost) {
  t.race->RoundNum = DevConfig::ParkourRoundNum();
  t.Later(20);
  t.race->SyncReachFinalPoint(2, 20);
  t.Frames(601);
  ASSERT_TRUE(t.race->HasProcessCurrentRound);
  t.Later(25);
  t.Frames(1);
  EXPECT_FALSE(t.race->_has_process_game_result);
  if (becomesHost) {
    t.server->SetHost();
    t.race->OnBeginHost();
  } else {
    t.Later(6);
  }
  t.Frames(62);
  EXPECT_TRUE(t.race->_has_process_game_result);
  EXPECT_EQ(t.Sent(MsgType::GAME_PARKOUR_PROCESS_RESULT).size(), 1u);
  EXPECT_TRUE(t.Custom(*t.session, CustomMsgType::load_scene_level).empty()) << "no level after the last round";
}
void WithoutTheHostsResultItSendsItsOwn(ParkourRaceTest& t) { NoHostResult(t, false); }
void BecomingHostWhileWaitingSendsTheResult(ParkourRaceTest& t) { NoHostResult(t, true); }

const RaceCase kRaceCases[] = {
    {"EarlyTouch", 4, 1, EarlyTouchIsBroadcastButAppliedByNoOne},
    {"TwoOfThree", 3, 1, TwoOfThreeFinish},
    {"AllFinish", 4, 1, AllFinish},
    {"NobodyFinishes", 4, 1, NobodyFinishes},
    {"OneLeft", 1, 1, OneCharacterLeft},
    {"NewHost", 4, 2, NewHostAfterTheRoundEnd},
    {"Offline", 4, 0, Offline},
    {"NonHost", 4, 2, NonHostTouchesInVain},
    {"BadTimes", 4, 2, BadTimesAreIgnored},
    {"ResultHeardInTheLastRound", 3, 2, ResultHeardInTheLastRound},
    {"LateFinish", 3, 2, LateFinishJoinsTheClosedRound},
    {"LateFirstFinish", 4, 2, LateFirstFinishAfterAnEmptyClose},
    {"NextLevelCloses", 3, 2, TheNextLevelClosesTheRound},
    {"HostNextLevelAsksNothing", 3, 1, TheNextLevelClosesTheRound},
    {"GateOfTheDecider", 4, 2, TheGateIsTheDecidersClock},
    {"LastRoundWaits", 3, 2, TheLastRoundWaitsForTheHostsResult},
    {"NoHostResult", 3, 2, WithoutTheHostsResultItSendsItsOwn},
    {"HostWhileWaiting", 3, 2, BecomingHostWhileWaitingSendsTheResult},
};

INSTANTIATE_TEST_SUITE_P(Race, ParkourRaceScenario, ::testing::ValuesIn(kRaceCases),
                         [](const ::testing::TestParamInfo<RaceCase>& i) { return std::string(i.param.name); });

TEST(ParkourRankToScore, PlacesScoreFiveThreeTwoOneThenNothing) {
  const int want[] = {0, 5, 3, 2, 1, 0, 0};
  for (int place = 1; place <= 6; ++place) EXPECT_EQ(ParkourGameMgr::RankToScore(place), want[place]) << place;
}

TEST_F(ParkourRaceTest, FourAnchorsPinTheKneeFewerFreezeTheHip) {
  Racers(2);
  Online(true);
  for (int anchors : {4, 3}) {
    SCOPED_TRACE(anchors);
    SyncMapObjectParkourFinalPoint* finish = Finish(anchors, -20 - float(anchors) * 10);
    race->GameStart();
    PlayerRootScript* p = racers[1];
    p->hipRig->SetIsKinematic(false);
    Later(20);
    Touch(p);
    ASSERT_EQ(p->info->num_final_point, 1);
    EXPECT_FALSE(p->info->CanTakeDamage);
    EXPECT_TRUE(race->HasBindJoint[1]);
    if (anchors == 4) {
      ASSERT_EQ(race->joints.size(), 1u);
      rt::ConfigurableJoint* joint = race->joints[0].get();
      ASSERT_NE(joint, nullptr);
      EXPECT_EQ(joint->gameObject(), finish->rigs[1]->gameObject()) << "seat 2 takes the second anchor";
      EXPECT_EQ(joint->connectedBody(), p->GetComponentInChildren<TagPlayerLeftKnee>()->GetComponent<rt::Rigidbody>());
      EXPECT_EQ(joint->xMotion(), rt::ConfigurableJointMotion::Locked);
      EXPECT_EQ(joint->angularXMotion(), rt::ConfigurableJointMotion::Free);
      EXPECT_FALSE(p->hipRig->isKinematic());
    } else {
      EXPECT_TRUE(race->joints.empty()) << "the previous round's pins are gone";
      EXPECT_TRUE(p->hipRig->isKinematic());
    }
    Touch(p);
    EXPECT_EQ(race->_all_final_datas.size(), 1u) << "a pinned racer touches in vain";
    Frames(700);
  }
}

TEST_F(ParkourRaceTest, TheNewestOfTwoFinishPointsReports) {
  Racers(1);
  SyncMapObjectParkourFinalPoint* first = Finish(4, -20);
  rt::Ref<SyncMapObjectParkourFinalPoint> older(first);
  SyncMapObjectParkourFinalPoint* second = Finish(4, -40);
  EXPECT_EQ(SyncMapObjectParkourFinalPoint::ins(), second);
  EXPECT_FALSE(older) << "the older finish goes";
  EXPECT_EQ(second->rigs.size(), 4u);
}

// ---- the battle loop's rows ----

TEST_F(ParkourRaceTest, TheLoopHandsTheRaceMessagesToTheRaceManager) {
  Racers(2);
  Finish(4);
  Online(false);
  race->GameStart();
  const float start = race->time_start;
  testsupport::LogCapture log;

  // 30: the host's clock re-bases the start; a bad value is dropped.
  Later(5);
  session->Receive(*Msg::MsgGameParkourSyncStatus(20));
  Frames(1);
  EXPECT_NEAR(Now() - race->time_start, 20, 0.01);
  const float rebased = race->time_start;
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), -3.0f})
    session->Receive(*Msg::MsgGameParkourSyncStatus(bad));
  Frames(1);
  EXPECT_EQ(race->time_start, rebased);
  EXPECT_NE(race->time_start, start);

  // 31: a finish by seat.
  session->Receive(*Msg::MsgGameParkourReachFinalPoint(2, 19.5f));
  Frames(1);
  ASSERT_EQ(race->_all_final_datas.size(), 1u);
  EXPECT_EQ(race->_all_final_datas[0].who.get(), racers[1]);
  EXPECT_FLOAT_EQ(race->_all_final_datas[0].time, 19.5f);

  // 49: the round and the totals; a count larger than the body reads what is there, at most four.
  auto round = Msg::MsgGameParkourRound(3, std::numeric_limits<int32_t>::max());
  round->WriteInt64(racers[0]->info->luuid()).WriteInt32(7);
  round->WriteInt64(racers[1]->info->luuid()).WriteInt32(9);
  round->WriteInt32(1);  // a torn entry: too short to read
  session->Receive(*round);
  Frames(1);
  EXPECT_EQ(race->RoundNum, 3);
  EXPECT_EQ(Total(racers[0])->totalScore, 7);
  EXPECT_EQ(Total(racers[1])->totalScore, 9);
  EXPECT_EQ(log.Count(rt::LogType::Warning, "2147483647"), 1);

  // 32: the match result runs once.
  session->Receive(*Msg::MsgGameParkourProcessResult());
  Frames(1);
  EXPECT_TRUE(race->_has_process_game_result);
}

}  // namespace
}  // namespace leveltest

namespace leveltest {
namespace {

// The final ten seconds in front of the camera: 10 .. 1, one a second, on every screen but the
// first finisher's own; a local finish removes it at once.
TEST_F(ParkourRaceTest, TheFinalCountShowsTenToOneExceptOnTheFirstFinishersScreen) {
  Racers(3);
  Finish(4);
  Online(true);
  const struct {
    const char* name;
    int first;   // index of the first finisher
    int second;  // -1: none
    std::vector<std::string> texts;
  } cases[] = {
      {"another racer first", 1, -1, {"10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}},
      {"the local racer first", 0, -1, {}},
      {"the local racer finishes during the count", 1, 0, {"10", "9", "8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    race->GameStart();
    Later(20);
    Touch(racers[size_t(c.first)]);
    std::vector<std::string> texts;
    for (int frame = 0; frame < 11 * 60 && !race->HasProcessCurrentRound; ++frame) {
      if (c.second >= 0 && frame == int(2.5 * 60)) {
        Touch(racers[size_t(c.second)]);
        EXPECT_FALSE(race->CountDown10Shown()) << "gone at once";
      }
      ParkourCountDown10* script = race->count_down_10_script.get();
      if (race->CountDown10Shown() && script && script->text && (texts.empty() || texts.back() != script->text->text()))
        texts.push_back(script->text->text());
      Frames(1);
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_FALSE(race->CountDown10Shown());
    Frames(120);
  }
}

}  // namespace
}  // namespace leveltest

namespace leveltest {
namespace {

// The largest distance between the two ends of any of the racer's own joints.
float LargestJointGap(PlayerRootScript* p) {
  float largest = 0;
  for (rt::Joint* j : p->GetComponentsInChildren<rt::Joint>(true)) {
    rt::Rigidbody* other = j->connectedBody();
    if (!other) continue;
    const float gap =
        (j->transform()->TransformPoint(j->anchor()) - other->transform()->TransformPoint(j->connectedAnchor()))
            .magnitude();
    largest = std::max(largest, gap);
  }
  return largest;
}

// Racers reach the flag jumping: the knee is pinned in the air, and the body systems that keep a
// racer standing pull the rest of it from the pin. The racer hangs at the pin in one piece.
TEST_F(ParkourRaceTest, ARacerPinnedInTheAirStaysWhole) {
  Racers(2);
  Finish(4);
  Online(true);
  race->GameStart();
  PlayerRootScript* p = racers[1];
  Frames(120);
  const float standing = LargestJointGap(p);
  CharacterPlacement::MoveBodies(p, {0, 2.5f, 0});
  Later(20);
  Touch(p);
  ASSERT_EQ(race->joints.size(), 1u);
  float largest = 0;
  for (int frame = 0; frame < 600; ++frame) {
    Frames(1);
    largest = std::max(largest, LargestJointGap(p));
  }
  EXPECT_LT(largest, 0.25f) << "standing " << standing;
  EXPECT_GT(Hip(p).y, 1.5f) << "held up by the pin";
}

}  // namespace
}  // namespace leveltest
