// The boss forms of a character: hit points and bars from the boss table by room size, the boss
// displays and bar, what the room hears, and the way back.
#include <algorithm>
#include <cstring>
#include <limits>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "tests/characters/fight_fixture.h"
#include "game/core/game_mgr.h"
#include "game/modes/boss_displays.h"
#include "game/modes/ui_boss_health.h"
#include "runtime/ui/canvas.h"

namespace chartest {
namespace {

// Characters are switched into and out of the boss forms, by direct call or by a received message,
// and the hit points, displays, bar and sent messages are compared. Room builds the manager whose
// character list the tests pick from, and Bar builds the single health bar that the static
// UIBossHealth calls act on. Tests that need a session open it before Room, and tests that need
// the bar create it before a form changes.
class BossForm : public FightTest {
 protected:
  // Seat n ends up at index n - 1 of the list, and only seat 1 is the local user's. Seats stand
  // three apart: -3, 0, 3 and so on.
  GameMgr* Room(int fighters) {
    GameMgr* mgr = scene->AddComponent<GameMgr>();
    for (int seat = 1; seat <= fighters; ++seat)
      mgr->characterAllList.emplace_back(Fighter(seat, 3.0f * float(seat) - 6, 1, seat == 1));
    Settle();
    return mgr;
  }
  // The image is assigned before the frame is run. After that frame the bar's object is inactive
  // until a boss appears.
  UIBossHealth* Bar() {
    rt::GameObject* go = rt::GameObject::Create("BossBar");
    auto* bar = go->AddComponent<UIBossHealth>();
    bar->img = go->AddComponent<rt::Image>();
    Frames(1);
    return bar;
  }
  static PlayerRootScript* At(GameMgr* mgr, size_t i) { return mgr->characterAllList[i].get(); }
  // Two header bytes, then the float's four bytes copied as they lie in memory, starting at offset
  // 2.
  static Bytes BossHealth(float hp) {
    Bytes b{1, uint8_t(MsgType::GAME_3V1BOSS_MAXHEALTH), 0, 0, 0, 0};
    std::memcpy(b.data() + 2, &hp, 4);
    return b;
  }
};

TEST_F(BossForm, TheBossIsSturdierInSmallRooms) {
  // The hit points do not simply fall with room size: a lone fighter gets 2000, as in a room of
  // four, and the peak of 2200 is at two.
  struct Case {
    int fighters;
    float hp;
  } const cases[] = {{1, 2000}, {2, 2200}, {3, 2100}, {4, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fighters);
    GameMgr* mgr = Room(c.fighters);
    PlayerRootScript* boss = At(mgr, 0);
    boss->ChangeToBoss();
    EXPECT_TRUE(boss->flyAble);
    EXPECT_FLOAT_EQ(boss->health->fullHp, c.hp);
    EXPECT_EQ(Hp(boss), c.hp);
    EXPECT_EQ(boss->health->curBloodBars, 4);
    EXPECT_EQ(mgr->BossController.get(), boss);
    // Clears the room for the next pass. The characters go first because the loop walks a list
    // that the manager owns.
    for (auto& ref : mgr->characterAllList) rt::Object::DestroyImmediate(ref->gameObject());
    rt::Object::DestroyImmediate(mgr);
  }
}

TEST_F(BossForm, OnlyTheHostTellsTheBossHitPointsAndOnlyTheOwnerItsStatus) {
  for (bool host : {true, false}) {
    SCOPED_TRACE(host);
    auto session = Network(host);
    GameMgr* mgr = Room(2);
    At(mgr, 0)->ChangeToBoss();  // the local user's
    At(mgr, 1)->ChangeToBoss();
    auto health = OfType(*session, MsgType::GAME_3V1BOSS_MAXHEALTH);
    // Both fighters became bosses in a room of two, so the host sends 2200 twice, once for each; a
    // client that is not the host sends none.
    EXPECT_EQ(health, host ? std::vector<Bytes>(2, BossHealth(2200)) : std::vector<Bytes>{});
    const Bytes becameBoss{1, uint8_t(MsgType::CUSTOM_CMD), uint8_t(CustomMsgType::_game_logic_root_), 8, 0, 1};
    auto logic = OfType(*session, MsgType::CUSTOM_CMD);
    // Two characters changed form, yet the status goes out once, for the local one, whether or not
    // this client is the host.
    EXPECT_EQ(std::count(logic.begin(), logic.end(), becameBoss), 1);
    for (auto& ref : mgr->characterAllList) rt::Object::DestroyImmediate(ref->gameObject());
    rt::Object::DestroyImmediate(mgr);
    rt::Object::DestroyImmediate(server->gameObject());
  }
}

TEST_F(BossForm, DisplaysAndTheBarFollowTheForm) {
  UIBossHealth* bar = Bar();
  ASSERT_FALSE(bar->gameObject()->activeSelf());
  GameMgr* mgr = Room(3);
  PlayerRootScript* boss = At(mgr, 0);
  PlayerRootScript* other = At(mgr, 1);
  ASSERT_FALSE(boss->bossAim->gameObject()->activeSelf());
  boss->ChangeToBoss();
  EXPECT_TRUE(boss->bossParticle->gameObject()->activeSelf());
  EXPECT_TRUE(boss->bossAim->gameObject()->activeSelf());
  EXPECT_FALSE(boss->bossNormal->gameObject()->activeSelf());
  EXPECT_TRUE(bar->gameObject()->activeSelf());
  // 1050 is half of the 2100 a room of three gives, but the bar is expected at 0.35: the fill is
  // not the plain share of hit points.
  boss->health->SetHp(1050);
  Frames(1);
  EXPECT_FLOAT_EQ(bar->img->fillAmount(), 0.35f);
  // Leaving the form on another character leaves the boss named.
  other->CancleBoss();
  EXPECT_EQ(mgr->BossController.get(), boss);
  boss->CancleBoss();
  EXPECT_FALSE(boss->flyAble);
  EXPECT_EQ(mgr->BossController.get(), nullptr);
  EXPECT_EQ(Hp(boss), 100);
  EXPECT_EQ(boss->health->fullHp, 100);
  EXPECT_FALSE(boss->bossAim->gameObject()->activeSelf());
  EXPECT_FALSE(bar->gameObject()->activeSelf());
  // The hidden bar is left full, not at the last boss's rate.
  EXPECT_FLOAT_EQ(bar->img->fillAmount(), 1);
}

TEST_F(BossForm, TheGroundFormTakesTheTablesOtherColumns) {
  UIBossHealth* bar = Bar();
  GameMgr* mgr = Room(2);
  PlayerRootScript* p = At(mgr, 1);
  p->ChangeToBossNormal();
  EXPECT_FALSE(p->flyAble);
  EXPECT_EQ(Hp(p), 200);
  EXPECT_EQ(p->health->curBloodBars, 2);
  UIBossHealth::ActiveBoss();
  p->CancleBossNormal();
  EXPECT_EQ(Hp(p), 100);
  EXPECT_EQ(p->health->curBloodBars, 1);
  EXPECT_FALSE(bar->gameObject()->activeSelf());
}

TEST_F(BossForm, TheRoomAnnouncesChangesAndTheBossHitPoints) {
  auto session = Network(false);
  GameMgr* mgr = Room(2);
  PlayerRootScript* p = At(mgr, 1);
  Bytes toBoss{1, uint8_t(MsgType::PLAYER_CHANGE_TO_BOSS)};
  // The number is a seat, counted from 1, so 2 means the fighter at index 1. The later message
  // with 1 means index 0.
  PutInt(toBoss, 2);
  session->Receive(toBoss);
  Frames(1);
  ASSERT_TRUE(p->flyAble);
  // This message names no seat; the value must reach the current boss and leave the other fighter
  // at 100.
  session->Receive(BossHealth(4321));
  Frames(1);
  EXPECT_FLOAT_EQ(p->health->fullHp, 4321);
  EXPECT_FLOAT_EQ(At(mgr, 0)->health->fullHp, 100);
  // Not a number from the wire changes nothing.
  session->Receive(BossHealth(std::numeric_limits<float>::quiet_NaN()));
  Frames(1);
  EXPECT_FLOAT_EQ(p->health->fullHp, 4321);
  Bytes toNormal{1, uint8_t(MsgType::PLAYER_CHANGE_TO_BOSS_NORMAL)};
  PutInt(toNormal, 1);
  session->Receive(toNormal);
  Frames(1);
  EXPECT_EQ(Hp(At(mgr, 0)), 200);
}

TEST_F(BossForm, TheBarKeepsARateSetWithoutABoss) {
  UIBossHealth* bar = Bar();
  UIBossHealth::SetHpRate(0.4f);
  EXPECT_FLOAT_EQ(bar->img->fillAmount(), 0.4f);
  UIBossHealth::CancleBoss();
  EXPECT_FLOAT_EQ(bar->img->fillAmount(), 1);
  // With the bar gone, ins() gives null, and the static calls have to cope with that.
  rt::Object::DestroyImmediate(bar->gameObject());
  UIBossHealth::SetBoss(nullptr);  // no bar: nothing
  EXPECT_EQ(UIBossHealth::ins(), nullptr);
}

}  // namespace
}  // namespace chartest
