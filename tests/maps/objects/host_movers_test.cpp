/*
 * Drives level objects that move by themselves (a rolling creature, host-only movers, a shuttle
 * and a bird) through simulated frames and checks where they end up, which animation plays and
 * what is sent. The fixture seeds the random generator and captures the JSON claims of a kill in a
 * list. Contacts, lost ground and damage are mostly handed straight to the objects' own methods,
 * after which frames are run to let them react. Expected distances follow from frames of 1/60 s.
 * Tests that depend on the network role run once as host and once as client.
 */
#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

#include "characters/body/player_root_script.h"
#include "foundation/config/static_data.h"
#include "maps/objects/bird_foolish.h"
#include "maps/objects/common_health_handler.h"
#include "maps/objects/host_only_base.h"
#include "maps/objects/map_object_tangyuan.h"
#include "net/battle/et_gate_bridge.h"
#include "runtime/engine/transform.h"
#include "runtime/math/random.h"
#include "runtime/physics/collider.h"
#include "runtime/render/animator.h"
#include "tests/characters/fight_fixture.h"

namespace {

using chartest::Part;

// These names both fill the test animator and serve as the list State searches, so a state missing
// here can be neither played nor recognised.
constexpr const char* kStates[] = {"idle", "runRight",   "runLeft",         "hit",
                                   "die",  "bird_flygo", "bird_fly_come_R", "bird_fly_come_L"};

// An animator knowing every state these objects play, starting in "idle".
rt::Animator* Animated(rt::GameObject* go) {
  auto* controller = rt::Object::New<rt::AnimatorController>();
  rt::AnimatorLayerDef layer;
  layer.name = "Base Layer";
  for (const char* n : kStates) layer.states.push_back({n, {}, 1});
  controller->layers.push_back(layer);
  auto* a = go->AddComponent<rt::Animator>();
  a->SetRuntimeAnimatorController(controller);
  return a;
}

// Tries each known name against layer 0 and returns the first match, or an empty string when none
// matches, so a failed comparison shows the state that was really playing.
std::string State(const rt::Animator* a) {
  for (const char* n : kStates)
    if (a->GetCurrentAnimatorStateInfo(0).IsName(n)) return n;
  return "";
}

class HostMovers : public chartest::FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    // A fixed seed makes the random turns, targets and landing sides repeat from run to run.
    rt::Random::InitState(7);
    // The request client's JSON requests reach the account half's handlers: record the claims.
    ETGateBridge::RequestHandlers[{"spring_festival_2018_dumping_kill_one", "activity"}] =
        [this](const std::string& json, ETGateBridge::RequestCallback) { claims.push_back(json); };
  }
  // A creature standing on ground on both sides, landed, rolling 0.05 per 1/60 s toward `sign` z.
  MapObjectTangyuan* Creature(float sign = 1) {
    auto* go = rt::GameObject::Create("tangyuan");
    // Kept inactive until the health, sensors and direction are in place, so that nothing starts
    // half built.
    go->SetActive(false);
    go->transform()->SetPosition({0, 2, 0});
    Animated(go);
    auto* health = go->AddComponent<CommonHealthHandler>();
    health->max_hp = health->hp = 10;
    // Left is created before right, and the tests rely on that order when they pick a sensor by
    // index: 0 is left, 1 is right.
    for (const char* side : {"left", "right"}) {
      auto* sensor = rt::GameObject::Create(std::string("cliff_") + side);
      sensor->transform()->SetParent(go->transform(), false);
      sensor->AddComponent<CliffChecker>()->Forward = side;
    }
    auto* t = go->AddComponent<MapObjectTangyuan>();
    t->Dir = {0, 0, 0.05f};
    go->SetActive(true);
    Frames(1);  // start: its own draw may turn it round
    // If the start draw chose the other way, the direction is flipped and the animation picked
    // again, since changing Dir by itself would leave the old run state playing.
    if ((t->Dir.z > 0) != (sign > 0)) {
      t->Dir.z = -t->Dir.z;
      t->SetMoveAnimation();
    }
    // Both flags are set by hand because no ground exists under the sensors; the collision below
    // is likewise passed in rather than produced by physics.
    t->LeftMove = t->RightMove = true;
    t->OnCollisionEnter(rt::Collision(PartCollider(Fighter(9, 20), Part::T), {}, {}));
    return t;
  }
  static float Z(rt::Component* c) { return c->transform()->position().z; }
  std::vector<std::string> claims;
};

