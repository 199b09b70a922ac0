// Bullets in flight: the casts of each step, the start position check, what the checker refuses
// and what a hit does to a character.
#include <gtest/gtest.h>

#include "characters/body/tags.h"
#include "combat/effects/effect_markers.h"
#include "characters/combat/player_info.h"
#include "characters/combat/role_ability.h"
#include "combat/weapons/ballistic_collision_checker.h"
#include "combat/weapons/ballistic_simulater.h"
#include "game/core/game_mgr.h"
#include "runtime/engine/template.h"
#include "runtime/engine/time.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "tests/combat/weapons_fixture.h"

namespace {

using rt::Vector3;
using Kind = PhysicsCommon::CollisionObjectType;

// Launches bullets at hand-placed boxes and fighters and records the hits the checker counts. Fire
// builds a bullet and returns its record; a test then runs frames and reads that record, or the
// bullet itself while it still exists.
class Ballistics : public weapontest::WeaponsTest {
 protected:
  struct Shot {
    // Turns false once the bullet is destroyed, so tests check it to see whether the flight has
    // ended and before reading the bullet's fields in a loop.
    rt::Ref<BallisticSimulater> sim;
    rt::Ref<BallisticCollisionCheckerExtra> checker;
    // One entry per counted hit, in step with `distances`. The colliders are plain pointers, good
    // for comparing with a known wall even after the object behind them has gone.
    std::vector<std::pair<rt::Collider*, Kind>> hits;
    std::vector<float> distances;  // of each counted hit, from the start of its step
    // Steps flown and the start check's layers at the last counted hit.
    int steps = 0;
    int startMask = 0;
  };

  // A static box: the walls bullets fly into.
  static rt::Collider* Wall(Vector3 centre, Vector3 size) {
    auto* go = rt::GameObject::Create("Wall");
    go->transform()->SetPosition(centre);
    auto* box = go->AddComponent<rt::BoxCollider>();
    box->SetSize(size);
    return box;
  }

