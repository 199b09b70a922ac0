// Bots: the behaviour system's switch rule, the senses of the behaviour base, and the driver's
// start, stop and host rules.
#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/bots/aai_behavior.h"
#include "characters/bots/ai_behavior_idle.h"
#include "characters/bots/ai_behavior_search.h"
#include "characters/bots/ai_system.h"
#include "characters/bots/simple_ai2.h"
#include "characters/combat/player_info.h"
#include "characters/combat/team_markers.h"
#include "tests/characters/characters_fixture.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/static_data.h"
#include "runtime/math/random.h"
#include "foundation/config/const.h"
#include "game/core/game_mgr.h"
#include "maps/level/map_ray_line.h"
#include "net/battle/battle_server.h"
#include "runtime/physics/collider.h"
#include "tests/support/battle_session_double.h"

namespace chartest {
namespace {

using ::testing::ElementsAre;

// A behaviour whose consent the test sets; it records its entries and exits.
class FakeBehavior : public AAIBehavior {
 public:
  // The log is held by reference, so it must stay alive for as long as entries and exits can be
  // called. Both base pointers are null, so a fake has no fighter and no system to reach.
  FakeBehavior(EBehavior id, std::vector<std::string>& log) : AAIBehavior(nullptr, nullptr), id_(id), log_(log) {}
  EBehavior ID() const override { return id_; }
  void OnEnter() override { log_.push_back("enter " + std::to_string(int(id_))); }
  void OnExit() override { log_.push_back("exit " + std::to_string(int(id_))); }
  bool IsStatifySwitch() override { return consent; }
  bool consent = false;

 private:
  EBehavior id_;
  std::vector<std::string>& log_;
};

class SwitchRuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Idle goes first because the system enters the first behaviour it is given; the tests rely on
    // starting there, with id 1.
    for (EBehavior id : {EBehavior::Idle, EBehavior::Walk, EBehavior::Chase, EBehavior::PickUpWeapon, EBehavior::Beat,
                         EBehavior::Shoot}) {
      auto b = std::make_unique<FakeBehavior>(id, log);
      // The raw pointer is taken before the move. Afterwards the system owns the fake, and this
      // array, indexed by behaviour id, is how a test still reaches it to set its consent.
      fakes[int(id)] = b.get();
      sys.AddState(std::move(b));
    }
  }
  // Hands over the lines recorded so far and leaves the log empty, so each check sees just what
  // happened since the previous call.
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  AISystem sys;
  std::vector<std::string> log;
  FakeBehavior* fakes[7] = {};
};

TEST_F(SwitchRuleTest, TheFirstBehaviourAddedIsEnteredAtOnce) {
  EXPECT_EQ(sys.currentStateID, 1);
  // A single line proves that the five later additions neither entered themselves nor made Idle
  // exit.
  EXPECT_THAT(Take(), ElementsAre("enter 1"));
}

TEST_F(SwitchRuleTest, ForcedGoesOnlyUpConsentGoesAnywhere) {
  // Drops the "enter 1" left by the set-up.
  Take();
  struct Case {
    int from;
    int to;
    bool force;
    bool consent;  // of the current behaviour
    int after;
  };
  // The rows form one chain on a single system: each row starts where the one before ended (1 to
  // 6, stays 6, 6 to 2, and so on). A row inserted or moved must keep that link, or the assertion
  // on the current id stops the test.
  const Case cases[] = {
      {1, 6, true, false, 6},                            // forced upward: granted
      {6, 2, true, false, 6},                            // forced downward without consent: refused
      {6, 2, true, true, 2},                             // with consent: granted
      {2, 3, false, false, 2},                           // not forced, no consent: refused
      {2, 3, false, true, 3},                            // consent
      {3, 3, true, true, 3},                             // the same behaviour is not re-entered...
      {3, 1, false, true, 1},  {1, 1, false, false, 1},  // ...but Idle is, with Idle's consent
      {1, 1, false, true, 1},  {1, 1, true, false, 1},   // forced Idle from Idle needs no consent
      {1, 9, true, true, 1},                             // no behaviour with that id
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
    ASSERT_EQ(sys.currentStateID, c.from);
    fakes[c.from]->consent = c.consent;
    // Empties the log before the call, so that a line found afterwards belongs to this row.
    Take();
    sys.SwitchState(c.to, c.force);
    EXPECT_EQ(sys.currentStateID, c.after);
    EXPECT_EQ(sys.CurrentBehavior(), fakes[c.after]);
    const bool switched = !Take().empty();
    // The id alone cannot show a re-entry. Idle to Idle with consent or force leaves the id at 1
    // yet must log something, while 3 to 3 and 1 to 9 must log nothing.
    const bool expectSwitch = c.after != c.from || (c.to == 1 && c.from == 1 && (c.consent || c.force));
    EXPECT_EQ(switched, expectSwitch);
  }
}

