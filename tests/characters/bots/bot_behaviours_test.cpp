// The bot behaviours, one step at a time as the driver runs them: a real fighter on the fixture's
// floor with its behaviour system, opponents that are a hub and a hip placed where each case puts
// them, level pieces built for the case, and the generator set so that each draw comes out as the
// case needs. Each case asserts the behaviour the system ends in and the moves the bot made.
#include <gmock/gmock.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/resources/weapons_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/bots/ai_behavior_beat.h"
#include "characters/bots/ai_behavior_idle.h"
#include "characters/bots/ai_behavior_search.h"
#include "characters/bots/ai_behavior_shoot.h"
#include "characters/bots/ai_behavior_walk.h"
#include "characters/bots/ai_system.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_info.h"
#include "tests/characters/characters_fixture.h"
#include "combat/weapons/armed_forces_gun.h"
#include "combat/weapons/weapon_armer.h"
#include "foundation/config/const.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/modes/sync_map_object_parkour_final_point.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/time.h"
#include "runtime/math/random.h"
#include "runtime/physics/collider.h"

namespace chartest {
namespace {

constexpr int kBat = 1, kPistol = 2;

const char* Name(int id) {
  switch (id) {
    case 1:
      return "Idle";
    case 2:
      return "Walk";
    case 3:
      return "Chase";
    case 4:
      return "PickUpWeapon";
    case 5:
      return "Beat";
    case 6:
      return "Shoot";
    default:
      return "?";
  }
}

// One draw the generator is to give: Range(lo, hi) within [min, max].
struct Draw {
  int lo, hi, min, max;
};
// The Idle leaf draw (1 to 15) that picks `leaf`.
Draw LeafDraw(EBehavior leaf) {
  switch (leaf) {
    case EBehavior::LeafIdle:
      return {1, 16, 1, 2};
    case EBehavior::LeafRunL:
      return {1, 16, 3, 5};
    case EBehavior::LeafRunR:
      return {1, 16, 6, 9};
    case EBehavior::LeafAttackL:
      return {1, 16, 10, 12};
    default:
      return {1, 16, 13, 15};
  }
}
// The search's coin, 0 or 1.
Draw Coin(int v) { return {0, 2, v, v}; }

class BehaviourTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    scene->AddComponent<WeaponsLoader>();
    room = scene->AddComponent<MultiPlayerMgr>();
    mgr = scene->AddComponent<GameMgr>();
    AddRunner();
    NewBot();
    // Real time well past start-up: a runner's first sensing waits for 1 s since time 0.
    clock.Advance(1);
  }

  // A fresh bot standing at z = 0 with its behaviour system (a jump sends a fighter far up).
  void NewBot() {
    if (bot) {
      sys.reset();
      mgr->characterAllList.clear();
      rt::Object::DestroyImmediate(bot->gameObject());
    }
    bot = Create(false, {0, 0.98f, 0}, 20, -1);
    bot->IsAI = true;
    bot->info->id_in_room = 1;
    mgr->characterAllList.emplace_back(bot);
    Frames(30);
    sys = AISystem::Create(bot);
    idle = dynamic_cast<AIBehaviorIdle*>(sys->GetBehavior(int(EBehavior::Idle)));
    ASSERT_TRUE(idle);
    // The side moves, as the hub's stick commands see them.
    auto left = bot->funcMoveLeft, right = bot->funcMoveRight;
    bot->funcMoveLeft = [this, left] {
      moves += 'L';
      if (left) left();
    };
    bot->funcMoveRight = [this, right] {
      moves += 'R';
      if (right) right();
    };
  }
  // Which way the hip faces: +1 along +z, else -1.
  float Facing() const { return bot->hip->transform()->forward().z > 0 ? 1 : -1; }

  rt::Vector3 Hip() const { return bot->hip->transform()->position(); }
  static float Now() { return rt::Time::realtimeSinceStartup(); }