  // A bullet launched at `at` along `dir`; every counted hit is recorded in the returned shot.
  std::unique_ptr<Shot> Fire(Vector3 at, Vector3 dir, float speed, PlayerRootScript* shooter = nullptr,
                             RaycastStartType start = RaycastStartType::Self) {
    // The listener below keeps a plain pointer to this record. Holding it on the heap keeps that
    // address valid when the unique_ptr is handed to the caller, who must keep it for as long as
    // the bullet can still hit something.
    auto shot = std::make_unique<Shot>();
    auto* go = rt::GameObject::Create("Bullet");
    auto* sim = go->AddComponent<BallisticSimulater>();
    // Speed, start type and listener are all in place before Init launches the bullet. Fields a
    // test sets after Fire returns still count from the first step, because no frame has run yet.
    sim->_params.speed = speed;
    sim->_RaycastStartType = start;
    auto* checker = go->AddComponent<BallisticCollisionCheckerExtra>();
    Shot* s = shot.get();
    checker->AddHitEvent([s, sim](const rt::RaycastHit& hit, Kind k) {
      s->hits.emplace_back(hit.collider, k);
      s->distances.push_back(hit.distance);
      s->steps = sim->mCounterForRaycastStart;
      s->startMask = sim->mask_except_myself;
    });
    // Without a shooter the bullet is launched with a null owner, which suits the tests that need
    // only walls or empty space.
    sim->Init(shooter ? shooter->gameObject() : nullptr, at, dir);
    shot->sim = sim;
    shot->checker = checker;
    return shot;
  }
  static bool Struck(const Shot& s, const rt::Collider* c) {
    for (auto& [col, kind] : s.hits)
      if (col == c) return true;
    return false;
  }
};

// At 600 units per second a step covers 600 / 60 = 10 units, so the bullet stands at z = 0 and
// then z = 10 while the wall is at z = 5. Looking only at the places where steps end would miss
// it; the cast has to cover the whole stretch between them.
TEST_F(Ballistics, AStepLongerThanAThinWallStillStrikesIt) {
  struct Case {
    const char* name;
    float speed;         // units per second: the step is speed / 60
    Vector3 wallCentre;  // on or just beside the path along +z at y = 2
    Vector3 wallSize;
  };
  // In the last case the bar's lower edge is at 2.25 - 0.05 = 2.2, which is 0.2 above the path:
  // out of reach for a ray along y = 2, but within a sphere of radius 0.3.
  const Case cases[] = {
      {"slow bullet, thin wall", 90, {0, 2, 5}, {1, 1, 0.02f}},
      {"step of 10 units through a wall of 0.02", 600, {0, 2, 5}, {1, 1, 0.02f}},
      {"step of 40 units", 2400, {0, 2, 30}, {1, 1, 0.02f}},
      {"thin bar 0.2 beside the path: only the sphere reaches it", 600, {0, 2.25f, 5}, {1, 0.1f, 0.02f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt::Collider* wall = Wall(c.wallCentre, c.wallSize);
    auto shot = Fire({0, 2, 0}, {0, 0, 1}, c.speed);
    Frames(60);
    EXPECT_TRUE(Struck(*shot, wall));
    EXPECT_FALSE(shot->sim) << "the bullet ends at its accepted hit";
    // Each case starts at the same point along the same path, so a wall left standing could stop
    // the next bullet first.
    rt::Object::DestroyImmediate(wall->gameObject());
  }
}

// With steps of 90 / 60 = 1.5 units the ray reaches 1.02 x 1.5 = 1.53. A face at 1.015 steps
// (1.5225) is struck by the ray at 1.5225. One at 1.025 steps (1.5375) is left to the sphere,
// which touches it when its centre is 0.3 short, at 1.2375. The recorded distance therefore tells
// which cast made the hit.
TEST_F(Ballistics, TheStepsRayReachesTwoPercentPastTheStretchFlownAndTheSphereTakesOverBeyond) {
  const float L = 90 * rt::Time::fixedDeltaTime();
  struct Case {
    float ahead;  // the wall's near face, in steps from the launch
    bool ray;     // struck by the ray (at the face) rather than by the 0.3 sphere (0.3 short of it)
  } cases[] = {{1.005f, true}, {1.015f, true}, {1.025f, false}, {1.04f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ahead);
    const float face = c.ahead * L;
    // The box is 1 deep, so its centre goes half a unit behind the wanted near face.
    rt::Collider* wall = Wall({0, 2, face + 0.5f}, {1, 1, 1});
    auto shot = Fire({0, 2, 0}, {0, 0, 1}, 90);
    Frames(3);
    ASSERT_EQ(shot->hits.size(), 1u);
    EXPECT_EQ(shot->hits[0].first, wall);
    // Distances are measured from the start of a step, so they can be compared with the face's
    // position only if the hit came in the first step, which starts at z = 0.
    EXPECT_EQ(shot->steps, 1) << "struck in the first step";
    EXPECT_NEAR(shot->distances[0], c.ray ? face : face - 0.3f, 2e-3f);
    rt::Object::DestroyImmediate(wall->gameObject());
  }
}

// Stops the bullet between two steps. The step counter must go on rising, or the second loop here
// would not end, while direction, distance and position have to come out as exact values; a NaN
// from normalising a zero vector would fail the comparisons.
TEST_F(Ballistics, AStepThatFliesNowhereHasNoDirectionAndStillCounts) {
  auto shot = Fire({0, 2, 0}, {0, 0, 1}, 90);
  while (shot->sim->mCounterForRaycastStart < 1) Frames(1);
  EXPECT_EQ(shot->sim->normal, Vector3(0, 0, 1));
  // Distance and position are read before the velocity is cleared, so the next step has to leave
  // both exactly as they were.
  const float flown = shot->sim->total_distance;
  const Vector3 at = shot->sim->transform()->position();
  shot->sim->velocity = Vector3::zero;
  while (shot->sim->mCounterForRaycastStart < 2) Frames(1);
  EXPECT_EQ(shot->sim->normal, Vector3::zero) << "the direction of a step of no length";
  EXPECT_EQ(shot->sim->total_distance, flown);
  EXPECT_EQ(shot->sim->transform()->position(), at);
  EXPECT_TRUE(shot->hits.empty());
}

// Speed is chosen as 10.5 / dt so that each step is 10.5 units whatever the fixed time step is.
// Having flown exactly the range does not end the bullet; going beyond it does, and that end is
// not reported as a hit.
TEST_F(Ballistics, ABulletFlyingPastEverythingEndsAtItsRange) {
  const float dt = rt::Time::fixedDeltaTime();
  // 52.5 / 10.5 = 5 whole steps fit the range exactly; the sixth goes past it.
  auto shot = Fire({0, 2, 0}, {0, 0, 1}, 10.5f / dt);
  while (shot->sim && shot->sim->mCounterForRaycastStart < 5) Frames(1);
  ASSERT_TRUE(shot->sim);
  EXPECT_NEAR(shot->sim->total_distance, 52.5f, 1e-3f);
  EXPECT_NEAR(shot->sim->transform()->position().z, 52.5f, 1e-3f);
  while (shot->sim && shot->sim->mCounterForRaycastStart < 6) Frames(1);
  EXPECT_FALSE(shot->sim) << "past 52.5 units";
  EXPECT_TRUE(shot->hits.empty());
}

// The expected drop shows the order within a step: velocity takes up gravity first, then the
// position moves by the new velocity. With dt = 1/60 the drop is 6 x 60 / 3600 = 0.1, so y ends at
// 9.9; moving first would give 0 + 1 + 2 parts and only 0.05.
TEST_F(Ballistics, GravityBendsTheFlightStepByStep) {
  const float dt = rt::Time::fixedDeltaTime();
  auto shot = Fire({0, 10, 0}, {0, 0, 1}, 30);
  // A positive gravity pulls down, as the negative y velocity below shows.
  shot->sim->_params.gravity = 60;
  while (shot->sim->mCounterForRaycastStart < 3) Frames(1);
  // The drop grows by g dt per step: (1 + 2 + 3) g dt^2 after three steps.
  EXPECT_NEAR(shot->sim->transform()->position().y, 10 - 6 * 60 * dt * dt, 1e-4f);
  EXPECT_NEAR(shot->sim->velocity.y, -3 * 60 * dt, 1e-4f);
  EXPECT_NEAR(shot->sim->transform()->position().z, 3 * 30 * dt, 1e-4f);
  EXPECT_EQ(shot->sim->transform()->position().x, 0);
}

TEST_F(Ballistics, ABulletFiredFromInsideAWallIsCaughtInItsFirstSteps) {
  PlayerRootScript* shooter = Fighter(1, 0);
  Settle();
  // Read after Settle, since the muzzle and the wall are both placed relative to the hand.
  const Vector3 hand = shooter->rightHand->transform()->position();
  // The muzzle lies inside a wall just in front of the hand: no ray from the muzzle sees the wall.
  const Vector3 muzzle = hand + Vector3(0, 0, 0.6f);
  // The wall spans 0.2 to 1.0 in front of the hand, so the hand is outside it and a check from
  // there meets the near face. The first step alone is 1.5 units and carries the bullet out of the
  // far side, only 0.4 from the muzzle.
  rt::Collider* wall = Wall(muzzle, {1, 1, 0.8f});
  auto shot = Fire(muzzle, {0, 0, 1}, 90, shooter, RaycastStartType::RightHand);
  Frames(10);
  EXPECT_TRUE(Struck(*shot, wall));
  EXPECT_LE(shot->steps, 4);
  // The mask holds one bit per layer; a cleared bit means that the check ignores colliders on the
  // shooter's layer.
  EXPECT_EQ(shot->startMask & (1 << shooter->gameObject()->layer()), 0)
      << "the check from the hand leaves the shooter's own body out";
  EXPECT_EQ(Hp(shooter), 100);
}

TEST_F(Ballistics, AHitTheCheckerRefusesIsSpentAndLaterThingsAreStillStruck) {
  Offline();
  PlayerRootScript* shooter = Fighter(1, 0);
  Settle();
  const float y = shooter->rigTorso->position().y;
  // Launched behind its own shooter: the start check finds the shooter's back, which the checker
  // refuses in the first 0.2 s; the wall further on must still be struck.
  rt::Collider* wall = Wall({0, y, 6}, {1, 1, 0.2f});
  // The wall's face is about 7.4 units away, roughly 0.08 s at this speed, so the bullet gets
  // there while its shooter is still being refused. A refused hit must neither end the flight nor
  // hide what lies behind it.
  auto shot = Fire({0, y, -1.5f}, {0, 0, 1}, 90, shooter);
  Frames(30);
  EXPECT_TRUE(Struck(*shot, wall));
  EXPECT_EQ(Hp(shooter), 100);
}

// Asks the checker directly with hand-made hits instead of flying the bullet. The limits are 0.2 s
// for the shooter's body and 0.1 s for the bullet's own object, and a hit exactly at the limit
// already counts.
TEST_F(Ballistics, TheShooterAndTheBulletItselfAreRefusedOnlyJustAfterTheLaunch) {
  Offline();
  PlayerRootScript* shooter = Fighter(1, 0);
  Settle();
  struct Case {
    const char* name;
    bool ownBody;  // else the bullet's own collider
    float sinceLaunch;
    bool counts;
  };
  const Case cases[] = {
      {"shooter at 0.19 s", true, 0.19f, false},
      {"shooter at 0.2 s", true, 0.2f, true},
      {"own object at 0.09 s", false, 0.09f, false},
      {"own object at 0.1 s", false, 0.1f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shot = Fire({0, 2, -3}, {0, 0, 1}, 90, shooter);
    // No frame runs between this and HitObject, so the checker sees exactly this time.
    shot->sim->sinceLaunch = c.sinceLaunch;
    rt::RaycastHit hit;
    if (c.ownBody) {
      hit.collider = PartCollider(shooter, weapontest::Part::T);
      hit.rigidbody = shooter->rigTorso.get();
      hit.transform = hit.rigidbody->transform();
    } else {
      hit.collider = shot->sim->gameObject()->AddComponent<rt::SphereCollider>();
      hit.transform = shot->sim->transform();
    }
    // The point has to be filled in, because a record whose point is the origin is taken as empty
    // and refused whatever its age.
    hit.point = hit.transform->position();
    hit.normal = {0, 0, -1};
    EXPECT_EQ(shot->checker->HitObject(hit), c.counts);
    rt::Object::DestroyImmediate(shot->sim->gameObject());
  }
  rt::RaycastHit empty;
  empty.collider = PartCollider(shooter, weapontest::Part::T);
  empty.transform = empty.collider->transform();
  // Fired without a shooter, so the refusal below cannot come from the rule about the shooter's
  // own body.
  auto shot = Fire({0, 2, -3}, {0, 0, 1}, 90);
  EXPECT_FALSE(shot->checker->HitObject(empty)) << "a record at (0, 0, 0) is empty";
}

// The bullet's base damage is 10, so factors of 1, 1.2 and 1.5 take 10, 12 and 15 from a victim
// put back to 100 before each shot.
TEST_F(Ballistics, TheAttackersHotWeaponFactorScalesTheBulletBeforeTheVictimsDefence) {
  Offline();
  PlayerRootScript* shooter = Fighter(1, -3);
  PlayerRootScript* victim = Fighter(2, 3);
  Settle();
  struct Case {
    float hot, defence;
    float hpAfter;
  };
  // 10 x 1.2 = 12 first; the defence factor of the victim works on the 12.
  const Case cases[] = {{1, 1, 90}, {1.2f, 1, 88}, {1.5f, 1, 85}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hot);
    victim->health->SetHp(100);
    shooter->info->role->HotWeaponDamageFactor = c.hot;
    victim->info->role->DefenseFactor = c.defence;
    // Read anew for each case, so the shot is aimed at wherever the torso is after the previous
    // hit.
    const float y = victim->rigTorso->position().y;
    auto shot = Fire({0, y, 0}, {0, 0, 1}, 90, shooter);
    shot->sim->ignoreSelf = true;
    Frames(20);
    EXPECT_FALSE(shot->sim);
    EXPECT_EQ(Hp(victim), c.hpAfter);
  }
}

// The beam starts at z = -8, behind the shooter at -6, and runs on to the victim at 0. Three rays
// crossing one body could deal 30; the set of struck units, keyed by the game object's instance
// id, holds it to a single 10.
TEST_F(Ballistics, ABeamStrikesACharacterOnceWhenAllThreeRaysCrossIt) {
  Offline();
  PlayerRootScript* shooter = Fighter(1, -6);
  PlayerRootScript* victim = Fighter(2, 0);
  Settle();
  victim->info->role->DefenseFactor = 1;
  auto* go = rt::GameObject::Create("Beam");
  auto* beam = go->AddComponent<BallisticSimulaterOfPhotonCannon>();
  beam->ignoreSelf = true;
  go->AddComponent<BallisticCollisionChecker>();
  int reports = 0;
  beam->AddHitEvent([&](BallisticSimulaterExtra*, const rt::RaycastHit&) { ++reports; });
  // Gives the new components a frame before Init starts the charge.
  Frames(1);
  // From behind the shooter's chest through the shooter (ignored) and across the victim's body.
  const float y = victim->rigTorso->position().y - 0.25f;
  beam->Init(shooter->gameObject(), {0, y, -8}, {0, 0, 1});
  Frames(40);  // the 0.5 s charge, then the strike
  EXPECT_EQ(Hp(victim), 90) << "one hit of 10 for three rays";
  EXPECT_EQ(Hp(shooter), 100);
  EXPECT_EQ(beam->currentUnitHashSet.count(victim->gameObject()->GetInstanceID()), 1u);
  Frames(30);  // the report follows 0.3 s later
  EXPECT_EQ(reports, 1);
  // Back at phase 0 after charge, strike and report.
  EXPECT_EQ(beam->timingPhase, 0);
}

// Two separate amounts are expected: the bullet's 10 at the hit (100 to 90) and the effect's 7
// when it expires (90 to 83). In between, the spark must travel with the body part it was attached
// to.
TEST_F(Ballistics, AHitEffectDealsItsDelayedDamageAndItsFollowerHoldsItsOffset) {
  Offline();
  PlayerRootScript* shooter = Fighter(1, -6);
  PlayerRootScript* victim = Fighter(2, 0);
  Settle();
  victim->info->role->DefenseFactor = 1;
  auto* look = rt::GameObject::Create("Sting");
  // Switched off so that this object serves only as the pattern for the template; the copy made at
  // the hit is the one that acts.
  look->SetActive(false);
  look->AddComponent<TakeDamageWhenDestroy>()->how = 7;
  rt::GameObject::Create("Spark", look->transform())->AddComponent<HitEffectFollow>();
  auto* tpl = rt::Object::New<rt::Prefab>(rt::Template::Capture(look));
  const float y = victim->rigTorso->position().y;
  auto shot = Fire({0, y, -3}, {0, 0, 1}, 90, shooter);
  shot->checker->effectHitAlways = tpl;
  Frames(20);
  ASSERT_EQ(Hp(victim), 90) << "the bullet's own 10";
  auto followers = rt::FindObjectsOfType<FollowTransformOffset>();
  // Exactly one follower is expected, from the single spark in the one copy spawned by the hit.
  ASSERT_EQ(followers.size(), 1u);
  FollowTransformOffset* f = followers[0];
  rt::Transform* part = f->target.get();
  ASSERT_TRUE(part);
  // Measured in world axes, so the check after 30 more frames holds only if the follower has made
  // the same movement as the part. That wait is well inside the effect's 3 s, while the follower
  // still exists.
  const Vector3 offset = f->transform()->position() - part->position();
  Frames(30);
  EXPECT_LT((f->transform()->position() - part->position() - offset).magnitude(), 1e-4f) << "moved with the part";
  Frames(200);  // the effect's 3 s
  EXPECT_EQ(Hp(victim), 83) << "then the effect's 7 when it expires";
}

// Destroys a flying bullet by hand and counts what it leaves: one end effect while the round runs,
// none once it is over.
TEST_F(Ballistics, NoEndEffectOnceTheRoundIsOver) {
  rt::GameObject* look = rt::GameObject::Create("Spark");
  look->SetActive(false);
  auto* tpl = rt::Object::New<rt::Prefab>(rt::Template::Capture(look));
  for (bool over : {false, true}) {
    SCOPED_TRACE(over ? "round over" : "round running");
    game->has_run_game_round_over = over;
    auto shot = Fire({0, 2, 0}, {0, 0, 1}, 90);
    shot->sim->endEffect = tpl;
    shot->sim->type = BulletType::Explosion3;
    Frames(1);
    ASSERT_TRUE(shot->sim);
    rt::Object::DestroyImmediate(shot->sim->gameObject());
    size_t copies = 0;
    // Copies are found by the TagDamagerKeeper they carry. The pattern object has no such
    // component, so it is not counted.
    for (auto* keeper : rt::FindObjectsOfType<TagDamagerKeeper>()) {
      ++copies;
      // Without this the copy from the first pass would be counted again in the second, which
      // expects none.
      rt::Object::DestroyImmediate(keeper->gameObject());
    }
    EXPECT_EQ(copies, over ? 0u : 1u);
  }
}

TEST_F(Ballistics, AModelLeavingBulletDropsACopyPushedAlongItsFlight) {
  auto* node = rt::GameObject::Create("Node");
  // With gravity off, the speed the push gives the copy is not altered by falling.
  node->AddComponent<rt::Rigidbody>()->SetUseGravity(false);
  auto* model = rt::GameObject::Create("Arrow");
  model->SetActive(false);
  auto* nodeTpl = rt::Object::New<rt::Prefab>(rt::Template::Capture(node));
  auto* modelTpl = rt::Object::New<rt::Prefab>(rt::Template::Capture(model));
  // The search below goes by names starting with \"Node\", so the original has to go once its
  // template is captured, or it would be counted as a copy.
  rt::Object::DestroyImmediate(node);
  struct Case {
    bool roundOver;
    size_t copies;
  };
  for (const Case& c : {Case{false, 1}, Case{true, 0}}) {
    SCOPED_TRACE(c.roundOver ? "round over" : "round running");
    game->has_run_game_round_over = c.roundOver;
    auto* go = rt::GameObject::Create("Bolt");
    auto* sim = go->AddComponent<BallisticSimulaterShot>();
    sim->_params.speed = 30;
    sim->forceRatio = 2;
    sim->parentNodeTransform = nodeTpl;
    sim->modelTransform = modelTpl;
    sim->Init(nullptr, {0, 8, 0}, {0, 0, -1});
    Frames(1);
    // Destroy only queues the removal; the frames that follow carry it out and leave time for the
    // push to act.
    rt::Object::Destroy(go);
    Frames(3);  // the push lands with the next physics step
    std::vector<rt::Rigidbody*> copies;
    for (auto* body : rt::FindObjectsOfType<rt::Rigidbody>())
      if (body->gameObject()->name().starts_with("Node")) copies.push_back(body);
    ASSERT_EQ(copies.size(), c.copies);
    for (rt::Rigidbody* body : copies) {
      // The bolt flies along -z, so the expected velocity is -1 x 30 x 2 = -60.
      EXPECT_NEAR(body->velocity().z, -60, 1e-3f) << "forward z x speed x ratio";
      ASSERT_EQ(body->transform()->childCount(), 1);
      // The template was captured from an inactive model, so the copy must have been switched on
      // after it was made.
      EXPECT_TRUE(body->transform()->GetChild(0)->gameObject()->activeSelf());
      EXPECT_EQ(body->transform()->GetChild(0)->localPosition(), Vector3::zero);
      rt::Object::DestroyImmediate(body->gameObject());
    }
  }
}

// The budget starts at 7 and each wall or piece costs 1, so six leave 1 and the seventh uses up
// the last and ends the bullet. A character or a bomb ends it at once, however much is left.
TEST_F(Ballistics, ABounceBudgetIsSpentByKindOfThingStruck) {
  struct Case {
    const char* name;
    std::vector<Kind> struck;
    bool survives;
  };
  const Case cases[] = {
      {"six walls", std::vector<Kind>(6, Kind::Wall), true},
      {"seventh wall", std::vector<Kind>(7, Kind::Wall), false},
      {"first character", {Kind::Player}, false},
      {"first bomb", {Kind::Explosive}, false},
      {"three pieces and three walls",
       {Kind::DestructiblePiece, Kind::Wall, Kind::DestructiblePiece, Kind::Wall, Kind::DestructiblePiece, Kind::Wall},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* go = rt::GameObject::Create("Bouncer");
    go->AddComponent<BallisticSimulaterExtra>();
    auto* checker = go->AddComponent<BallisticCollisionCheckerExtra>();
    auto* bounce = go->AddComponent<BallisticBounce>();
    std::vector<rt::Collider*> walls;
    // Each report gets a box of its own, because the same collider reported twice in one hit would
    // be counted once.
    for (size_t i = 0; i < c.struck.size(); ++i) {
      walls.push_back(Wall({0, 0, float(i)}, {1, 1, 1}));
      rt::RaycastHit hit;
      hit.collider = walls.back();
      hit.normal = {0, 0, -1};
      // Goes straight to the hit listeners, so no flight, cast or refusal rule has a part in the
      // result.
      checker->ExecuteHitEvent(hit, c.struck[i]);
    }
    // No frame has run, so a spent bullet is only queued for destruction and can still be asked
    // about it.
    EXPECT_EQ(!go->IsDestroyQueued(), c.survives);
    if (c.survives) {
      EXPECT_EQ(bounce->bounceTimes, 1);
    }
    rt::Object::DestroyImmediate(go);
    for (auto* w : walls) rt::Object::DestroyImmediate(w->gameObject());
  }
}

// The second report names the same collider as a different kind. Only one bounce is paid, 7 - 1 =
// 6, and the direction turns once: (0, 0, 1) reflected on the normal (0, 0, -1) gives (0, 0, -1).
// A second turn would point it forward again.
TEST_F(Ballistics, APieceReportedTwiceInOneHitCountsOnceAndTheFlightTurns) {
  auto* go = rt::GameObject::Create("Bouncer");
  go->AddComponent<BallisticSimulaterExtra>();
  auto* checker = go->AddComponent<BallisticCollisionCheckerExtra>();
  auto* bounce = go->AddComponent<BallisticBounce>();
  rt::RaycastHit hit;
  hit.collider = Wall({0, 0, 3}, {1, 1, 1});
  hit.normal = {0, 0, -1};
  checker->ExecuteHitEvent(hit, Kind::DestructiblePiece);
  checker->ExecuteHitEvent(hit, Kind::Wall);
  EXPECT_EQ(bounce->bounceTimes, 6);
  EXPECT_NEAR(go->transform()->forward().z, -1, 1e-5f) << "reflected on the struck face";
}

}  // namespace