TEST_F(HostMovers, TheFestivalCreatureRollsThreeUnitsASecondAndTurnsAtWallsAndEdges) {
  MapObjectTangyuan* t = Creature(+1);
  EXPECT_TRUE(t->IsActive);  // it runs before play starts
  EXPECT_EQ(State(t->animator.get()), "runRight");
  const float z0 = Z(t);
  Frames(60);
  // 60 frames of 0.05 make 3 units; the tolerance is a little more than one frame's roll.
  EXPECT_NEAR(Z(t) - z0, 3, 0.06);
  EXPECT_GT(t->Dir.z, 0);

  // A wall: it made no progress over a frame.
  t->transform()->SetPosition(t->lastPos);
  Frames(1);
  EXPECT_LT(t->Dir.z, 0);
  EXPECT_EQ(State(t->animator.get()), "runLeft");
  const float z1 = Z(t);
  Frames(30);
  EXPECT_NEAR(Z(t) - z1, -1.5, 0.06);

  // An edge: the sensor on its -z side loses the ground.
  t->GetComponentsInChildren<CliffChecker>()[1]->OnTriggerExit(nullptr);
  // RightMove guards travel toward -z, although runRight is the animation for +z. The creature is
  // heading -z here, so losing this side turns it back.
  EXPECT_FALSE(t->RightMove);
  Frames(1);
  EXPECT_GT(t->Dir.z, 0);
  // The ground is given back on this side first, so that only the other side is blocked in the
  // next check.
  t->GetComponentsInChildren<CliffChecker>()[1]->OnTriggerStay(nullptr);
  EXPECT_TRUE(t->RightMove);
  t->GetComponentsInChildren<CliffChecker>()[0]->OnTriggerExit(nullptr);
  EXPECT_FALSE(t->LeftMove);
  Frames(1);
  EXPECT_LT(t->Dir.z, 0);

  // Below the level it is gone.
  t->transform()->SetPosition({0, -41, 0});
  t->lastPos = {0, 0, 0};
  // The reference turns false once the object is destroyed, so it can still be tested after the
  // frames, when a plain pointer could not.
  const rt::Ref<MapObjectTangyuan> held = t;
  Frames(2);
  EXPECT_FALSE(held);
}

TEST_F(HostMovers, AHitCreatureStopsForAboutHalfASecondThenGoesOnTheSameWay) {
  MapObjectTangyuan* t = Creature(-1);
  Frames(10);
  t->TakeDamaged(0);
  EXPECT_EQ(State(t->animator.get()), "hit");
  const float z = Z(t);
  // 28 frames are still inside the pause; the two after them bring the total to 30, or 0.5 s, by
  // which time the hurt flag must be cleared.
  Frames(28);  // 0.467 s
  EXPECT_EQ(Z(t), z);
  EXPECT_TRUE(t->hasHurt);
  Frames(2);
  EXPECT_FALSE(t->hasHurt);
  EXPECT_EQ(State(t->animator.get()), "runLeft");
  Frames(10);
  EXPECT_LT(Z(t), z - 0.3f);
  EXPECT_LT(t->Dir.z, 0);
}

TEST_F(HostMovers, KillingTheCreatureSendsOneClaimFromTheHostWithTheKillersAccountAndItVanishesAfterItsDeath) {
  StaticData::uuid = std::make_shared<std::string>("77001");
  for (bool host : {true, false}) {
    SCOPED_TRACE(host);
    claims.clear();
    Network(host);
    PlayerRootScript* killer = Fighter(host ? 3 : 4, 5);
    MapObjectTangyuan* t = Creature();
    const rt::Ref<MapObjectTangyuan> held = t;
    if (host) {
      // Of 10 health this leaves 6, so no claim yet. The next hit kills, and the third must not
      // add a second claim.
      t->health->TakeDamage(killer, DamageTaker::DamageType::Player, 4);
      EXPECT_TRUE(claims.empty());
      t->health->TakeDamage(killer, DamageTaker::DamageType::Player, 40);
      t->health->TakeDamage(killer, DamageTaker::DamageType::Player, 40);  // already dead
      EXPECT_THAT(claims, ::testing::ElementsAre("target:1003,uuid:77001,"));
    } else {
      // A client gets the outcome through the sync call instead of working out the damage itself;
      // it must die the same way but claim nothing.
      t->SyncTakeDamage(int(DamageTaker::DamageType::Player), killer->info->luuid(), 0);  // the host's result
      EXPECT_TRUE(claims.empty());
    }
    EXPECT_TRUE(t->ToDie);
    EXPECT_EQ(State(t->animator.get()), "die");
    const float z = Z(t);
    // The body is still there after 70 frames (1.17 s) and gone by 75 (1.25 s), which brackets the
    // time of its removal.
    Frames(70);
    ASSERT_TRUE(held);
    EXPECT_EQ(Z(t), z);  // a dying creature does not roll
    Frames(5);
    EXPECT_FALSE(held);
  }
  // A negative target and an empty account are written out as they are, and the trailing comma
  // stays.
  EXPECT_EQ(MapObjectTangyuan::KillReport(-5, ""), "target:-5,uuid:,");
}