TEST_F(SwitchRuleTest, AnEmptyBehaviourIsRefusedWithALogLine) {
  int errors = 0;
  // The count rises only for an error with exactly this text, so a reworded message fails the
  // test. The lambda captures a local by reference and is therefore removed before the test
  // returns.
  int token = rt::LogEvents::AddThreaded([&](const std::string& text, const std::string&, rt::LogType t) {
    if (t == rt::LogType::Error && text == "添加的状态为空") ++errors;
  });
  sys.AddState(nullptr);
  rt::LogEvents::Remove(token);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(sys.m_Behaviors.size(), 6u);
}

// Lightweight fighters (a hub, its info and a hip) in a battle, for the senses.
class SensesTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    mgr = scene->AddComponent<GameMgr>();
  }
  // Builds a fighter and appends it to the manager's list, so the order of calls is the list order
  // that the senses walk. The position is the hip's, in world space. Team 0 adds no team keeper at
  // all, and a uuid may be repeated on purpose.
  PlayerRootScript* Dummy(const std::string& uuid, rt::Vector3 hipAt, int team = 0) {
    rt::GameObject* go = rt::GameObject::Create("Dummy" + uuid);
    go->AddComponent<PlayerInfo>()->SetUuid(uuid);
    rt::GameObject* hipGo = rt::GameObject::Create("Hip");
    hipGo->transform()->SetParent(go->transform());
    hipGo->transform()->SetPosition(hipAt);
    auto* p = go->AddComponent<PlayerRootScript>();
    // The senses measure between hips, so the hip has to be linked before the fighter is of any
    // use to them.
    p->hip = hipGo->AddComponent<TagPlayerHip>();
    if (team) {
      auto* keeper = go->AddComponent<TeamKeeper>();
      keeper->id = team;
      p->teamHolder = keeper;
    }
    mgr->characterAllList.emplace_back(p);
    return p;
  }
  // A chase behaviour serves as a concrete carrier for the senses of its base. It is never added
  // to a system, so nothing enters or runs it; it just needs a configuration, here the built-in
  // manifest.
  std::unique_ptr<AIBehaviorChase> Sense(PlayerRootScript* bot) {
    auto b = std::make_unique<AIBehaviorChase>(bot, nullptr);
    b->Initialize(ConfigAIMainfest::Create());
    return b;
  }
  // Position is the centre of the box and size its full extent: a block at y -0.5 with height 1
  // has its top at y 0.
  static rt::GameObject* Block(const char* name, rt::Vector3 at, rt::Vector3 size, int layer) {
    rt::GameObject* go = rt::GameObject::Create(name);
    go->SetLayer(layer);
    go->transform()->SetPosition(at);
    go->AddComponent<rt::BoxCollider>()->SetSize(size);
    return go;
  }
  GameMgr* mgr = nullptr;
};

TEST_F(SensesTest, FindAttackPrefersLowerThenStrictlyNearer) {
  PlayerRootScript* bot = Dummy("1", {0, 1, 0}, 1);
  auto b = Sense(bot);
  EXPECT_EQ(b->FindAttack(), nullptr) << "nobody else";
  PlayerRootScript* far = Dummy("2", {0, 1, 8});
  PlayerRootScript* tie = Dummy("3", {0, 1, -8});
  EXPECT_EQ(b->FindAttack(), far) << "a tie keeps the earlier one";
  // Only 2 away against 8, but 3 units above the bot's hip, so it is on another level.
  PlayerRootScript* nearButHigh = Dummy("4", {0, 4, 2});
  EXPECT_EQ(b->FindAttack(), far) << "nearer but higher does not replace";
  PlayerRootScript* near = Dummy("5", {0, 1, 3});
  EXPECT_EQ(b->FindAttack(), near);
  // Never a team-mate, a dead one or the bot itself.
  PlayerRootScript* mate = Dummy("6", {0, 1, 1}, 1);
  PlayerRootScript* dead = Dummy("7", {0, 1, 0.5f});
  dead->info->isNotAlive = true;
  // A separate object carrying the bot's own uuid. At 0.2 away it would be the nearest, yet it is
  // passed over just as the bot is.
  PlayerRootScript* twin = Dummy("1", {0, 1, 0.2f});
  EXPECT_EQ(b->FindAttack(), near);
  (void)tie, (void)nearButHigh, (void)mate, (void)twin;
}