  // An opponent: a hub with its info and a hip at `d` from the bot's hip.
  PlayerRootScript* Opponent(rt::Vector3 d, const std::string& uuid = "2") {
    rt::GameObject* go = rt::GameObject::Create("Opponent" + uuid);
    go->AddComponent<PlayerInfo>()->SetUuid(uuid);
    rt::GameObject* hipGo = rt::GameObject::Create("Hip");
    hipGo->transform()->SetParent(go->transform());
    hipGo->transform()->SetPosition(Hip() + d);
    auto* p = go->AddComponent<PlayerRootScript>();
    p->hip = hipGo->AddComponent<TagPlayerHip>();
    mgr->characterAllList.emplace_back(p);
    pieces.emplace_back(go);
    return p;
  }
  // A level piece of `size` centred at `d` from the bot's hip.
  rt::GameObject* Piece(const char* name, rt::Vector3 d, rt::Vector3 size, const char* tag = nullptr) {
    rt::GameObject* go = rt::GameObject::Create(name);
    go->SetLayer(ConstLayers::Terrain);
    go->transform()->SetPosition(Hip() + d);
    auto* box = go->AddComponent<rt::BoxCollider>();
    box->SetSize(size);
    if (tag) {
      go->SetTag(tag);
      box->SetIsTrigger(true);
    }
    pieces.emplace_back(go);
    return go;
  }
  // A floor (top at the fixture's floor height) from `from` to `to` along z, from the bot's hip.
  rt::GameObject* Floor(float from, float to) {
    rt::GameObject* go = Piece("Floor", {0, 0, (from + to) / 2}, {20, 1, to - from});
    go->transform()->SetPosition({0, -0.5f, Hip().z + (from + to) / 2});
    return go;
  }
  // Only the pieces a case builds: the fixture's floor goes (nothing steps, so the bot stays).
  void NoGround() {
    if (rt::GameObject* g = rt::GameObject::Find("Ground")) rt::Object::DestroyImmediate(g);
  }
  // A weapon lying at `d` from the hip, listed as spawned.
  rt::GameObject* Weapon(rt::Vector3 d) {
    rt::GameObject* go = rt::GameObject::Create("Weapon");
    go->transform()->SetPosition(Hip() + d);
    mgr->mSpawnWeapons.emplace_back(go);
    pieces.emplace_back(go);
    return go;
  }
  void ClearCase() {
    for (auto& p : pieces)
      if (p) rt::Object::DestroyImmediate(p.get());
    pieces.clear();
    mgr->mSpawnWeapons.clear();
    while (mgr->characterAllList.size() > 1) mgr->characterAllList.pop_back();
    moves.clear();
  }
  // The weapon `index` in the bot's hand.
  void Arm(int index) {
    rt::GameObject* go = mgr->SpawnWeapon(index, room->AutoGenSpawnIdBaseOnThisMap(), Hip() + rt::Vector3(0, 3, 5));
    ASSERT_TRUE(go);
    bot->aggress->SyncWeaponPickUp(index, go->GetComponent<WeaponArmer>()->SpawnId);
    Frames(15);
    ASSERT_TRUE(bot->aggress->attachedArmed());
    mgr->mSpawnWeapons.clear();
  }

  // Sets the generator so that its next draws come out as `draws` say, in order.
  static void NextDraws(std::initializer_list<Draw> draws) {
    for (int tries = 0; tries < 1000000; ++tries) {
      const rt::Random::State s = rt::Random::state();
      bool fits = true;
      for (const Draw& d : draws) {
        const int v = rt::Random::Range(d.lo, d.hi);
        if (v < d.min || v > d.max) {
          fits = false;
          break;
        }
      }
      rt::Random::SetState(s);
      if (fits) return;
      rt::Random::NextUInt();
    }
    ADD_FAILURE() << "no state gives those draws";
  }

  // In Idle with `leaf`, long enough that Idle and the leaf consent to a switch.
  void InIdle(EBehavior leaf = EBehavior::LeafIdle) {
    sys->currentStateID = int(EBehavior::Idle);
    sys->SetCurrentBehavior(idle);
    idle->SwitchLeafState(int(leaf), true);
    clock.Advance(3.5);
    Forget();
  }
  // In behaviour `id`, entered now.
  AAIBehavior* In(EBehavior id) {
    AAIBehavior* b = sys->GetBehavior(int(id));
    sys->currentStateID = int(id);
    sys->SetCurrentBehavior(b);
    Forget();
    return b;
  }
  // Clears what entries did on the way (a leaf's step), so a case sees only its own step's.
  void Forget() {
    moves.clear();
    bot->aggress->GetAggressStatus();
  }
  // One thinking step of the driver.
  void Step() { sys->CurrentBehavior()->OnUpdate(); }
  // The behaviour the system is in; "Idle again" when Idle was entered anew since `idleEntered`.
  std::string State(float idleEntered) const {
    if (sys->currentStateID == int(EBehavior::Idle) && idle->enterTime != idleEntered) return "Idle again";
    return Name(sys->currentStateID);
  }
  // Whether the bot jumped since its last jump was allowed (the jump timer restarts).
  bool Jumped() const { return bot->info->timeIntervalForLastJump == 0; }
  // Whether an attack went out since the last look.
  bool Attacked() { return bot->aggress->GetAggressStatus() != 0; }
  // Lets the hub's timers run (jump and attack intervals), the body standing.
  void Rest() { Frames(40); }

  MultiPlayerMgr* room = nullptr;
  GameMgr* mgr = nullptr;
  PlayerRootScript* bot = nullptr;
  std::unique_ptr<AISystem> sys;
  AIBehaviorIdle* idle = nullptr;
  std::string moves;
  std::vector<rt::Ref<rt::GameObject>> pieces;
};

