// Health, shield and the level's kill zones: what a raised shield takes, when it may be raised
// again and what it tells the room; the kill zones through spawn protection; the host's arena
// limit; the half second after creation; the death and its listeners.
#include "characters/body/player_root_script.h"
#include "app/resources/weapons_loader.h"
#include "characters/combat/player_defence.h"
#include "combat/weapons/armed_forces_gun.h"
#include "characters/combat/player_info.h"
#include "tests/characters/fight_fixture.h"
#include "game/core/game_selector.h"
#include "maps/level/level_markers.h"
#include "runtime/physics/collider.h"

namespace chartest {
namespace {

class Health : public FightTest {
 protected:
  rt::Collider* StaticBox(const char* tag) {
    rt::GameObject* go = rt::GameObject::Create(tag);
    go->SetTag(tag);
    go->transform()->SetPosition({0, 0, 20});
    return go->AddComponent<rt::BoxCollider>();
  }
  static RigidbodiesBodyUnit* Unit(PlayerRootScript* p, int part) {
    return p->GetRigidbody(part)->GetComponent<RigidbodiesBodyUnit>();
  }
  static void MoveBy(PlayerRootScript* p, rt::Vector3 offset) {
    for (auto& rb : p->allRigidbodies) rb->SetPosition(rb->position() + offset);
  }
};

TEST_F(Health, ARaisedShieldTakesThePunchAndDelaysTheNextSwing) {
  PlayerRootScript* attacker = Fighter(1, -3, 1, true);
  PlayerRootScript* victim = Fighter(2, 3);
  Settle();
  PlayerDefence* shield = victim->playerDefence.get();
  shield->SyncStartBlock();  // raised by its owner's client
  ASSERT_TRUE(shield->isDefence);
  ASSERT_EQ(shield->hp, 100);
  Swinging(attacker);
  Touch(RightHand(attacker), PartCollider(victim, Part::T));
  EXPECT_EQ(Hp(victim), 100);
  EXPECT_EQ(shield->hp, 70);
  EXPECT_FLOAT_EQ(attacker->aggress->timeLeft, -1.5f);
  Frames(1);
  // Thrown back against its own aim on every client.
  EXPECT_LT(attacker->GetRigidbody(Part::T)->velocity().z, -10);

  // The local attacker's next unarmed swing needs 0.3 s more: 1.8 s after the block.
  PlayerAggress* a = attacker->aggress.get();
  a->timeStampingHitLeft = 10;
  const float blockedAt = rt::Time::time() - 1.0f / 60;
  float swungAt = -1;
  for (int f = 0; f < 150 && swungAt < 0; ++f) {
    const size_t before = a->_dopunch.size();
    a->timeStampingHitLeft = 10;
    a->Attack();
    if (a->_dopunch.size() > before) swungAt = rt::Time::time();
    Frames(1);
  }
  ASSERT_GT(swungAt, 0);
  EXPECT_NEAR(swungAt - blockedAt, 1.8f, 1.5f / 60);
}

TEST_F(Health, TheShieldRestsThreeSecondsAfterEachStart) {
  PlayerRootScript* own = Fighter(1, 0, 1, true);
  Settle();
  PlayerDefence* shield = own->playerDefence.get();
  ASSERT_TRUE(own->StartupDefence());
  ASSERT_TRUE(shield->isDefence);
  shield->TakeDamage(100);  // broken at once
  EXPECT_FALSE(shield->isDefence);
  EXPECT_EQ(shield->hp, 0);
  Frames(170);  // 2.83 s
  shield->SetUsed();
  EXPECT_FALSE(shield->isDefence);
  Frames(12);  // 3.03 s
  shield->SetUsed();
  EXPECT_TRUE(shield->isDefence);
  // It runs out after its 4 s.
  Frames(239);
  EXPECT_TRUE(shield->isDefence);
  Frames(2);
  EXPECT_FALSE(shield->isDefence);
}

TEST_F(Health, ShieldMessagesGoToTheRoomAndComeBack) {
  auto session = Network(true);
  PlayerRootScript* own = Fighter(1, -3, 1, true);
  PlayerRootScript* other = Fighter(2, 3);
  Settle();
  own->playerDefence->SetUsed();
  own->playerDefence->TakeDamage(30);
  Frames(241);  // past the 4 s of the shield
  const Bytes start{1, 50, 1}, hit{1, 45, 1, 70}, timeout{1, 51, 1};
  EXPECT_EQ(OfType(*session, MsgType::GAME_PLAYER_START_BLOCK), std::vector<Bytes>{start});
  EXPECT_EQ(OfType(*session, MsgType::GAME_PLAYER_BLOCK_TAKE_DAMAGE), std::vector<Bytes>{hit});
  EXPECT_EQ(OfType(*session, MsgType::GAME_PLAYER_BLOCK_TIMEOUT), std::vector<Bytes>{timeout});

  // The same three for the other character, received from the room.
  PlayerDefence* theirs = other->playerDefence.get();
  session->Receive(Bytes{1, 50, 2});
  Frames(1);
  EXPECT_TRUE(theirs->isDefence);
  session->Receive(Bytes{1, 45, 2, 40});
  Frames(1);
  EXPECT_EQ(theirs->hp, 40);
  session->Receive(Bytes{1, 51, 2});
  Frames(1);
  EXPECT_FALSE(theirs->isDefence);
}

TEST_F(Health, KillZonesPassSpawnProtectionAndPunchesDoNot) {
  PlayerRootScript* attacker = Fighter(1, -3, 1, true);
  PlayerRootScript* victim = Fighter(2, 3);
  Settle();
  victim->info->CanTakeDamage = false;
  Swinging(attacker);
  Touch(RightHand(attacker), PartCollider(victim, Part::T));
  EXPECT_EQ(Hp(victim), 100);

  // A held weapon touching the zone does nothing; a body part dies.
  rt::Collider* death = StaticBox("Death");
  scene->AddComponent<WeaponsLoader>();
  attacker->aggress->AssignArmer(1);
  RigidbodiesBodyUnit* weapon = attacker->aggress->attachedArmed()->GetComponent<RigidbodiesBodyUnit>();
  Frames(1);
  Touch(weapon, death);
  EXPECT_EQ(Hp(attacker), 100);
  Touch(Unit(victim, Part::Hip), death);
  EXPECT_EQ(Hp(victim), 0);
  EXPECT_TRUE(victim->info->isNotAlive);

  // The zone without an effect, even with the 1.5 defence factor (13333 >= 1000).
  PlayerRootScript* tough = Fighter(3, 8, 7);
  Settle();
  tough->info->CanTakeDamage = false;
  Touch(Unit(tough, Part::KL), StaticBox("DeathNotEff"));
  EXPECT_EQ(Hp(tough), 0);
}

TEST_F(Health, KillTriggersAreTheHostsOnly) {
  PlayerRootScript* p = Fighter(1, 0);
  Settle();
  rt::GameObject* zone = rt::GameObject::Create("Zone");
  zone->AddComponent<Kill>();
  auto* box = zone->AddComponent<rt::BoxCollider>();
  box->SetIsTrigger(true);
  auto session = Network(false);
  Unit(p, Part::Hip)->OnTriggerEnter(box);
  EXPECT_EQ(Hp(p), 100);
  server->ishost = true;
  Unit(p, Part::Hip)->OnTriggerEnter(box);
  EXPECT_EQ(Hp(p), 0);
  EXPECT_EQ(OfType(*session, MsgType::PLAYER_TAKE_DAMAGE), std::vector<Bytes>{DamageMessage(1, 0, 0, 20000)});
}

TEST_F(Health, TheHostLimitsTheArenaOfANormalMap) {
  struct Case {
    const char* what;
    bool networked;
    MapGameMode map;
    rt::Vector3 offset;
    float hpAfter;
  };
  const Case cases[] = {
      {"inside", true, MapGameMode::Normal, {0, 0, 40}, 10000},
      {"above 40", true, MapGameMode::Normal, {0, 45, 0}, 8000},
      {"above 40 and beyond 50", true, MapGameMode::Normal, {0, 45, 55}, 6000},
      {"offline", false, MapGameMode::Normal, {0, 45, 55}, 10000},
      {"a parkour map", true, MapGameMode::Parkour, {0, 45, 55}, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto session = c.networked ? Network(true) : Offline();
    GameSelector::map_game_mode = c.map;
    PlayerRootScript* p = Fighter(1, 0);
    Settle();
    // A sturdy form, so that both hits of one frame show.
    p->health->fullHp = 10000;
    p->health->SetHp(10000);
    MoveBy(p, c.offset);
    Frames(1);
    EXPECT_EQ(Hp(p), c.hpAfter);
    rt::Object::DestroyImmediate(p->gameObject());
    if (server) rt::Object::DestroyImmediate(server->gameObject());
    server = nullptr;
  }
  GameSelector::map_game_mode = MapGameMode::Normal;
}

TEST_F(Health, TheFirstHalfSecondDropsDeathsButKeepsTheHostsHitPoints) {
  PlayerRootScript* p = Fighter(1, 0);
  Frames(20);
  int deaths = 0;
  p->health->AddDieEvent([&](PlayerHealth*) { ++deaths; });
  p->health->TakeDamage(nullptr, 500);
  EXPECT_EQ(Hp(p), 0);
  EXPECT_FALSE(p->info->isNotAlive);
  Frames(20);
  p->health->TakeDamage(nullptr, 10);
  EXPECT_TRUE(p->info->isNotAlive);
  EXPECT_EQ(deaths, 1);
  // A result for a dead character changes its hit points, not its death.
  p->health->TakeDamageNet(0, 30);
  EXPECT_EQ(Hp(p), 30);
  p->health->TakeDamageNet(0, 0);
  EXPECT_EQ(deaths, 1);
}

TEST_F(Health, HitPointsAreMaskedAndEveryWriteTellsTheScripts) {
  RecordScriptEvents();
  PlayerRootScript* p = Fighter(1, 0, 1, true);
  Settle();
  EXPECT_NE(p->health->hpMask, 100);
  p->health->SetHp(42.9f);
  EXPECT_EQ(Hp(p), 42);
  EXPECT_NE(p->health->hpMask, 42);
  EXPECT_EQ(FiredStarting("Battle|PLAYER_HP_CHANGE"),
            std::vector<std::string>{"Battle|PLAYER_HP_CHANGE|0|true|42|100.0|false|1|1001"});
}

}  // namespace
}  // namespace chartest