// The lowest level first (height gaps within a unit of the smallest count as level: a bobbing hip,
// a small hop), then the horizontally nearest; the same choice whatever order the fighters were
// listed in.
TEST_F(SensesTest, FindAttackChoosesTheSameInEveryListOrder) {
  struct Case {
    const char* what;
    std::vector<rt::Vector3> others;  // hips; the bot's is at (0, 1, 0)
    size_t chosen;
  };
  // Two rows worked through. Bobbing hip: the height gaps are 0.3, 0 and 0.1, all within a unit of
  // the smallest, so the distances 2, 5 and 6 decide and index 0 wins. All above: the gaps are 3,
  // 5 and 3.5, which rules out the middle one although it is nearest, and of the other two 3 beats
  // 5. Gaps count downwards too: a hip at y -1 is 2 away from level, not lower and so better.
  const Case cases[] = {
      {"level: the nearer", {{0, 1, 8}, {0, 1, -3}, {0, 1, 5}}, 1},
      {"a hip bobbing higher is still level", {{0, 1.3f, 2}, {0, 1, 5}, {0, 0.9f, -6}}, 0},
      {"a hop of 0.9 is still level", {{0, 1.9f, -1.5f}, {0, 1, 4}}, 0},
      {"a level up loses to a farther one on the bot's level", {{0, 4, 2}, {0, 1, 8}}, 1},
      {"mid-jump, 1.5 up, loses too", {{0, 2.5f, 1.5f}, {0, 1, 6}}, 1},
      {"below loses to level", {{0, -1, 3}, {0, 1, 9}}, 1},
      {"all above: the lowest level", {{0, 4, 3}, {0, 6, 1}, {0, 4.5f, 5}}, 0},
  };
  PlayerRootScript* bot = Dummy("1", {0, 1, 0});
  auto b = Sense(bot);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<size_t> order(c.others.size());
    // The permutation loop needs a sorted start to visit all orders: six for three others, two for
    // a pair.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    do {
      // Keeps the first entry, the bot, and clears the fighters of the previous order before new
      // ones are made.
      while (mgr->characterAllList.size() > 1) {
        rt::Object::DestroyImmediate(mgr->characterAllList.back()->gameObject());
        mgr->characterAllList.pop_back();
      }
      std::vector<PlayerRootScript*> made(c.others.size());
      // Fighters are created in the permuted order but stored under their row index, so the chosen
      // index means the same one in each pass. Uuids start at 10 and cannot clash with the bot's
      // "1".
      for (size_t i : order) made[i] = Dummy(std::to_string(10 + i), c.others[i]);
      EXPECT_EQ(b->FindAttack(), made[c.chosen]);
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST_F(SensesTest, SearchWeaponFindsOneFarAwayAtTheSameHeight) {
  PlayerRootScript* bot = Dummy("1", {0, 1, 0});
  auto b = Sense(bot);
  auto weapon = [&](rt::Vector3 at) {
    rt::GameObject* w = rt::GameObject::Create("Weapon");
    w->transform()->SetPosition(at);
    // Appending keeps the list in order of age, which matters below, where the newest weapon is
    // looked at first.
    mgr->mSpawnWeapons.emplace_back(w);
    return w;
  };
  // The limits are 20 in height and 20 along z, and meeting one of them is enough. The first
  // weapon is 30 away but level with the bot; the one at height 40 and z 30 misses both.
  const rt::Vector3 area(0, 20, 20);
  rt::GameObject* farSameHeight = weapon({0, 1, 30});
  EXPECT_EQ(b->SearchWeapon(area), farSameHeight->transform());
  rt::GameObject* high = weapon({0, 40, 30});
  EXPECT_EQ(b->SearchWeapon(area), farSameHeight->transform()) << "out of both bands: the older one";
  EXPECT_EQ(b->SearchNearestWeapon(), farSameHeight->transform());
  rt::GameObject* close = weapon({0, 40, 5});
  EXPECT_EQ(b->SearchWeapon(area), close->transform()) << "within 20 horizontally";
  // The newest one gone ends the search.
  rt::Object::DestroyImmediate(close);
  // The destroyed weapon's entry is still last in the list. Both searches stop at it and return
  // null, although the level weapon at z 30 still exists.
  EXPECT_EQ(b->SearchWeapon(area), nullptr);
  EXPECT_EQ(b->SearchNearestWeapon(), nullptr);
  (void)high;
}

TEST_F(SensesTest, SafeForwardSeesCliffsAndDeadlyThings) {
  // The fixture's ground spans z -200..200; a short platform stands on it here.
  PlayerRootScript* bot = Dummy("1", {0, 0.98f, 0});
  auto b = Sense(bot);
  // The argument is a direction along z: 1 looks towards +z, -1 towards -z.
  EXPECT_TRUE(b->IsSafeForward(1));
  EXPECT_TRUE(b->IsSafeForward(-1));
  // A cliff 7 units ahead (+z): the ground ends at z = 5, with a kill zone far below.
  rt::Object::DestroyImmediate(rt::GameObject::Find("Ground"));
  // Centred at z -15 and 40 long, so it spans z -35 to 5: 7 units behind the bot is still covered,
  // 7 ahead is not.
  Block("Platform", {0, -0.5f, -15}, {4, 1, 40}, ConstLayers::Terrain);
  EXPECT_FALSE(b->IsSafeForward(1)) << "nothing under 7 units ahead";
  EXPECT_TRUE(b->IsSafeForward(-1));
  // Ground 7 ahead but a deadly trigger over it.
  rt::GameObject* low = Block("Low", {0, -0.5f, 7}, {4, 1, 2}, ConstLayers::Terrain);
  // The block covers z 6 to 8 and leaves a gap between 5 and 6. The answer is still true, because
  // what counts here is the ground 7 units ahead.
  EXPECT_TRUE(b->IsSafeForward(1));
  // Sits directly on the low block, from y 0 to 0.4, so a cast from above meets it before the
  // ground.
  rt::GameObject* zone = Block("Zone", {0, 0.2f, 7}, {4, 0.4f, 2}, 0);
  zone->GetComponent<rt::BoxCollider>()->SetIsTrigger(true);
  zone->SetTag("Death");
  EXPECT_FALSE(b->IsSafeForward(1)) << "the casts see triggers";
  zone->SetTag("Untagged");
  EXPECT_TRUE(b->IsSafeForward(1));
  // The tag is back to "Untagged", so the component by itself is what makes the zone a danger.
  zone->AddComponent<MapRayLine>();
  EXPECT_FALSE(b->IsSafeForward(1)) << "a laser line";
  rt::Object::DestroyImmediate(zone);
  // A slot object right ahead at hip height.
  rt::GameObject* slot = Block("s12", {0, 1.2f, 2}, {1, 2, 0.5f}, 0);
  EXPECT_FALSE(b->IsSafeForward(1));
  slot->SetName("Crate");
  EXPECT_TRUE(b->IsSafeForward(1)) << "an ordinary wall is not a danger";
  // The facing decides for 0: the hip faces +z.
  EXPECT_TRUE(b->IsSafeForward(0));
  rt::Object::DestroyImmediate(low);
  // Without the low block the cliff is back, and 0 gives the same answer as looking along +z.
  EXPECT_FALSE(b->IsSafeForward(0));
}

TEST(BotNames, ValidAndUnreachable) {
  rt::Engine::Init();
  struct Case {
    const char* name;
    const char* tag;
    bool valid, unreachable;
  };
  // A slot is an "s" at the start followed directly by a digit: "s12" matches, while "s", "sx1"
  // and "box_s1" do not. The "Wall" row separates the two checks: the "Death" tag makes an object
  // unreachable but leaves it valid.
  for (Case c : {Case{"s12", "Untagged", false, true}, Case{"s", "Untagged", true, false},
                 Case{"box_s1", "Untagged", true, false}, Case{"Wall", "Death", true, true},
                 Case{"sx1", "Untagged", true, false}}) {
    SCOPED_TRACE(c.name);
    rt::GameObject* go = rt::GameObject::Create(c.name);
    go->SetTag(c.tag);
    EXPECT_EQ(AAIBehavior::IsValid(go->transform()), c.valid);
    EXPECT_EQ(AAIBehavior::IsUnreachable(go->transform()), c.unreachable);
    EXPECT_EQ(AAIBehavior::IsCanReachable(go->transform()), !c.unreachable);
  }
  // Null is neither valid nor unreachable, so the two answers are not opposites.
  EXPECT_FALSE(AAIBehavior::IsValid(nullptr));
  EXPECT_FALSE(AAIBehavior::IsUnreachable(nullptr));
  rt::GameObject* a = rt::GameObject::Create("a");
  rt::GameObject* bObj = rt::GameObject::Create("b");
  bObj->transform()->SetParent(a->transform());
  EXPECT_EQ(AAIBehavior::GetPath(bObj->transform()), "/a/b");
  rt::Statics::ResetAll();
}

// The driver on a fighter of the fixture's flat ground.
class DriverTest : public SensesTest {
 protected:
  // Makes a full fighter, lists it with the manager and attaches a driver. The driver field is
  // overwritten by each call, so it refers to the latest bot.
  PlayerRootScript* Bot() {
    PlayerRootScript* p = Create(false, {0, 0.98f, 0}, 20, -1);
    p->info->id_in_room = 1;
    mgr->characterAllList.emplace_back(p);
    driver = p->gameObject()->AddComponent<SimpleAI2>();
    driver->Initialize(p);
    return p;
  }
  // Idle counts its time only while the driver runs it.
  float IdleTime() const {
    auto* idle = dynamic_cast<AIBehaviorIdle*>(driver->aISystem->GetBehavior(int(EBehavior::Idle)));
    // A missing Idle behaviour gives -1, so it cannot pass for one that has run for 0 seconds.
    return idle ? idle->m_ElapseTime : -1;
  }
  SimpleAI2* driver = nullptr;
};

TEST_F(DriverTest, OfflineItStartsThinkingAFifthOfASecondOrSoAfterItWasAttached) {
  AddRunner();
  std::vector<float> starts;
  for (int seed = 1; seed <= 6; ++seed) {
    // Fixed seeds make the random delays repeatable while still giving six different draws.
    rt::Random::InitState(seed);
    PlayerRootScript* p = Bot();
    EXPECT_TRUE(p->IsAI);
    EXPECT_EQ(driver->aISystem->currentStateID, int(EBehavior::Idle)) << "in Idle before it thinks";
    const float attached = rt::Time::time();
    while (!driver->runAI && rt::Time::time() - attached < 1) Frames(1);
    starts.push_back(rt::Time::time() - attached);
    // Shows that the driver's own delay started it, not a level event.
    EXPECT_FALSE(driver->halfRunAI) << "no start event came";
    rt::Object::DestroyImmediate(p->gameObject());
  }
  for (float t : starts) {
    EXPECT_GE(t, 0.1f - 1e-4f);
    // The delay lies between 0.1 and 0.3 s. The flag is looked at once a frame, so a start can be
    // noticed up to a sixtieth of a second late.
    EXPECT_LE(t, 0.3f + 1.0f / 60);
  }
  // Equal extremes would mean that the delay is constant and that all bots begin to think
  // together.
  EXPECT_NE(*std::min_element(starts.begin(), starts.end()), *std::max_element(starts.begin(), starts.end()));
  // The events are static and outlive the drivers, so a subscription left behind would point at a
  // destroyed object.
  EXPECT_FALSE(GameMgr::GameHasStartEvent.HasSubscribers()) << "a destroyed driver unsubscribes";
  EXPECT_FALSE(GameMgr::BattleLoadingFinishEvent.HasSubscribers());
  EXPECT_FALSE(BattleServer::HostChangeEvent.HasSubscribers());
}

TEST_F(DriverTest, AStopBeforeTheDelayedStartCancelsIt) {
  Bot();
  // Three frames are 0.05 s, less than the shortest delay of 0.1 s, so the start is still pending
  // when the stop arrives.
  Frames(3);
  driver->SetAIState(false);
  // A full second, well past the longest delay of 0.3 s.
  Frames(60);
  EXPECT_FALSE(driver->runAI);
  EXPECT_EQ(IdleTime(), 0);
  // The level events start it.
  mgr->GameHasStartForMap(true);
  EXPECT_TRUE(driver->halfRunAI);
  EXPECT_TRUE(driver->runAI);
  mgr->GameHasStartForMap(false);
  EXPECT_FALSE(driver->runAI);
  // The end of loading is a second, independent way to start, tried here after the level event has
  // stopped the driver.
  GameMgr::BattleLoadingFinishEvent.Invoke(true);
  EXPECT_TRUE(driver->runAI);
  Frames(2);
  EXPECT_GT(IdleTime(), 0);
}

TEST_F(DriverTest, OnANonHostNothingRunsUntilItBecomesHost) {
  // Holding the session keeps the battle networked, which the host rule depends on; offline the
  // driver would start by itself.
  auto session = RecordingBattleSession::Connect();
  auto* server = scene->AddComponent<BattleServer>();
  server->ishost = false;
  Bot();
  ASSERT_TRUE(BattleServer::IsNetwork());
  mgr->GameHasStartForMap(true);
  // The start is remembered in one flag while the other, which lets behaviours run, waits for the
  // host role.
  EXPECT_TRUE(driver->halfRunAI);
  EXPECT_FALSE(driver->runAI);
  Frames(120);
  EXPECT_EQ(IdleTime(), 0) << "no behaviour ran";
  BattleServer::IsHost(true);
  // Becoming host does not run a behaviour inside the call; the first step of 1/60 s comes with
  // the next frame.
  EXPECT_EQ(IdleTime(), 0);
  Frames(1);
  EXPECT_FLOAT_EQ(IdleTime(), 1.0f / 60) << "it thinks from the next frame";
  BattleServer::IsHost(false);
  Frames(10);
  EXPECT_FLOAT_EQ(IdleTime(), 1.0f / 60) << "and stops at once";
}

TEST_F(DriverTest, TheShippedTableIsTheBuiltInManifestWithShootingRanges) {
  auto* table = loader->GetConfig<ConfigAI>("1");
  ASSERT_TRUE(table);
  ASSERT_FALSE(table->config.IsEmpty());
  ConfigAIMainfest shipped = table->config;
  ConfigAIMainfest builtIn = ConfigAIMainfest::Create();
  EXPECT_EQ(shipped.idleStateConfig.duration, builtIn.idleStateConfig.duration);
  EXPECT_EQ(shipped.chaseStateConfig.duration, builtIn.chaseStateConfig.duration);
  EXPECT_EQ(shipped.searchStateConfig.guardAreaS, builtIn.searchStateConfig.guardAreaS);
  EXPECT_EQ(shipped.runStateConfig.farRayConfig.offset, builtIn.runStateConfig.farRayConfig.offset);
  // The comparisons above are against the built-in manifest; this upper bound is pinned as a
  // number.
  EXPECT_EQ(shipped.attackStateConfig.mulitBulletRange.max, 6);
  // An empty table (a seat index without one) is treated like none: the built-in manifest, with
  // shooting ranges, is used for every range the behaviours read.
  EXPECT_TRUE(ConfigAIMainfest{}.IsEmpty());
  StaticData::SetAIData(2, -2, 0, "b", "b", 0, 0, 0, "", 1, false, "", 7);
  PlayerRootScript* p = Create(false, {0, 0.98f, 0}, 21, -2);
  p->info->id_in_room = 2;
  auto sys = AISystem::Create(p);
  // The reference points into a behaviour owned by the system, so the system must stay alive while
  // it is read.
  const ConfigAIMainfest& used = sys->GetBehavior(int(EBehavior::Shoot))->config;
  EXPECT_EQ(used.idleStateConfig.duration, 3);
  EXPECT_EQ(used.attackStateConfig.beatInterval, 0.1f);
  // An upper bound above zero shows that the fallback brought its shooting ranges along.
  EXPECT_GT(used.attackStateConfig.singleShootRange.max, 0);
  EXPECT_GT(used.attackStateConfig.aimRange.max, 0);
}

}  // namespace
}  // namespace chartest
