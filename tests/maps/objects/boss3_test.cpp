/*
 * Plays a boss fight frame by frame and checks what the host sends, what a client does with
 * received messages, and how hit points, animations and the health bar follow. The first fixture
 * builds a whole boss from parts and fixes the config numbers that the expected values derive
 * from. Players go into the game manager's list before the boss is made, because their count
 * scales its health. The second fixture leaves the boss out and steps laser lines and blasts
 * directly against fighters with very large health.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/combat/role_ability.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "game/core/game_mgr.h"
#include "game/modes/boss3_parts.h"
#include "game/modes/ui_boss_health.h"
#include "maps/level/map_ray_line.h"
#include "maps/objects/common_health_handler.h"
#include "maps/objects/map_object_boss3.h"
#include "runtime/engine/transform.h"
#include "runtime/math/math.h"
#include "runtime/math/random.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/animator.h"
#include "runtime/render/particle_system.h"
#include "runtime/ui/canvas.h"
#include "tests/characters/fight_fixture.h"
#include "tests/maps/level_object_fixture.h"
#include "tests/support/boss_bar.h"

namespace {

class Boss3 : public chartest::FightTest {
 protected:
  // The seed makes the boss's random choices repeatable. The table values are the base of the sums
  // below: 1000 boss hit points before the room factor, in 5 bars, and 300 for a player in 3 bars.
  void SetUp() override {
    FightTest::SetUp();
    rt::Random::InitState(5);
    mgr = scene->AddComponent<GameMgr>();
    ASSERT_NE(loader->GetConfig<ConfigBoss>(), nullptr);
    table = loader->GetConfig<ConfigBoss>();
    table->_4VNPCBossHp = 1000;
    table->_4VNPCBossBloodBars = 5;
    table->_4VNPCNoneBossHp = 300;
    table->_4VNPCNoneBossBloodBars = 3;
  }
  // Seats are 3 units apart, seat 1 at -3 and seat 2 at 0. The list is appended to, so a test that
  // loops calls this just once or clears the list first.
  void Players(int n) {
    for (int seat = 1; seat <= n; ++seat) mgr->characterAllList.emplace_back(Fighter(seat, 3.0f * seat - 6));
    Settle();
  }
  // The frame lets the new bar run once before a boss is made.
  UIBossHealth* Bar() {
    UIBossHealth* bar = bosstest::MakeBossBar();
    Frames(1);
    return bar;
  }
  // The boss with its animations, effects and laser set, as a level carries it.
  MapObjectBoss3* Boss() {
    auto* go = rt::GameObject::Create("boss3");
    // Inactive while it is put together, so that on activation the boss finds its animator, health
    // handler, effect children and laser set already there.
    go->SetActive(false);
    auto* controller = rt::Object::New<rt::AnimatorController>();
    rt::AnimatorLayerDef layer;
    layer.name = "Base Layer";
    // The states carry no content; they exist so that a test can ask which one is playing.
    // Animation() looks for the same five names, so the two lists must stay in step.
    for (const char* n : {"boss2_idle", "boss2_skill01", "boss2_skill02", "boss2_skill03", "boss2_Die"})
      layer.states.push_back({n, {}, 1});
    controller->layers.push_back(layer);
    go->AddComponent<rt::Animator>()->SetRuntimeAnimatorController(controller);
    go->AddComponent<CommonHealthHandler>();
    auto part = [go](const char* name) {
      auto* c = rt::GameObject::Create(name);
      c->transform()->SetParent(go->transform(), false);
      // Without this the effects would start by themselves as soon as the boss is activated.
      c->AddComponent<rt::ParticleSystem>()->main.playOnAwake = false;
      return c;
    };
    part("head")->AddComponent<Boss3Head>();
    part("damage")->AddComponent<Boss3DamageParticle>();
    part("die")->AddComponent<Boss3DieParticle>();
    auto* lines = rt::GameObject::Create("lines");
    lines->transform()->SetParent(go->transform(), false);
    lines->AddComponent<Boss3RayLines>();
    auto* boss = go->AddComponent<MapObjectBoss3>();
    go->SetActive(true);
    boss->IsActive = true;  // play has started
    return boss;
  }
  // Gives the name of the state playing on layer 0, or an empty string if it is none of the five.
  static std::string Animation(MapObjectBoss3* b) {
    for (const char* n : {"boss2_idle", "boss2_skill01", "boss2_skill02", "boss2_skill03", "boss2_Die"})
      if (b->ani->GetCurrentAnimatorStateInfo(0).IsName(n)) return n;
    return "";
  }
  // The message as whole bytes: two header bytes, then the value. It serves both as the expected
  // output of the host and as the input handed to a client.
  static Bytes MaxHealth(int32_t v) {
    Bytes b{1, uint8_t(MsgType::GAME_BOSS3_MAXHEALTH)};
    PutInt(b, v);
    return b;
  }
  // Returns the commands sent since the session began, not just the new ones, so a caller that
  // polls has to remember how many it has seen.
  std::vector<int64_t> Commands(const RecordingBattleSession& s) const {
    std::vector<int64_t> out;
    for (const Bytes& b : s.sent)
      if (leveltest::IsMapCommand(b)) out.push_back(leveltest::ReadMapCommand(b).cmd);
    return out;
  }
  GameMgr* mgr = nullptr;
  ConfigBoss* table = nullptr;
};

TEST_F(Boss3, WithTwoPlayersTheBossStartsWith1200OnEveryClientAndAMaxHealthMessageChangesOnlyTheMaximum) {
  RecordScriptEvents();
  for (bool host : {true, false}) {
    SCOPED_TRACE(host);
    auto session = Network(host);
    // The fighters outlive the first pass; adding them again would make a room of four and change
    // the factor.
    if (mgr->characterAllList.empty()) Players(2);
    // Recorded events pile up over both passes, so the count at the start of this pass is kept and
    // the older ones are cut off.
    auto events = [this, from = FiredStarting("uib|BossSpecialLevelNpcBoss").size()] {
      auto all = FiredStarting("uib|BossSpecialLevelNpcBoss");
      return std::vector<std::string>(all.begin() + long(from), all.end());
    };
    MapObjectBoss3* boss = Boss();
    Frames(1);
    EXPECT_EQ(MapObjectBoss3::ins(), boss);
    EXPECT_EQ(GameMgr::LeftPlayerToStartNextGame, 0);
    CommonHealthHandler* h = boss->health.get();
    ASSERT_NE(h, nullptr);
    // Two players give the factor 1.2: 1000 * 1.2 = 1200.
    EXPECT_EQ(h->max_hp, 1200);
    EXPECT_EQ(h->hp, 1200);
    EXPECT_EQ(h->curBloodBars, 5);
    // The host tells the others its maximum.
    EXPECT_EQ(OfType(*session, MsgType::GAME_BOSS3_MAXHEALTH),
              host ? std::vector<Bytes>{MaxHealth(1200)} : std::vector<Bytes>{});
    // Fed to the host as well as the client: either one takes the new maximum and keeps its 1200
    // hit points.
    session->Receive(MaxHealth(1300));
    Frames(1);
    EXPECT_EQ(h->max_hp, 1300);
    EXPECT_EQ(h->hp, 1200);
    EXPECT_THAT(events(), ::testing::ElementsAre("uib|BossSpecialLevelNpcBossInit|1200|5",
                                                 "uib|BossSpecialLevelNpcBossInit|1300|5"));
    // Destroyed at once, so the cleared instance, the counter and the closing event can be checked
    // without running a frame.
    rt::Object::DestroyImmediate(boss->gameObject());
    EXPECT_EQ(MapObjectBoss3::ins(), nullptr);
    EXPECT_EQ(GameMgr::LeftPlayerToStartNextGame, 1);
    EXPECT_EQ(events().back(), "uib|BossSpecialLevelNpcBossDeInit");
    // Without a boss the message is dropped.
    session->Receive(MaxHealth(5));
    Frames(1);
    // Still the two Init events and one DeInit; a fourth would mean the message had reached
    // something.
    EXPECT_EQ(events().size(), 3u);
    // Removed so that the next pass can set up its own server in the other role.
    rt::Object::DestroyImmediate(server->gameObject());
  }
  // Room sizes give the factor: 1.3, 1.2, 1.1, then 1.
  const int sizes[] = {1, 3, 4};
  // 1000 times the factor for 1, 3 and 4 players; the pass above covers two players with 1200.
  const int hp[] = {1300, 1100, 1000};
  for (int i = 0; i < 3; ++i) {
    mgr->characterAllList.clear();
    for (int k = 0; k < sizes[i]; ++k) mgr->characterAllList.emplace_back(Fighter(5 + k, 0));
    MapObjectBoss3* boss = Boss();
    Frames(1);
    EXPECT_EQ(boss->health->max_hp, hp[i]) << sizes[i];
    rt::Object::DestroyImmediate(boss->gameObject());
  }
}

TEST_F(Boss3, TheHostNeverRepeatsAnAttackAndPacesEachAsItsTimingsSay) {
  auto session = Network(true);
  Players(2);
  MapObjectBoss3* boss = Boss();
  std::vector<std::pair<int64_t, int>> sent;  // command and the frame it was sent in
  size_t seen = 0;
  // 90 seconds at 60 frames a second, enough for more than ten attacks. Noting the frame of each
  // command turns the waits into frame counts.
  for (int f = 0; f < 60 * 90; ++f) {
    Frames(1);
    auto cmds = Commands(*session);
    for (; seen < cmds.size(); ++seen) sent.emplace_back(cmds[seen], f);
  }
  std::vector<int64_t> attacks;
  for (auto& [c, f] : sent)
    if (c >= 1 && c <= 3) attacks.push_back(c);
  ASSERT_GT(attacks.size(), 10u);
  for (size_t i = 1; i < attacks.size(); ++i) EXPECT_NE(attacks[i], attacks[i - 1]) << i;
  for (int64_t a : {1, 2, 3}) EXPECT_NE(std::count(attacks.begin(), attacks.end(), a), 0) << a;
  // Nothing in the first 3 s, then 1 s idle before the first attack.
  ASSERT_FALSE(sent.empty());
  // 3 s + 1 s = 4 s, or 240 frames; the 2 frames of slack absorb rounding in the timers.
  EXPECT_NEAR(sent[0].second, 240, 2);
  // Each attack: its own steps, then 0 at its end.
  for (size_t i = 0; i + 1 < sent.size(); ++i) {
    const auto [c, f] = sent[i];
    if (c < 1 || c > 3) continue;
    std::vector<std::pair<int64_t, int>> steps;
    // Collects what was sent between the attack and the next 0, with frames counted from the
    // attack's own start.
    for (size_t k = i + 1; k < sent.size() && sent[k].first != 0; ++k)
      steps.emplace_back(sent[k].first, sent[k].second - f);
    const auto end = std::find_if(sent.begin() + long(i) + 1, sent.end(), [](auto& p) { return p.first == 0; });
    // The run may stop in the middle of an attack, which then has no end to measure.
    if (end == sent.end()) break;
    const int length = end->second - f;
    SCOPED_TRACE("attack " + std::to_string(c) + " at frame " + std::to_string(f));
    if (c == 1) {
      EXPECT_TRUE(steps.empty());
      EXPECT_NEAR(length, 365, 2);  // 6.08 s
    } else if (c == 2) {
      ASSERT_EQ(steps.size(), 1u);
      EXPECT_EQ(steps[0].first, 5);
      EXPECT_NEAR(steps[0].second, 144, 2);  // 2.4 s
      EXPECT_NEAR(length, 229, 2);           // 3.8 s
    } else {
      ASSERT_EQ(steps.size(), 3u);
      for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(steps[k].first, 4);
        // 1.5 s is 90 frames, so the three steps are due at 90, 180 and 270.
        EXPECT_NEAR(steps[k].second, 90 * int(k + 1), 2);  // 1.5, 3.0, 4.5 s
      }
      EXPECT_NEAR(length, 365, 2);
    }
  }
  // The guest's copy follows the commands: the animation of what it was told.
  boss->SyncMapCustomCmd(3);
  EXPECT_EQ(Animation(boss), "boss2_skill03");
  EXPECT_EQ(boss->status, MapObjectBoss3::Status::Sweep);
  boss->SyncMapCustomCmd(0);
  EXPECT_EQ(Animation(boss), "boss2_idle");
}

TEST_F(Boss3, NetworkedThePlayersTakeTheFightHitPointsAndTheBarFollowsTheBossOfflineNeither) {
  for (bool online : {false, true}) {
    SCOPED_TRACE(online);
    if (online) Network(true);
    UIBossHealth* bar = Bar();
    if (mgr->characterAllList.empty()) Players(2);
    // Puts the players back to 100, since the online pass reuses the fighters of the offline one.
    for (auto& p : mgr->characterAllList) p->health->SetHp(100);
    MapObjectBoss3* boss = Boss();
    // 200 frames are about 3.3 s, so what happens at the end of the wait has happened.
    Frames(200);  // past the 3 s wait
    EXPECT_EQ(bar->gameObject()->activeSelf(), online);
    for (auto& p : mgr->characterAllList) {
      EXPECT_EQ(Hp(p.get()), online ? 300 : 100);
      EXPECT_EQ(p->health->curBloodBars, online ? 3 : 1);
    }
    // Each hit point update from the host shows on the bar.
    boss->SyncTakeDamage(2, 1001, 900);
    // The last argument is the hit points left, not the damage: 900 of 1200 fills the bar to 0.75.
    // This holds in the offline pass too, although the bar is hidden there.
    EXPECT_FLOAT_EQ(bar->img->fillAmount(), 900.0f / 1200.0f);
    boss->SyncTakeDamage(2, 1001, 300);
    EXPECT_FLOAT_EQ(bar->img->fillAmount(), 0.25f);
    rt::Object::DestroyImmediate(boss->gameObject());
    // Leaving: one bar of 100 again (hit points as they were), the bar hidden and full.
    for (auto& p : mgr->characterAllList) {
      EXPECT_EQ(p->health->fullHp, 100);
      EXPECT_EQ(p->health->curBloodBars, 1);
      // Leaving lowers the maximum to 100 but does not clamp, so an online player keeps 300 hit
      // points.
      EXPECT_EQ(Hp(p.get()), online ? 300 : 100);
    }
    EXPECT_FALSE(bar->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(bar->img->fillAmount(), 1);
    rt::Object::DestroyImmediate(bar->gameObject());
  }
}

TEST_F(Boss3, ItsDeathCrownsTheKillerOnceAndAsksToEndTheLevelAfterOneAndAHalfSecondsThenEveryTen) {
  auto session = Network(true);
  Players(2);
  MapObjectBoss3* boss = Boss();
  Frames(200);
  PlayerRootScript* killer = mgr->characterAllList[1].get();
  const int64_t id = killer->info->luuid();
  // Counts the requests to load a level sent so far. The size check comes first because the third
  // byte is read.
  auto requests = [&] {
    size_t n = 0;
    for (const Bytes& b : session->sent)
      if (b.size() > 2 && b[1] == uint8_t(MsgType::CUSTOM_CMD) && b[2] == uint8_t(CustomMsgType::load_scene_level)) ++n;
    return n;
  };
  boss->SyncTakeDamage(2, id, 0);
  EXPECT_TRUE(boss->hasDie);
  EXPECT_EQ(Animation(boss), "boss2_Die");
  EXPECT_TRUE(mgr->_BossHasDie);
  // No frame has run since the first death, so a time_tick of 0 shows that the second call did not
  // move the clock.
  boss->SyncTakeDamage(2, mgr->characterAllList[0]->info->luuid(), 0);  // a second death changes nothing
  EXPECT_EQ(boss->time_tick, 0);
  const size_t before = requests();
  rt::Time::SetTimeScale(0.3f);  // the end runs in slow motion: the waits are real time
  // 85 frames are 1.42 s, just short of the 1.5 s; the 10 after them reach 1.58 s. In scaled time
  // 95 frames would be only 0.48 s and no request would come.
  Frames(85);
  EXPECT_EQ(requests(), before);
  Frames(10);
  EXPECT_EQ(requests(), before + 1);
  // Now 635 frames or 10.6 s after the death, while the second request is due at 11.5 s; 60 more
  // frames reach 11.6 s.
  Frames(540);
  EXPECT_EQ(requests(), before + 1);
  Frames(60);
  EXPECT_EQ(requests(), before + 2);
}

// The laser lines and blasts of the boss's attacks, each on its own.
class Boss3Attacks : public Boss3 {
 protected:
  static constexpr float kLots = 100000;
  // A fighter whose health outlasts the hits, so losses can be read as plain differences. It joins
  // both the full list and the list of the living.
  PlayerRootScript* Sturdy(int seat, float z) {
    PlayerRootScript* p = Fighter(seat, z);
    p->info->role->DefenseFactor = 1;
    p->health->fullHp = kLots;
    p->health->SetHp(kLots);
    mgr->characterAllList.emplace_back(p);
    mgr->characterWhoIsNotDeath.emplace_back(p);
    return p;
  }
  static float Hp(PlayerRootScript* p) { return p->health->hp(); }
  // A laser set with one line at `at` pointing down, its beam and end particle below it.
  Boss3RayLineTag* Line(rt::Vector3 at, float speed, bool left) {
    auto* set = rt::GameObject::Create("lines");
    auto* go = rt::GameObject::Create("line", set->transform());
    go->transform()->SetPosition(at);
    auto* tag = go->AddComponent<Boss3RayLineTag>();
    tag->Speed = speed;
    tag->DirectionIsLeft = left;
    // -1 sets every bit of the mask, so the ray can meet objects on any layer.
    tag->RayLineMaskForDistance = -1;
    rt::GameObject::Create("beam", go->transform())->AddComponent<MapRayLine>()->isUseCollider = false;
    rt::GameObject::Create("spark", go->transform())->AddComponent<MapRayLineParticle>();
    lines = set->AddComponent<Boss3RayLines>();
    return tag;
  }
  static rt::GameObject* Box(rt::Vector3 at, int layer) {
    auto* go = rt::GameObject::Create("box");
    go->transform()->SetPosition(at);
    // One unit high, so the top lies 0.5 above the given position.
    go->transform()->SetLocalScale({4, 1, 4});
    go->AddComponent<rt::BoxCollider>();
    go->SetLayer(layer);
    return go;
  }
  Boss3RayLines* lines = nullptr;
};

TEST_F(Boss3Attacks, OneSecondAtSpeedTenTurnsALineTenDegreesAboutItsLocalXEitherWay) {
  Network(true);
  for (bool left : {false, true}) {
    SCOPED_TRACE(left);
    Boss3RayLineTag* tag = Line({0, 40, 30}, 10, left);
    lines->Run();
    Frames(1);
    // Drops whatever the first frame turned, so that exactly 60 steps count: 60 * 10 / 60 = 10
    // degrees.
    tag->Reset();
    for (int i = 0; i < 60; ++i) {
      Frames(1);  // a frame's time step, 1/60 s
      lines->UpdateMS();
    }
    EXPECT_NEAR(tag->rotation.x, left ? -10 : 10, 1e-3f);
    EXPECT_EQ(tag->rotation.y, 0);
    EXPECT_EQ(tag->rotation.z, 0);
    // The beam's direction in the world: turned 10 degrees about x, its z part is sin(10°) =
    // 0.174, positive for left and negative for right.
    const rt::Vector3 down = -tag->transform()->up();
    EXPECT_NEAR(down.z, (left ? 1 : -1) * std::sin(10 * rt::Math::Deg2Rad), 1e-4f) << "turned about x only";
    EXPECT_NEAR(down.x, 0, 1e-5f);
    lines->Reset();
    EXPECT_EQ(tag->rotation, rt::Vector3::zero);
    EXPECT_FALSE(lines->gameObject()->activeSelf()) << "a reset hides the set";
  }
}

TEST_F(Boss3Attacks, ALineHitsACharacterOnceUntilItsResetAndOnlyOnTheHost) {
  struct Case {
    const char* name;
    bool network, host;
    float firstHit;  // hit points taken by the first sweep
  } cases[] = {{"host", true, true, 150}, {"other client", true, false, 0}, {"offline", false, true, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scene for each case, closed by TearDown below, so no damage or network role carries
    // over.
    SetUp();
    if (c.network)
      Network(c.host);
    else
      Offline();
    PlayerRootScript* p = Sturdy(1, 0);
    Settle();
    // Standing still above the fighter: the ray meets it every step.
    Boss3RayLineTag* tag = Line(p->hipRig->position() + rt::Vector3(0, 3, 0), 0, true);
    lines->Run();
    for (int i = 0; i < 3; ++i) {
      Frames(1);
      lines->UpdateMS();
    }
    // Three steps over the same fighter cost 150 once, not 450.
    EXPECT_EQ(Hp(p), kLots - c.firstHit) << "twice over it in one run, once hit";
    lines->Reset();  // the boss's next state
    lines->Run();
    Frames(1);
    lines->UpdateMS();
    EXPECT_EQ(Hp(p), kLots - 2 * c.firstHit) << "after a reset it hits again";
    // The reset emptied the record of who was hit and the second run filled it again, hence 1 and
    // not 2.
    EXPECT_EQ(tag->hasHit.size(), c.firstHit > 0 ? 1u : 0u);
    TearDown();
  }
}

TEST_F(Boss3Attacks, TheBeamAndItsEndFollowWhatTheRayMeets) {
  Network(true);
  PlayerRootScript* p = Sturdy(1, -20);
  Settle();
  // Below the arena's ground: nothing under the line but what the test puts there.
  const rt::Vector3 at(0, -50, 30);
  Boss3RayLineTag* tag = Line(at, 0, true);
  rt::Transform* beam = tag->child->transform();
  rt::Transform* end = tag->part->transform();
  lines->Run();
  // Reads the member `lines` when called, so after another Line() it steps the new set.
  auto step = [&] {
    Frames(1);
    lines->UpdateMS();
  };
  // Nothing below: the longest beam, its end out of sight.
  step();
  EXPECT_EQ(beam->localScale().y, Boss3RayLineTag::kMissLength);
  EXPECT_EQ(end->position(), rt::Vector3(-5, -3000, -3000));
  // Terrain (layer 10) with its top 9.5 below: measured from the beam.
  rt::GameObject* ground = Box({0, -60, 30}, 10);
  step();
  // The box at -60 has its top at -59.5, and -50 + 59.5 = 9.5.
  EXPECT_NEAR(beam->localScale().y, 9.5f, 1e-3f);
  // The end sits 4 units off in x on terrain and 5 on other objects, which shows which branch
  // placed it.
  EXPECT_NEAR(end->position().x, -4, 1e-5f);
  EXPECT_NEAR(end->position().y, -59.5f, 1e-3f);
  EXPECT_NEAR(end->position().z, 30, 1e-3f);
  // Another object (layer 0) with its top 4.5 below: measured from the line.
  rt::Object::DestroyImmediate(ground);
  Box({0, -55, 30}, 0);
  step();
  EXPECT_NEAR(beam->localScale().y, 4.5f, 1e-3f);
  EXPECT_NEAR(end->position().x, -5, 1e-5f);
  EXPECT_NEAR(end->position().y, -54.5f, 1e-3f);
  // A character: the beam and its end stay as they were.
  Boss3RayLineTag* over = Line(p->hipRig->position() + rt::Vector3(0, 3, 0), 0, true);
  // Marker values that the ray code would not produce; finding them unchanged shows that neither
  // was touched, while the lost 150 proves the ray did meet the fighter.
  over->child->transform()->SetLocalScale({1, 7, 1});
  over->part->transform()->SetPosition({1, 2, 3});
  lines->Run();
  step();
  EXPECT_EQ(over->child->transform()->localScale().y, 7);
  EXPECT_EQ(over->part->transform()->position(), rt::Vector3(1, 2, 3));
  EXPECT_EQ(Hp(p), kLots - 150);
}

TEST_F(Boss3Attacks, ABlastHurtsTheLivingWithinOneUnitOnTheNetworkedHostOnly) {
  struct Case {
    const char* name;
    bool network, host;
    float distance, damage;
  } cases[] = {{"host at 1.00", true, true, 1.0f, 50},
               {"host at 1.01", true, true, 1.01f, 0},
               {"other client", true, false, 0.5f, 0},
               {"offline", false, true, 0.5f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.network)
      Network(c.host);
    else
      Offline();
    PlayerRootScript* p = Sturdy(1, 0);
    Settle();
    rt::Rigidbody* hip = p->hipRig.get();
    // Kinematic, so gravity and joints cannot move the hip and the distance to the blast stays
    // exact.
    hip->SetIsKinematic(true);
    hip->SetPosition({0, 2, 0});
    auto* go = rt::GameObject::Create("blast");
    go->transform()->SetPosition({0, 2, c.distance});
    go->AddComponent<Boss3BoomBlastObject>();
    // No frame runs after the component is added, so the damage has to land during AddComponent. A
    // distance of exactly 1 still counts; 1.01 does not.
    EXPECT_EQ(Hp(p), kLots - c.damage);
    TearDown();
  }
}

}  // namespace