TEST_F(HostMovers, HostMoversMoveOnlyOnTheHostAfterTheirDelay) {
  for (bool host : {true, false}) {
    SCOPED_TRACE(host);
    if (!host) Network(false);
    auto* mover = rt::GameObject::Create("mover")->AddComponent<HostOnlyNormalMoveAlways>();
    mover->moveDirection = {0, 1, 0};
    auto* rotor = rt::GameObject::Create("rotor");
    rotor->transform()->SetRotation(rt::Quaternion::Euler(20, 0, 15));
    auto* rotate = rotor->AddComponent<HostOnlyNormalRotateAlways>();
    rotate->rotationDirection = {0, 0, 1};
    auto* synced = rt::GameObject::Create("synced")->AddComponent<ConfigMoveSyncMapObject>();
    synced->moveDirection = {0, 0, 1};
    synced->rotationDirection = {0, 0, -1};
    synced->IsActive = true;  // play has started
    Frames(120);              // the 2 s delay
    EXPECT_NEAR(mover->transform()->position().y, 0, 0.2);
    EXPECT_NEAR(synced->transform()->position().z, 0, 0.2);
    EXPECT_FALSE(synced->canMove);
    Frames(60);
    // One second past the delay gives 10 units for a direction of length 1. The slack of 0.2
    // covers about one frame of movement (10 / 60 = 0.17).
    EXPECT_NEAR(mover->transform()->position().y, host ? 10 : 0, 0.2);
    // The rotor drops its x turn at start and turns 10 degrees a second about z.
    const rt::Vector3 e = rotor->transform()->localEulerAngles();
    EXPECT_NEAR(e.x, host ? 0 : 20, 0.01);
    EXPECT_NEAR(e.z, host ? 25 : 15, 0.2);
    // The delay runs out on clients too, so canMove alone does not mean movement: the position
    // below stays at 0 there.
    EXPECT_TRUE(synced->canMove);
    EXPECT_NEAR(synced->transform()->position().z, host ? 10 : 0, 0.2);
    EXPECT_EQ(synced->mSyncMapObjectType, 4);
    EXPECT_EQ(synced->method, SyncableMapObject::RotationMethod::Lerping);
    // Destroyed at once so that the host pass leaves no movers running during the client pass.
    for (rt::Component* c : std::vector<rt::Component*>{mover, rotate, synced})
      rt::Object::DestroyImmediate(c->gameObject());
  }
}

TEST_F(HostMovers, AShuttleReversesOnlyItsZStepOnTheStepAfterItIsBlocked) {
  auto* go = rt::GameObject::Create("shuttle");
  go->transform()->SetPosition({0, 5, 0});
  auto* s = go->AddComponent<TangYuanMoveRandom>();
  s->Dir = {0.2f, 0.3f, 0.4f};
  // Far from the start position, so that the first step is not taken for a blocked one.
  s->lastPos = {0, 100, 0};
  auto step = [] {
    // Short frames are run until one contains a physics step, so each call advances the shuttle by
    // a single step.
    do rt::Engine::Run(1, 0.005);
    while (rt::Engine::fixedStepsLastFrame() == 0);
  };
  step();
  EXPECT_NEAR(go->transform()->position().z, 0.4, 1e-5);
  go->transform()->SetPosition(s->lastPos);  // the wall holds it
  step();
  EXPECT_FLOAT_EQ(s->Dir.x, 0.2f);
  EXPECT_FLOAT_EQ(s->Dir.y, 0.3f);
  EXPECT_FLOAT_EQ(s->Dir.z, -0.4f);
  // From where the wall held it: x and y go on, z goes back.
  EXPECT_NEAR(go->transform()->position().x, 0.2, 1e-5);
  // The step starts at the held position (0, 5, 0): 5 + 0.3 = 5.3 in y, while z becomes 0 - 0.4.
  EXPECT_NEAR(go->transform()->position().y, 5.3, 1e-5);
  EXPECT_NEAR(go->transform()->position().z, -0.4, 1e-5);
}