// ---- Idle ----

TEST_F(BehaviourTest, IdleDrawsEachLeafByItsShare) {
  const EBehavior byDraw[16] = {
      EBehavior::Splite,      EBehavior::LeafIdle,    EBehavior::LeafIdle,    EBehavior::LeafRunL,
      EBehavior::LeafRunL,    EBehavior::LeafRunL,    EBehavior::LeafRunR,    EBehavior::LeafRunR,
      EBehavior::LeafRunR,    EBehavior::LeafRunR,    EBehavior::LeafAttackL, EBehavior::LeafAttackL,
      EBehavior::LeafAttackL, EBehavior::LeafAttackR, EBehavior::LeafAttackR, EBehavior::LeafAttackR};
  for (int r = 1; r <= 15; ++r) {
    SCOPED_TRACE("draw " + std::to_string(r));
    const EBehavior other = byDraw[r] == EBehavior::LeafIdle ? EBehavior::LeafRunL : EBehavior::LeafIdle;
    idle->SwitchLeafState(int(other), true);
    NextDraws({{1, 16, r, r}});
    idle->RandomBehavior();
    EXPECT_EQ(idle->currentStateID, int(byDraw[r]));
  }
}

// Every 3 s of game time Idle draws again, and tells the emoji manager; a leaf that is still at
// work when drawn again keeps running, a finished one starts over.
TEST_F(BehaviourTest, IdleDrawsAgainEveryThreeSeconds) {
  rt::Engine::Run(1, 0.25);  // frames of a quarter second
  InIdle(EBehavior::LeafIdle);
  int drewAt = 0;
  for (int update = 1; update <= 40 && !drewAt; ++update) {
    NextDraws({LeafDraw(EBehavior::LeafRunR)});
    Step();
    if (idle->currentStateID != int(EBehavior::LeafIdle)) drewAt = update;
  }
  EXPECT_EQ(drewAt, 12) << "3 s of quarter-second frames";
  EXPECT_EQ(idle->currentStateID, int(EBehavior::LeafRunR));
  EXPECT_EQ(sys->currentStateID, int(EBehavior::Idle)) << "a draw changes the leaf, not the behaviour";
}

