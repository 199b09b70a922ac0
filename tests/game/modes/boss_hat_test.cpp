// The boss hat of a three-against-one level: shown 5 s after it is made, taken by the first living
// character to touch it; the networked host broadcasts the boss and the challengers in the living
// list's order, offline only the toucher changes, a non-host waits for the host; a change message
// parks every hat; the level's runner registers its hat.
#include <gmock/gmock.h>

#include <utility>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "game/core/game_mgr.h"
#include "game/modes/change_to_boss_ticker.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "tests/game/level_flow_fixture.h"

namespace leveltest {
namespace {

class BossHatTest : public LevelFlowTest {
 protected:
  // A hat (body, collider, its look as first child) high above the lobby.
  static ChangeToBossTicker* MakeHat(const char* name = "Hat", rt::Vector3 at = {0, 8, 0}) {
    rt::GameObject* go = rt::GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->AddComponent<rt::Rigidbody>();
    go->AddComponent<rt::BoxCollider>();
    rt::GameObject::Create("Look", go->transform());
    return go->AddComponent<ChangeToBossTicker>();
  }
  // `p` touches the hat, as its head's contact would.
  static void Touch(ChangeToBossTicker* hat, PlayerRootScript* p) {
    rt::Collider* part = p->hip->GetComponent<rt::Collider>();
    ASSERT_TRUE(part);
    hat->OnCollisionEnter(rt::Collision(part, rt::Vector3::zero, {}));
  }
  // Four fighters; the first is this client's.
  std::vector<PlayerRootScript*> Four() {
    std::vector<PlayerRootScript*> all;
    for (int seat = 1; seat <= 4; ++seat) all.push_back(Seat(seat, seat == 1));
    mgr->ReFindAllPlayers();
    return all;
  }
  // The boss changes sent: (type, synced id) in order.
  static std::vector<std::pair<int, int>> Changes(const RecordingBattleSession& s) {
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < s.sent.size(); ++i) {
      auto msg = s.SentMessage(i);
      if (msg->Type() == MsgType::PLAYER_CHANGE_TO_BOSS || msg->Type() == MsgType::PLAYER_CHANGE_TO_BOSS_NORMAL)
        out.emplace_back(int(msg->Type()), msg->Int());
    }
    return out;
  }
  // Parked: at (1000, 1000, 1000), give or take what it has fallen since.
  static bool Parked(ChangeToBossTicker* hat) { return (hat->transform()->position() - hat->posDestroy).magnitude() < 1; }
};

TEST_F(BossHatTest, TheHatIsHiddenForFiveSecondsThenDropsWithGravity) {
  ChangeToBossTicker* hat = MakeHat();
  EXPECT_EQ(ChangeToBossTicker::ins(), hat);
  Frames(294);  // 4.9 s
  EXPECT_FALSE(hat->mCollider->enabled()) << "no contact can come yet";
  EXPECT_FALSE(hat->hatGameObject->activeSelf());
  EXPECT_FALSE(hat->rig->useGravity());
  const float y = hat->transform()->position().y;
  EXPECT_FLOAT_EQ(y, 8);
  Frames(7);  // past 5 s
  EXPECT_TRUE(hat->mCollider->enabled());
  EXPECT_TRUE(hat->hatGameObject->activeSelf());
  EXPECT_TRUE(hat->rig->useGravity());
  Frames(30);
  EXPECT_LT(hat->transform()->position().y, y) << "it falls";
  rt::Object::DestroyImmediate(hat->gameObject());
  EXPECT_EQ(ChangeToBossTicker::ins(), nullptr);
}

TEST_F(BossHatTest, TheFirstLivingToucherTakesTheHatAsTheirRoleAllows) {
  struct Case {
    const char* name;
    int network;  // 0 offline, 1 host, 2 not host
    bool deadToucher;
    bool twice;  // a second character touches in the same frame
    std::vector<std::pair<int, int>> sent;
    bool bossForm, othersChallengers;
  };
  constexpr int kBoss = int(MsgType::PLAYER_CHANGE_TO_BOSS), kNormal = int(MsgType::PLAYER_CHANGE_TO_BOSS_NORMAL);
  const Case cases[] = {
      {"host, four living", 1, false, false, {{kBoss, 3}, {kNormal, 1}, {kNormal, 2}, {kNormal, 4}}, true, true},
      {"host, two touches in a frame", 1, false, true, {{kBoss, 3}, {kNormal, 1}, {kNormal, 2}, {kNormal, 4}}, true,
       true},
      {"host, a dead toucher", 1, true, false, {}, false, false},
      {"not host", 2, false, false, {}, false, false},
      {"offline", 0, false, false, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt::Statics::ResetAll();
    SetUp();
    std::shared_ptr<RecordingBattleSession> session;
    if (c.network) session = Network(c.network == 1);
    std::vector<PlayerRootScript*> all = Four();
    ChangeToBossTicker* hat = MakeHat();
    Frames(310);
    PlayerRootScript* toucher = all[2];
    if (c.deadToucher) toucher->info->isNotAlive = true;
    Touch(hat, toucher);
    if (c.twice) Touch(hat, all[3]);
    Frames(2);
    if (session) {
      EXPECT_EQ(Changes(*session), c.sent);
    }
    EXPECT_EQ(toucher->flyAble, c.bossForm);
    EXPECT_EQ(hat->HasUse, c.bossForm);
    for (PlayerRootScript* p : all) {
      if (p == toucher) continue;
      EXPECT_FALSE(p->flyAble);
      EXPECT_EQ(p->health->curBloodBars, c.othersChallengers ? 2 : 1) << p->info->id_in_room;
    }
    Frames(15);
    EXPECT_EQ(Parked(hat), c.bossForm) << "taken hats are parked by the host (offline too) 0.2 s later";
    EXPECT_EQ(hat->HasDestroy, c.bossForm);
    TearDown();
  }
}

TEST_F(BossHatTest, AChangeMessageParksEveryHatAtOnceOnAClientThatIsNotHost) {
  auto session = Network(false);
  std::vector<PlayerRootScript*> all = Four();
  ChangeToBossTicker* first = MakeHat("Hat1", {0, 8, 0});
  ChangeToBossTicker* second = MakeHat("Hat2", {0, 8, 4});
  auto msg = MsgStream::Create(MsgType::PLAYER_CHANGE_TO_BOSS, CustomMsgType::none);
  msg->WriteInt32(2);
  session->Receive(*msg);
  Frames(1);
  EXPECT_TRUE(all[1]->flyAble);
  for (ChangeToBossTicker* hat : {first, second}) {
    EXPECT_TRUE(hat->HasUse);
    EXPECT_TRUE(Parked(hat));
    EXPECT_FALSE(hat->HasDestroy) << "only the host parks it again";
  }
  // A hat taken already ignores a touch.
  Touch(first, all[0]);
  Frames(1);
  EXPECT_FALSE(all[0]->flyAble);
}

TEST_F(BossHatTest, TheLevelsRunnerRegistersItsHatAtTheEndOfTheFrame) {
  ChangeToBossTicker* hat = MakeHat();
  ChangeToBossTicker::SetIns(nullptr);
  rt::GameObject* level = rt::GameObject::Create("BossLevel");
  level->SetActive(false);
  level->AddComponent<SceneLevelInfo>();
  level->AddComponent<BossSceneRunner>();
  level->SetActive(true);
  ASSERT_EQ(SceneLevelInfo::GetLatestMapInfo(), level->GetComponent<SceneLevelInfo>());
  // The game manager raises the newest level's game-start event.
  GameMgr::OnCustomEventOnGameStart();
  EXPECT_EQ(ChangeToBossTicker::ins(), nullptr);
  Frames(1);
  EXPECT_EQ(ChangeToBossTicker::ins(), hat);
}

}  // namespace
}  // namespace leveltest