TEST_F(HostMovers, ABirdFliesOffWhenACharacterTouchesItAndLandsAtItsOwnHeightSomewhereElse) {
  auto* go = rt::GameObject::Create("bird");
  go->transform()->SetPosition({3, -1, 0});
  auto* box = go->AddComponent<rt::BoxCollider>();
  // The animator sits on a child, and it is this child that is turned to face the flight, not the
  // bird's root.
  auto* look = rt::GameObject::Create("look");
  look->transform()->SetParent(go->transform(), false);
  auto* bird = go->AddComponent<BirdFoolish>();
  bird->bird_ani = Animated(look);
  bird->tar = go->transform();
  Frames(1);
  EXPECT_EQ(bird->s, BirdFoolish::Status::In);
  EXPECT_FALSE(box->isTrigger());  // perched: solid

  // A block or a loose weapon is no character.
  auto* crate = rt::GameObject::Create("crate");
  crate->SetLayer(13);
  bird->OnCollisionEnter(rt::Collision(crate->AddComponent<rt::BoxCollider>(), {}, {}));
  EXPECT_EQ(bird->s, BirdFoolish::Status::In);

  PlayerRootScript* p = Fighter(2, 4);
  bird->OnCollisionEnter(rt::Collision(PartCollider(p, Part::T), {}, {}));
  ASSERT_EQ(bird->s, BirdFoolish::Status::Out);
  EXPECT_EQ(State(bird->bird_ani.get()), "bird_flygo");
  EXPECT_EQ(bird->target.y, 10);
  EXPECT_GE(bird->target.z, -12);
  EXPECT_LE(bird->target.z, 12);
  EXPECT_NEAR(look->transform()->localEulerAngles().y, bird->target.z <= 0 ? 270 : 90, 1e-3);
  Frames(1);
  EXPECT_TRUE(box->isTrigger());
  bird->OnCollisionEnter(rt::Collision(PartCollider(p, Part::HL), {}, {}));  // flying: no effect
  const rt::Vector3 target = bird->target;
  int frames = 0;
  // The frame limit of 40 s ends the loop if the bird never lands; the assertion after it then
  // fails. A target straight above at height 10 is 11 units away, about 660 frames.
  while (bird->s == BirdFoolish::Status::Out && frames < 60 * 40) {
    Frames(1);
    ++frames;
  }
  ASSERT_EQ(bird->s, BirdFoolish::Status::In);
  // Flying 1 unit a second to its target.
  const float distance = (target - rt::Vector3{3, -1, 0}).magnitude();
  EXPECT_NEAR(frames / 60.0f, distance, 0.2f);
  EXPECT_EQ(go->transform()->position().x, 3);
  EXPECT_EQ(go->transform()->position().y, -1);
}

TEST_F(HostMovers, LandingBirdsComeInFromEitherSideHalfTheTimeWithinTheirRanges) {
  auto* go = rt::GameObject::Create("bird");
  auto* look = rt::GameObject::Create("look");
  look->transform()->SetParent(go->transform(), false);
  auto* bird = go->AddComponent<BirdFoolish>();
  bird->bird_ani = Animated(look);
  Frames(1);
  int right = 0;
  const int n = 2000;
  for (int i = 0; i < n; ++i) {
    // One bird is reused for all the draws, so it is put back in flight before each landing.
    bird->s = BirdFoolish::Status::Out;
    bird->PlayIn();
    const float z = go->transform()->position().z;
    const float yaw = look->transform()->localEulerAngles().y;
    // The state that was drawn decides the range and the yaw to expect: R lands at z 3 to 12
    // facing 270, L at -12 to 3 facing 90.
    if (State(bird->bird_ani.get()) == "bird_fly_come_R") {
      ++right;
      EXPECT_GE(z, 3);
      EXPECT_LE(z, 12);
      EXPECT_NEAR(yaw, 270, 1e-3);
    } else {
      EXPECT_EQ(State(bird->bird_ani.get()), "bird_fly_come_L");
      EXPECT_GE(z, -12);
      EXPECT_LE(z, 3);
      EXPECT_NEAR(yaw, 90, 1e-3);
    }
  }
  // Of 2000 landings, between 900 and 1100 must come from the right, over four standard deviations
  // (about 22) either side of an even split.
  EXPECT_GT(right, n * 45 / 100);
  EXPECT_LT(right, n * 55 / 100);
}

}  // namespace