// A leaf still at work when Idle draws it again keeps running; one that has finished (its punch
// went out, or its side was unsafe) starts over, so the bot acts again.
TEST_F(BehaviourTest, ALeafDrawnAgainKeepsRunningUnlessItHasFinished) {
  struct Case {
    const char* what;
    EBehavior leaf;
    // 0: drawn again while at work; 1: drawn again by the Idle its punch asked for; 2: drawn
    // again by the Idle its refusal of an unsafe side asked for.
    int when;
    bool restarts;
  };
  const Case cases[] = {
      {"standing", EBehavior::LeafIdle, 0, false},          {"running left", EBehavior::LeafRunL, 0, false},
      {"running right", EBehavior::LeafRunR, 0, false},     {"before its punch", EBehavior::LeafAttackL, 0, false},
      {"after its punch", EBehavior::LeafAttackL, 1, true}, {"after its punch, right", EBehavior::LeafAttackR, 1, true},
      {"refused, left", EBehavior::LeafAttackL, 2, true},   {"refused, right", EBehavior::LeafAttackR, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rest();
    const std::string side = c.leaf == EBehavior::LeafAttackL ? "L" : "R";
    if (c.when == 0) {
      InIdle(c.leaf);
      AAIBehavior* leaf = idle->CurrentBehavior();
      const float entered = leaf->enterTime;
      clock.Advance(0.5);
      NextDraws({LeafDraw(c.leaf)});
      idle->RandomBehavior();
      EXPECT_EQ(idle->CurrentBehavior(), leaf);
      EXPECT_EQ(leaf->enterTime, entered) << "not entered again";
      EXPECT_EQ(moves, "");
    } else if (c.when == 1) {
      InIdle(c.leaf);
      auto* leaf = dynamic_cast<IdleLeafAttack*>(idle->CurrentBehavior());
      ASSERT_TRUE(leaf && leaf->m_isCountDown);
      NextDraws({LeafDraw(c.leaf)});
      Step();
      ASSERT_TRUE(Attacked());
      EXPECT_EQ(idle->CurrentBehavior(), leaf);
      EXPECT_EQ(leaf->m_isCountDown, c.restarts) << "counting down to its next punch";
      EXPECT_EQ(moves, c.restarts ? side : "") << "with a step toward its side";
    } else {
      const float dir = c.leaf == EBehavior::LeafAttackL ? 1 : -1;
      Piece("Spikes", {0, 0, 1.5f * dir}, {4, 3, 0.5f}, "Death");
      InIdle(EBehavior::LeafIdle);
      // Refused, Idle draws the same leaf: it looks again, is refused again, and Idle's next
      // draw moves the bot on.
      NextDraws({LeafDraw(c.leaf), LeafDraw(EBehavior::LeafRunL)});
      idle->SwitchLeafState(int(c.leaf), false);
      EXPECT_EQ(idle->currentStateID, int(c.restarts ? EBehavior::LeafRunL : c.leaf));
      EXPECT_EQ(moves, "") << "no step toward an unsafe side";
    }
    ClearCase();
  }
}

// ---- the search ----

TEST_F(BehaviourTest, TheSearchOfAnUnarmedBot) {
  struct Case {
    const char* what;
    rt::Vector3 opponent;
    bool weapon;
    rt::Vector3 weaponAt;
    // The coin when a weapon is seen: 1 goes for it, 0 stays in Idle.
    int coin;
    const char* after;
  };
  const rt::Vector3 far(0, 0, 10);
  const Case cases[] = {
      {"next to it", {0, 0, 1.5f}, false, {}, 0, "Beat"},
      {"next to it, behind", {0, 0, -1.9f}, false, {}, 0, "Beat"},
      {"at the beat band's corner", {0, 1.95f, 1.95f}, false, {}, 0, "Beat"},
      {"in reach", {0, 0, 2.5f}, false, {}, 0, "Walk"},
      {"in reach, above", {0, 2.5f, 1}, false, {}, 0, "Walk"},
      {"at the reach's end", {0, 0, -2.95f}, false, {}, 0, "Walk"},
      {"out of reach", {0, 0, 3.5f}, false, {}, 0, "Idle again"},
      {"high above", {0, 3.5f, 0.5f}, false, {}, 0, "Idle again"},
      {"a weapon 3 away", far, true, {0, 0, 3}, 1, "Walk"},
      {"a weapon 3 away behind", far, true, {0, 0, -3}, 1, "Walk"},
      {"a weapon 2.5 away", far, true, {0, 0, 2.5f}, 1, "Walk"},
      {"a weapon 1.5 away", far, true, {0, 0, 1.5f}, 1, "PickUpWeapon"},
      {"a weapon 2 away", far, true, {0, 0, -1.95f}, 1, "PickUpWeapon"},
      {"a weapon close but high", far, true, {0, 2.5f, 1.5f}, 1, "Walk"},
      {"a weapon, the coin says stay", far, true, {0, 0, 3}, 0, "Idle again"},
      {"no weapon in either band", far, true, {0, 25, 25}, 1, "Idle again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InIdle();
    Opponent(c.opponent);
    if (c.weapon) Weapon(c.weaponAt);
    const float entered = idle->enterTime;
    NextDraws({Coin(c.coin), LeafDraw(EBehavior::LeafIdle)});
    Step();
    EXPECT_EQ(State(entered), c.after);
    ClearCase();
  }
}

TEST_F(BehaviourTest, TheSearchOfAGunner) {
  Arm(kPistol);
  struct Case {
    const char* what;
    rt::Vector3 opponent;
    // In the way, halfway: 0 nothing, 1 an ordinary object, 2 an object named "s" + digits.
    int between;
    // The coin inside the guard area: 0 decides, 1 stays in Idle.
    int coin;
    const char* after;
  };
  const Case cases[] = {
      {"next to it", {0, 0, 1.5f}, 0, 0, "Shoot"},
      {"next to it, a wall between", {0, 0, 1.8f}, 1, 0, "Shoot"},
      {"open line", {0, 0, 8}, 0, 0, "Shoot"},
      {"open line, far behind", {0, 0, -19}, 0, 0, "Shoot"},
      {"a wall in the way", {0, 0, 8}, 1, 0, "Chase"},
      {"a slot object in the way", {0, 0, 8}, 2, 0, "Shoot"},
      {"the coin says stay", {0, 0, 8}, 0, 1, "Idle again"},
      {"out of the guard area", {0, 0, 21}, 0, 0, "Idle again"},
      {"far above", {0, 21, 2}, 0, 0, "Idle again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InIdle();
    Opponent(c.opponent);
    if (c.between) Piece(c.between == 1 ? "Crate" : "s12", {0, 1, c.opponent.z / 2}, {4, 4, 0.3f});
    const float entered = idle->enterTime;
    NextDraws({Coin(c.coin), LeafDraw(EBehavior::LeafIdle)});
    Step();
    EXPECT_EQ(State(entered), c.after);
    ClearCase();
  }
}

// The search's coin goes on about half of the time, for a gunner in its guard area and for an
// unarmed bot that sees a weapon.
TEST_F(BehaviourTest, TheSearchsCoinGoesOnAboutHalfOfTheTime) {
  rt::Random::InitState(7);
  auto share = [&](const char* wanted) {
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
      InIdle();
      Step();
      hits += sys->currentStateID != int(EBehavior::Idle) && std::string(Name(sys->currentStateID)) == wanted;
    }
    return hits / 200.0f;
  };
  Opponent({0, 0, 10});
  Weapon({0, 0, 3});
  const float walks = share("Walk");
  EXPECT_GT(walks, 0.4f);
  EXPECT_LT(walks, 0.6f);
  mgr->mSpawnWeapons.clear();
  Arm(kPistol);
  const float shots = share("Shoot");
  EXPECT_GT(shots, 0.4f);
  EXPECT_LT(shots, 0.6f);
}

// ---- running: Chase, PickUpWeapon and the run leaves ----

TEST_F(BehaviourTest, RunnersFollowTheirFeelers) {
  struct Case {
    const char* what;
    EBehavior who;
    rt::Vector3 opponent;
    // The level around the bot, from its hip along z: 0 a floor everywhere, 1 the floor ending
    // 1 unit to the left, 2 that and floor again from 5 to 9 units left, 3 a crate 1.5 to the
    // left, 4 a deadly strip 1.5 to the left.
    int level;
    const char* moves;
    bool jumps;
  };
  const Case cases[] = {
      {"left on a floor", EBehavior::LeafRunL, {0, 0, -30}, 0, "L", false},
      {"right on a floor", EBehavior::LeafRunR, {0, 0, 30}, 0, "R", false},
      {"chase to the right", EBehavior::Chase, {0, 0, -6}, 0, "R", false},
      {"chase to the left", EBehavior::Chase, {0, 0, 6}, 0, "L", false},
      {"left to a drop", EBehavior::LeafRunL, {0, 0, -30}, 1, "", false},
      {"left to a gap", EBehavior::LeafRunL, {0, 0, -30}, 2, "L", true},
      {"left to a crate, the target behind", EBehavior::LeafRunL, {0, 0, -30}, 3, "L", false},
      {"left to a crate, the target beyond", EBehavior::LeafRunL, {0, 0, 30}, 3, "L", true},
      {"chase over a crate", EBehavior::Chase, {0, 0, 6}, 3, "L", true},
      {"left to something deadly", EBehavior::LeafRunL, {0, 0, -30}, 4, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rest();
    Opponent(c.opponent);
    if (c.level == 1 || c.level == 2) {
      NoGround();
      Floor(-30, 1);
      if (c.level == 2) Floor(5, 9);
    }
    if (c.level == 3) Piece("Crate", {0, 0.5f, 1.5f}, {4, 1.5f, 0.5f});
    if (c.level == 4) Piece("Spikes", {0, 0.5f, 1.5f}, {4, 1.5f, 0.5f}, "Death");
    if (c.who == EBehavior::Chase) {
      In(EBehavior::Chase);
    } else {
      InIdle(c.who);
    }
    // The search that ends the step may send the bot back to Idle: on a standing leaf.
    NextDraws({LeafDraw(EBehavior::LeafIdle)});
    Step();
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(Jumped(), c.jumps);
    ClearCase();
    if (!rt::GameObject::Find("Ground")) CharacterBuilder::BuildGround();
    if (c.jumps) NewBot();
  }
}

TEST_F(BehaviourTest, PickUpWeaponRunsToTheNearestWeaponNotTheOpponent) {
  Opponent({0, 0, 6});
  Weapon({0, 0, -4});
  Weapon({0, 0, 9});
  In(EBehavior::PickUpWeapon);
  Step();
  EXPECT_EQ(moves, "R");
}

// Between sensing passes a runner keeps the last pass's flags: one that stopped at a drop stands
// until the next pass, a second later, even when ground has appeared.
TEST_F(BehaviourTest, RunnersSenseOnceASecond) {
  Opponent({0, 0, -30});
  NoGround();
  Floor(-30, 1);
  InIdle(EBehavior::LeafRunL);
  Step();
  ASSERT_EQ(moves, "") << "a drop ahead";
  Floor(1, 10);
  for (float after : {0.3f, 0.6f, 0.9f}) {
    clock.Advance(0.3);
    Step();
    EXPECT_EQ(moves, "") << after << " s after the pass";
  }
  clock.Advance(0.15);
  Step();
  EXPECT_EQ(moves, "L") << "the next pass, 1.05 s after the first";
}

// A runner that has not got more than 2 units away both ways 2 s after its check was armed asks
// for a walk (forced, so granted from Idle); one that has keeps running.
TEST_F(BehaviourTest, ARunnerThatIsStuckGoesForAWalk) {
  struct Case {
    rt::Vector3 moved;
    const char* after;
  };
  const Case cases[] = {
      {{0, 0, 0}, "Walk"}, {{0, 2.5f, 1}, "Walk"}, {{0, 1, 2.5f}, "Walk"}, {{0, 2.5f, -2.5f}, "Idle"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.moved.y) + ", " + std::to_string(c.moved.z));
    Opponent({0, 0, 30});
    InIdle(EBehavior::LeafRunL);
    auto* run = dynamic_cast<AIBehaviorRun*>(idle->CurrentBehavior());
    // Each search sends the bot back to Idle, whose draw keeps the running leaf.
    NextDraws({LeafDraw(EBehavior::LeafRunL)});
    Step();
    ASSERT_NE(run->lockTime, 0) << "armed";
    run->lockPos = run->lockPos + c.moved;
    clock.Advance(1.9);
    NextDraws({LeafDraw(EBehavior::LeafRunL)});
    Step();
    ASSERT_EQ(sys->currentStateID, int(EBehavior::Idle)) << "not yet";
    ASSERT_EQ(idle->CurrentBehavior(), run);
    clock.Advance(0.2);
    NextDraws({LeafDraw(EBehavior::LeafRunL)});
    Step();
    EXPECT_STREQ(Name(sys->currentStateID), c.after);
    ClearCase();
  }
}

TEST_F(BehaviourTest, ChaseAndPickUpWeaponConsentAfterTheirDuration) {
  for (EBehavior id : {EBehavior::Chase, EBehavior::PickUpWeapon}) {
    SCOPED_TRACE(Name(int(id)));
    AAIBehavior* b = In(id);
    clock.Advance(9.9);
    EXPECT_FALSE(b->IsStatifySwitch());
    clock.Advance(0.2);
    EXPECT_TRUE(b->IsStatifySwitch());
  }
}

// ---- the attack leaves ----

TEST_F(BehaviourTest, AnAttackLeafStepsAndPunchesTowardItsSide) {
  struct Case {
    EBehavior leaf;
    bool unsafe;
    const char* steps;
    bool punches;
  };
  const Case cases[] = {{EBehavior::LeafAttackL, false, "LLL", true},
                        {EBehavior::LeafAttackR, false, "RRR", true},
                        {EBehavior::LeafAttackL, true, "", false},
                        {EBehavior::LeafAttackR, true, "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.leaf)) + (c.unsafe ? " unsafe" : ""));
    Rest();
    const float side = c.leaf == EBehavior::LeafAttackL ? 1 : -1;
    if (c.unsafe) Piece("Spikes", {0, 0, 1.5f * side}, {4, 3, 0.5f}, "Death");
    InIdle(EBehavior::LeafIdle);
    const float idleEntered = idle->enterTime;
    NextDraws({LeafDraw(EBehavior::LeafIdle)});
    idle->SwitchLeafState(int(c.leaf), false);
    if (c.unsafe) {
      EXPECT_EQ(State(idleEntered), "Idle again") << "refused at once";
      EXPECT_EQ(idle->currentStateID, int(EBehavior::LeafIdle));
    } else {
      // Steps each frame for 0.1 s, then punches and asks for Idle.
      clock.Advance(0.05);
      Step();
      clock.Advance(0.04);
      Step();
      EXPECT_FALSE(Attacked()) << "not before 0.1 s";
      clock.Advance(0.02);
      NextDraws({LeafDraw(EBehavior::LeafIdle)});
      Step();
      EXPECT_TRUE(Attacked());
      EXPECT_EQ(idle->currentStateID, int(EBehavior::LeafIdle)) << "Idle again, with a new draw";
    }
    EXPECT_EQ(moves, c.steps);
    ClearCase();
  }
}

// ---- Beat ----

TEST_F(BehaviourTest, BeatPunchesInsideOneUnitAndChasesBeyond) {
  struct Case {
    rt::Vector3 opponent;
    const char* after;
    bool punches;
  };
  const Case cases[] = {
      {{0, 0, 0.8f}, "Beat", true},   {{0, 0, -0.8f}, "Beat", true},    {{0, 0.9f, 0.5f}, "Beat", true},
      {{0, 0, 1.2f}, "Chase", false}, {{0, 0, -1.05f}, "Chase", false}, {{0, 1.2f, 0.3f}, "Chase", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.opponent.y) + ", " + std::to_string(c.opponent.z));
    Rest();
    Opponent(c.opponent);
    In(EBehavior::Beat);
    // Beat turns toward the opponent as it punches.
    bot->isLookRightNow = c.opponent.z > 0;
    Step();
    EXPECT_STREQ(Name(sys->currentStateID), c.after);
    EXPECT_EQ(Attacked(), c.punches);
    if (c.punches) {
      EXPECT_EQ(bot->isLookRightNow, c.opponent.z < 0);
    }
    ClearCase();
  }
}

TEST_F(BehaviourTest, BeatPunchesAtMostOncePerInterval) {
  Opponent({0, 0, 0.6f});
  In(EBehavior::Beat);
  Step();
  EXPECT_TRUE(Attacked());
  bot->isLookRightNow = true;
  clock.Advance(0.05);
  Step();
  EXPECT_TRUE(bot->isLookRightNow) << "no turn before the interval";
  clock.Advance(0.06);
  Step();
  EXPECT_FALSE(bot->isLookRightNow) << "turned and punched again";
}

TEST_F(BehaviourTest, BeatWithAGunInHandGoesToShoot) {
  Arm(kPistol);
  Opponent({0, 0, 0.5f});
  In(EBehavior::Beat);
  Step();
  EXPECT_STREQ(Name(sys->currentStateID), "Shoot");
}

// ---- Shoot ----

TEST_F(BehaviourTest, ShootConsentsAfterFiveSecondsOrWithoutAGunToFire) {
  struct Case {
    const char* what;
    int weapon;  // 0: none
    int bullets;
    double after;
    bool consent;
  };
  const Case cases[] = {
      {"pistol, 4 s", kPistol, 12, 4, false}, {"pistol, 5.5 s", kPistol, 12, 5.5, true},
      {"two bullets", kPistol, 2, 4, false},  {"one bullet", kPistol, 1, 4, true},
      {"no bullet", kPistol, 0, 4, true},     {"a bat", kBat, 9999, 0.5, true},
      {"empty-handed", 0, 0, 0.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.weapon) {
      if (!bot->aggress->attachedArmed() || bot->aggress->WeaponId() != c.weapon) Arm(c.weapon);
      bot->aggress->SetBulletNumLeft(c.bullets);
    } else if (bot->aggress->attachedArmed()) {
      bot->aggress->ThrowWeapon();
      Frames(5);
      ASSERT_FALSE(bot->aggress->attachedArmed());
    }
    AAIBehavior* shoot = In(EBehavior::Shoot);
    clock.Advance(c.after);
    EXPECT_EQ(shoot->IsStatifySwitch(), c.consent);
  }
}

TEST_F(BehaviourTest, AShotNeedsAClearLineAndTwoBullets) {
  struct Case {
    const char* what;
    int bullets;
    rt::Vector3 opponent;
    int between;  // 0 nothing, 1 an ordinary object, 2 an object named "s" + digits
    bool fired, thrown;
    const char* after;
  };
  const Case cases[] = {
      {"in the open", 5, {0, 0, 6}, 0, true, false, "Shoot"},
      {"through a crate", 5, {0, 0, 6}, 1, true, false, "Shoot"},
      {"a slot object in the way", 5, {0, 0, 6}, 2, false, false, "Shoot"},
      {"a slot object, but next to it", 5, {0, 0, 1.8f}, 2, true, false, "Shoot"},
      {"two bullets", 2, {0, 0, 1.5f}, 0, true, false, "Shoot"},
      {"one bullet", 1, {0, 0, 1.5f}, 0, false, true, "Beat"},
      {"no bullet", 0, {0, 0, 1.5f}, 0, false, true, "Beat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!bot->aggress->attachedArmed()) Arm(kPistol);
    Rest();
    bot->aggress->SetBulletNumLeft(c.bullets);
    Opponent(c.opponent);
    if (c.between) Piece(c.between == 1 ? "Crate" : "s12", {0, 1, c.opponent.z / 2}, {4, 4, 0.3f});
    auto* shoot = dynamic_cast<AIBehaviorShoot*>(In(EBehavior::Shoot));
    const bool result = shoot->Shoot();
    EXPECT_EQ(Name(sys->currentStateID), std::string(c.after));
    EXPECT_EQ(bot->aggress->attachedArmed() == nullptr, c.thrown);
    if (c.fired) {
      EXPECT_TRUE(result);
      EXPECT_EQ(bot->aggress->bulletNumLeft(), c.bullets - 1);
    } else if (!c.thrown) {
      EXPECT_FALSE(result);
      EXPECT_EQ(bot->aggress->bulletNumLeft(), c.bullets);
    }
    ClearCase();
  }
}

// ---- Walk ----

TEST_F(BehaviourTest, WalkWandersTheWayTheHipFaces) {
  struct Case {
    const char* what;
    // 0 a floor, 1 an opponent near, 2 something deadly ahead, 3 a crate ahead, 4 a gap ahead
    // (no floor 3 ahead, floor 7 ahead), 5 ten seconds in, 6 three units lower than its start.
    int setting;
    const char* after;
    std::string moves;  // "ahead", "back" or none
    bool jumps;
  };
  const Case cases[] = {
      {"on a floor", 0, "Walk", "ahead", false},          {"an opponent near", 1, "Idle again", "", false},
      {"deadly ahead", 2, "Idle again", "", false},       {"a crate ahead", 3, "Walk", "back", false},
      {"a gap ahead", 4, "Walk", "ahead", true},          {"ten seconds in", 5, "Chase", "ahead", false},
      {"a change of height", 6, "Chase", "ahead", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rest();
    const float s = Facing();
    const std::string ahead = s > 0 ? "L" : "R", back = s > 0 ? "R" : "L";
    Opponent({0, 0, -20 * s});
    if (c.setting == 1) Opponent({0, 0, 1.5f * s}, "3");
    if (c.setting == 2) Piece("Spikes", {0, 0, 1.5f * s}, {4, 3, 0.5f}, "Death");
    if (c.setting == 3) Piece("Crate", {0, 0.5f, 1.5f * s}, {4, 1.5f, 0.5f});
    if (c.setting == 4) {
      NoGround();
      if (s > 0) {
        Floor(-30, 2);
        Floor(5, 30);
      } else {
        Floor(-2, 30);
        Floor(-30, -5);
      }
    }
    auto* walk = dynamic_cast<AIBehaviorWalk*>(In(EBehavior::Walk));
    const float idleEntered = idle->enterTime;
    if (c.setting == 5) walk->enterTime -= 10.5f;
    if (c.setting == 6) walk->enterPos.y += 3.2f;
    clock.Advance(0.1);
    NextDraws({LeafDraw(EBehavior::LeafIdle)});
    Step();
    EXPECT_EQ(State(idleEntered), c.after);
    EXPECT_EQ(moves, c.moves == "ahead" ? ahead : c.moves == "back" ? back : "");
    EXPECT_EQ(Jumped(), c.jumps);
    ClearCase();
    if (!rt::GameObject::Find("Ground")) CharacterBuilder::BuildGround();
    if (c.jumps) NewBot();
  }
}

// A walker that meets a wall backs off; after 2 s of backing off it gives up (Idle).
TEST_F(BehaviourTest, AWalkerBacksOffAWallForTwoSeconds) {
  const float s = Facing();
  const std::string back = s > 0 ? "R" : "L";
  Opponent({0, 0, -20 * s});
  Piece("Crate", {0, 0.5f, 1.5f * s}, {4, 1.5f, 0.5f});
  In(EBehavior::Walk);
  const float idleEntered = idle->enterTime;
  Step();
  clock.Advance(1.9);
  Step();
  EXPECT_EQ(State(idleEntered), "Walk");
  EXPECT_EQ(moves, back + back);
  clock.Advance(0.2);
  NextDraws({LeafDraw(EBehavior::LeafIdle)});
  Step();
  EXPECT_EQ(State(idleEntered), "Idle again");
}

}  // namespace
}  // namespace chartest

namespace chartest {
namespace {

// In the race (random room on a parkour map) a bot runs for the finish; elsewhere, or with no
// finish in the level, it goes for an opponent.
TEST_F(BehaviourTest, InTheRaceTheTargetIsTheFinish) {
  rt::GameObject* finishGo = rt::GameObject::Create("Finish");
  finishGo->transform()->SetPosition({0, 1, -30});
  auto* finish = finishGo->AddComponent<SyncMapObjectParkourFinalPoint>();
  struct Case {
    const char* name;
    BattleMode mode;
    MapGameMode map;
    bool withFinish;
    bool aimsAtFinish;
  } cases[] = {
      {"race", BattleMode::RandomJoinOrCreate, MapGameMode::Parkour, true, true},
      {"race without a finish", BattleMode::RandomJoinOrCreate, MapGameMode::Parkour, false, false},
      {"team battle on a parkour map", BattleMode::Team1, MapGameMode::Parkour, true, false},
      {"random room on a normal map", BattleMode::RandomJoinOrCreate, MapGameMode::Normal, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameMgr::mode = c.mode;
    GameSelector::map_game_mode = c.map;
    if (c.withFinish && !finish)
      finish = rt::GameObject::Create("Finish")->AddComponent<SyncMapObjectParkourFinalPoint>();
    if (!c.withFinish && finish) {
      rt::Object::DestroyImmediate(finish->gameObject());
      finish = nullptr;
    }
    NewBot();
    PlayerRootScript* opponent = Opponent({0, 0, 5}, std::string("o") + c.name);
    for (int id : {int(EBehavior::Chase), int(EBehavior::Walk)}) {
      TargetData& t = sys->GetBehavior(id)->Target();
      if (c.aimsAtFinish) {
        EXPECT_EQ(t.obj.get(), finish->transform());
        EXPECT_FALSE(t.player);
      } else {
        EXPECT_EQ(t.player.get(), opponent);
        EXPECT_FALSE(t.obj);
      }
    }
    ClearCase();
  }
}

}  // namespace
}  // namespace chartest
