/*
 * Follows a hit on a level object from the damage taker to the health handler and on to the
 * object's death, the script events and the network message. Make assembles a target with its
 * damage taker on a child, Hit sends damage into that taker, and the tests read the hit points,
 * the recorded deaths and what was sent. Offline a hit counts at once; online only the host turns
 * hits into new hit points, and the other clients take over the values it sends.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <string>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "maps/objects/common_health_handler.h"
#include "maps/objects/damage_taker.h"
#include "net/battle/syncable_map_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "tests/maps/level_object_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/script_event_log.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A level object that records its deaths.
class DyingObject : public SyncableMapObject {
 public:
  // The id is that of whoever struck the last blow: 0 for a hit without an attacker, otherwise the
  // attacker's account. Keeping a list and not a flag lets the tests see a second death.
  void Die(int64_t uuid) override { deaths.push_back(uuid); }
  std::vector<int64_t> deaths;
};

// Every log line while alive.
class ObjectHealth : public leveltest::LevelObjectTest {
 protected:
  // The pointers refer to components owned by the engine's objects, so after Restart a test has to
  // call Make again and must not use an older Target.
  struct Target {
    DyingObject* object = nullptr;
    CommonHealthHandler* health = nullptr;
    DamageTaker* taker = nullptr;
  };
  // A destructible of 100 hit points with id 40, registered in the room when there is one; its
  // damage taker sits on a child collider.
  Target Make() {
    auto* go = rt::GameObject::Create("crate");
    go->SetActive(false);
    Target t;
    t.health = go->AddComponent<CommonHealthHandler>();
    t.health->max_hp = t.health->hp = 100;
    t.object = go->AddComponent<DyingObject>();
    t.object->id = 40;
    auto* child = rt::GameObject::Create("collider");
    child->transform()->SetParent(go->transform());
    child->AddComponent<rt::BoxCollider>();
    t.taker = child->AddComponent<DamageTaker>();
    go->SetActive(true);
    // A test that wants incoming messages to reach the object has to set up the room before
    // calling Make.
    if (room) room->AddSyncMapObject(t.object);
    return t;
  }
  // An attacker with account `uuid`.
  static PlayerRootScript* Attacker(int64_t uuid) {
    auto* go = rt::GameObject::Create("attacker");
    auto* p = go->AddComponent<PlayerRootScript>();
    p->info = go->AddComponent<PlayerInfo>();
    p->info->SetLuuid(uuid);
    return p;
  }
  // The result tells whether a health handler took the call, not whether hit points changed:
  // online, a hit without an attacker returns true and is still dropped.
  static bool Hit(const Target& t, int how, PlayerRootScript* who = nullptr) {
    DamageTaker::DamageData d;
    d.type = who ? DamageTaker::DamageType::Player : DamageTaker::DamageType::Normal;
    d.how = how;
    d.who = who;
    return t.taker->TakeDamage(d);
  }
  static std::string HpEvent(int hp) { return "uib|CommonHealthHandlerHpChange|0|" + std::to_string(hp) + "|100|1"; }
};

TEST_F(ObjectHealth, HitPointsStayWithinTheirBoundsAndTheDeathComesOnceWhileTheScriptsHearEveryValue) {
  LuaMgr* lua = scripttest::InstallScriptEventLog();
  Frames(1);
  const Target t = Make();
  // The rows build on one another. hp is the value after the hit and deaths is the running total,
  // so a row cannot be moved or removed alone.
  struct Case {
    int how, hp;
    size_t deaths;
  };
  const Case cases[] = {
      {-50, 100, 0},               // healing stops at the maximum
      {30, 70, 0},   {500, 0, 1},  // never below 0
      {10, 0, 1},                  // a second lethal value: no second death
      {-20, 20, 1},  {40, 0, 1},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    EXPECT_TRUE(Hit(t, c.how));
    EXPECT_EQ(t.health->hp, c.hp);
    EXPECT_EQ(t.object->deaths.size(), c.deaths);
    // An event is expected for each hit, even when the value stays the same, as with healing at
    // 100 or a further hit at 0.
    expected.push_back(HpEvent(c.hp));
  }
  // The death mark outlives healing: the target went back up to 20 and down to 0 again without a
  // second death being reported.
  EXPECT_TRUE(t.health->isDie);
  EXPECT_THAT(t.object->deaths, ElementsAre(0));
  EXPECT_THAT(scripttest::FiredStarting(lua, "uib|CommonHealthHandlerHpChange"), ElementsAreArray(expected));
}

TEST_F(ObjectHealth, ADamageTakerFindsTheHealthOnItsObjectItsParentsOrChildrenAndWithoutOneTakesNothing) {
  enum class Where { Own, Parent, Child, None };
  for (Where where : {Where::Own, Where::Parent, Where::Child, Where::None}) {
    SCOPED_TRACE(int(where));
    // A new capture for each placement keeps the complaint of one round from being found in the
    // next.
    testsupport::LogCapture log;
    auto* parent = rt::GameObject::Create("parent");
    parent->SetActive(false);  // components of a template meet at its activation
    auto* own = rt::GameObject::Create("own");
    auto* child = rt::GameObject::Create("child");
    own->transform()->SetParent(parent->transform());
    child->transform()->SetParent(own->transform());
    rt::GameObject* holder = where == Where::Own ? own : where == Where::Parent ? parent : child;
    CommonHealthHandler* health = nullptr;
    if (where != Where::None) {
      holder->AddComponent<DyingObject>();
      health = holder->AddComponent<CommonHealthHandler>();
    }
    auto* taker = own->AddComponent<DamageTaker>();
    parent->SetActive(true);
    DamageTaker::DamageData d;
    d.how = 25;
    // Data left at its defaults counts as a player's hit with no attacker. Offline that is enough
    // to do damage, unlike online.
    EXPECT_EQ(d.type, DamageTaker::DamageType::Player);
    EXPECT_EQ(taker->TakeDamage(d), where != Where::None);
    EXPECT_EQ(log.Has("make sure this has not health"), where == Where::None);
    if (health) {
      // The handler was given no values here, so it starts from its default of 6000 and one hit of
      // 25 leaves 5975.
      EXPECT_EQ(health->hp, 6000 - 25);
    }
  }
  // A health handler without a synced level object says so at creation.
  testsupport::LogCapture log;
  rt::GameObject::Create("bare")->AddComponent<CommonHealthHandler>();
  EXPECT_TRUE(log.Has("make sure this has not sync"));
}

TEST_F(ObjectHealth, OnlineOnlyTheHostDecidesAndOnlyForAHitWithAnAttackerAndEveryClientAppliesItsValues) {
  Online(true);
  Target t = Make();
  PlayerRootScript* attacker = Attacker(777);
  // The return value is true because a handler was found, although the hit has no effect.
  EXPECT_TRUE(Hit(t, 30));  // no attacker: dropped
  EXPECT_EQ(t.health->hp, 100);
  EXPECT_TRUE(session->sent.empty());
  EXPECT_TRUE(Hit(t, 30, attacker));
  EXPECT_TRUE(Hit(t, 90, attacker));
  EXPECT_EQ(t.health->hp, 0);
  EXPECT_THAT(t.object->deaths, ElementsAre(777));
  ASSERT_EQ(session->sent.size(), 2u);
  // Copied because the same bytes are played to the guest after the restart.
  const std::vector<leveltest::Bytes> sent = session->sent;
  // The decoded fields of a damage message, which is 2 + 4 + 4 + 8 + 4 = 22 bytes long. They are
  // copied one by one because the message is packed, while this struct may hold padding.
  struct Wire {
    int32_t id, type;
    int64_t uuid;
    int32_t hp;
  };
  auto read = [](const leveltest::Bytes& b) {
    Wire w{};
    EXPECT_EQ(b.size(), 2u + 4 + 4 + 8 + 4);
    EXPECT_EQ(b[1], uint8_t(MsgType::GAME_MAP_TAKE_DAMAGE));
    // A failed EXPECT does not end the lambda, so a short message yields zeros here and the copies
    // do not run past its end.
    if (b.size() < 22) return w;
    std::memcpy(&w.id, b.data() + 2, 4);
    std::memcpy(&w.type, b.data() + 6, 4);
    std::memcpy(&w.uuid, b.data() + 10, 8);
    std::memcpy(&w.hp, b.data() + 18, 4);
    return w;
  };
  const Wire first = read(sent[0]), second = read(sent[1]);
  EXPECT_EQ(first.id, 40);
  EXPECT_EQ(first.type, int(DamageTaker::DamageType::Player));
  EXPECT_EQ(first.uuid, 777);
  // The message carries the hit points that remain, 100 - 30 = 70, and not the damage. The second
  // hit of 90 is sent as 0, already held at the lower bound.
  EXPECT_EQ(first.hp, 70);
  EXPECT_EQ(second.hp, 0);

  // Another client: its own hits change nothing; the host's values arrive through the room.
  Restart();
  Online(false);
  t = Make();
  attacker = Attacker(777);
  EXPECT_TRUE(Hit(t, 50, attacker));
  EXPECT_EQ(t.health->hp, 100);
  EXPECT_TRUE(session->sent.empty());
  session->Receive(sent[0]);
  Frames(1);
  EXPECT_EQ(t.health->hp, 70);
  EXPECT_TRUE(t.object->deaths.empty());
  session->Receive(sent[1]);
  // The last message is delivered twice on purpose. Since it holds a final value, repeating it
  // changes no hit points, and the death must still be recorded once.
  session->Receive(sent[1]);
  Frames(1);
  EXPECT_EQ(t.health->hp, 0);
  EXPECT_THAT(t.object->deaths, ElementsAre(777));
}

}  // namespace
