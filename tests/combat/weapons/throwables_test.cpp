// Thrown projectiles fly straight and spin, sweep the stretch they flew each physics step, pass
// through their owner and vanish at the first other thing, leaving a hit effect when told to.
#include <gtest/gtest.h>

#include "characters/body/player_root_script.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/weapons/throw_collider.h"
#include "combat/weapons/throw_launch.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/render/particle_system.h"
#include "tests/characters/fight_fixture.h"

namespace {

using chartest::Part;
using rt::Vector3;

// Launches projectiles, or moves bare hit components by hand, and checks where they fly, what
// stops them and which effects remain. ThrowLaunch takes a position and direction once and adds
// the ThrowCollider that looks for hits, so the flight tests need just a launch. The sweep and
// contact tests leave it out and call Init on the collider themselves. A sweep starts from the
// previous position, so one physics step must pass before a move can strike anything.
class Throwables : public chartest::FightTest {
 protected:
  // A projectile ready to be launched.
  static ThrowLaunch* Knife(float speed = 10) {
    auto* t = rt::GameObject::Create("Knife")->AddComponent<ThrowLaunch>();
    t->speed = speed;
    return t;
  }
  // A thin wall standing across the plane at (0, y, z).
  static rt::BoxCollider* Wall(float y, float z, Vector3 size = {1, 2, 0.2f}) {
    // The position is the box's centre: with the default size, a wall at z 2 has its near face at
    // 1.9 and reaches 1 above and below y.
    auto* go = rt::GameObject::Create("Wall");
    go->transform()->SetPosition({0, y, z});
    auto* box = go->AddComponent<rt::BoxCollider>();
    box->SetSize(size);
    return box;
  }
  // A hit effect template whose particles wait to be played.
  static rt::Prefab* Spark() {
    auto* look = rt::GameObject::Create("Spark");
    look->SetActive(false);
    // Nothing plays unless it is told to, so a playing effect in a test was started by the code
    // that spawned it.
    look->AddComponent<rt::ParticleSystem>()->main.playOnAwake = false;
    return rt::Object::New<rt::Prefab>(rt::Template::Capture(look));
  }
  static std::vector<rt::GameObject*> Sparks() {
    std::vector<rt::GameObject*> out;
    for (auto* ps : rt::FindObjectsOfType<rt::ParticleSystem>(false)) {
      // The object Spark() captured stays in the scene switched off, and this check keeps it out
      // of the count.
      if (ps->gameObject()->activeInHierarchy()) out.push_back(ps->gameObject());
    }
    return out;
  }
};

TEST_F(Throwables, ALaunchPutsTheProjectileIntoThePlaneOnceOnly) {
  auto* owner = rt::GameObject::Create("Owner");
  rt::Prefab* spark = Spark();
  ThrowLaunch* knife = Knife();
  knife->effeftHit = spark;
  // The start's x of 5 is dropped as well. The direction (3, 0, 2) becomes (0, 0, 2) and then (0,
  // 0, 1).
  rt::GameObject* go = knife->Launch(7, owner, {5, 1.2f, 0.5f}, {3, 0, 2});
  ASSERT_EQ(go, knife->gameObject());
  EXPECT_TRUE(knife->mHasLaunch);
  EXPECT_EQ(go->transform()->position(), Vector3(0, 1.2f, 0.5f));
  EXPECT_EQ(knife->direction, Vector3(0, 0, 1)) << "x dropped, then normalised";
  EXPECT_EQ(knife->forward, Vector3(0, 0, 1));
  EXPECT_EQ(knife->ownnerId, 7);
  EXPECT_EQ(knife->ownner.get(), owner);
  ASSERT_TRUE(go->GetComponent<DestroyAfterTime>());
  EXPECT_FLOAT_EQ(go->GetComponent<DestroyAfterTime>()->time, 3);
  auto hits = go->GetComponents<ThrowCollider>();
  // The knife was made without a hit component, so the launch must have added exactly this one.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]->ownnerId, 7);
  EXPECT_EQ(hits[0]->ownner.get(), owner);
  EXPECT_EQ(hits[0]->effectHit.get(), spark);

  // A repeated launch still returns the object, so the return value does not tell whether anything
  // was launched.
  EXPECT_EQ(knife->Launch(9, nullptr, {0, 9, 9}, {0, 1, 0}), go);
  EXPECT_EQ(go->transform()->position(), Vector3(0, 1.2f, 0.5f)) << "a second launch changes nothing";
  EXPECT_EQ(knife->ownnerId, 7);
  EXPECT_EQ(knife->forward, Vector3(0, 0, 1));
  EXPECT_EQ(go->GetComponents<ThrowCollider>().size(), 1u);

  // Thrown up and back: the forward follows.
  ThrowLaunch* up = Knife();
  up->Launch(1, owner, {0, 2, 0}, {1, 3, -4});
  // (1, 3, -4) loses its x, and (0, 3, -4) has length 5, which gives 0.6 and -0.8.
  EXPECT_EQ(up->forward, Vector3(0, 0.6f, -0.8f));
}

TEST_F(Throwables, ItFliesStraightSpinsAndIsGoneAfterThreeSeconds) {
  // A wall between the world's origin and the launch point: a sweep from "no previous place" would
  // strike it on the first step.
  Wall(3, -3);
  ThrowLaunch* knife = Knife(10);
  rt::Ref<rt::GameObject> go = knife->Launch(1, nullptr, {0, 6, -6}, {0, 0, -1});
  auto* hit = go->GetComponent<ThrowCollider>();
  // Zero stands for "no previous position", so the first step just records where the projectile
  // is.
  EXPECT_EQ(hit->mLastPosition, Vector3::zero);
  Frames(2);  // the first physics step
  ASSERT_TRUE(go) << "the first step casts nothing";
  EXPECT_NE(hit->mLastPosition, Vector3::zero);
  EXPECT_EQ(hit->hit_position, Vector3::zero);
  Frames(58);
  ASSERT_TRUE(go);
  const Vector3 at = go->transform()->position();
  // 60 frames are 1 s, so at speed 10 the knife goes from z -6 to -16.
  EXPECT_NEAR(at.z, -16, 0.05f) << "10 units per second along its direction";
  EXPECT_NEAR(at.y, 6, 1e-4f);
  EXPECT_EQ(at.x, 0);
  EXPECT_NEAR(knife->angle, 1000, 1) << "1000 degrees a second";
  // The rotation lags the angle by one frame's turn of about 16.7 degrees, because it is set
  // before the angle moves on.
  EXPECT_EQ(go->transform()->rotation(), rt::Quaternion::Euler(knife->angle - 1000 / 60.0f, 0, 0));
  // 181 frames in all, just past the 3 s lifetime.
  Frames(121);
  EXPECT_FALSE(go) << "destroyed after 3 s";
}

TEST_F(Throwables, ItPassesThroughItsOwnerAndVanishesAtAnotherCharacterWithoutHurtingIt) {
  PlayerRootScript* owner = Fighter(1, 0);
  PlayerRootScript* victim = Fighter(2, 5);
  Settle();
  const float hp = Hp(victim);
  const Vector3 torso = owner->GetRigidbody(Part::T)->position();
  ThrowLaunch* knife = Knife(12);
  // Launched from behind the owner through its torso toward the other.
  rt::Ref<rt::GameObject> go = knife->Launch(1, owner->gameObject(), torso - Vector3(0, 0, 1), {0, 0, 1});
  int frames = 0;
  float passedOwner = -1, lastZ = 0;
  // The position is read before each frame, because the knife may be gone after it. At 0.2 a
  // frame, 60 frames cover 12 units, about twice the way to the other fighter.
  while (go && frames < 60) {
    lastZ = go->transform()->position().z;
    Frames(1);
    ++frames;
    if (go && passedOwner < 0 && go->transform()->position().z > torso.z + 0.5f)
      passedOwner = go->transform()->position().z;
  }
  EXPECT_GT(passedOwner, 0) << "flew on through its owner";
  EXPECT_FALSE(go) << "gone at the other character";
  const float victimZ = victim->GetRigidbody(Part::T)->position().z;
  EXPECT_GT(lastZ, victimZ - 1.5f) << "not before it reached the other";
  EXPECT_LT(lastZ, victimZ + 0.5f);
  EXPECT_EQ(Hp(victim), hp) << "no damage";
}

TEST_F(Throwables, TheSweepFallsBackToASphereAndTheVariantLeavesItsEffectWhereItStruck) {
  rt::Prefab* spark = Spark();
  struct Case {
    const char* name;
    float wallY;  // the wall's centre height; the projectile flies at y 5
    bool withEffect;
  };
  const Case cases[] = {
      {"the ray strikes", 5, true},
      {"only the sphere strikes", 6.2f, true},  // the wall's lower face 0.2 above the path
      {"the plain component shows nothing", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto* s : Sparks()) rt::Object::DestroyImmediate(s);
    rt::BoxCollider* wall = Wall(c.wallY, 2);
    auto* go = rt::GameObject::Create("Star");
    go->transform()->SetPosition({0, 5, 0});
    // Both kinds are given the same effect by Init, so whether one appears depends on the type
    // alone.
    ThrowCollider* hit = c.withEffect ? go->AddComponent<ThworCollider>() : go->AddComponent<ThrowCollider>();
    hit->Init(3, nullptr, spark);
    rt::Ref<rt::GameObject> ref = go;
    Frames(2);  // the first step: the start
    // Jumps 4 units in one go, clean over the thin wall at z 2, so only a sweep between the two
    // places can notice it.
    go->transform()->SetPosition({0, 5, 4});
    Frames(2);
    EXPECT_FALSE(ref);
    const auto sparks = Sparks();
    if (c.withEffect) {
      ASSERT_EQ(sparks.size(), 1u);
      const Vector3 at = sparks[0]->transform()->position();
      EXPECT_NEAR(at.z, 1.9f, 0.05f) << "on the wall's near face";
      // The sphere touches the raised wall up to 0.2 above the path, so the effect's height may
      // differ by that much.
      EXPECT_NEAR(at.y, 5, 0.21f);
      EXPECT_TRUE(sparks[0]->GetComponent<rt::ParticleSystem>()->isPlaying());
      ASSERT_TRUE(sparks[0]->GetComponent<DestroyAfterTime>());
      EXPECT_LE(sparks[0]->GetComponent<DestroyAfterTime>()->time, 3);
    } else {
      EXPECT_TRUE(sparks.empty());
    }
    rt::Object::DestroyImmediate(wall->gameObject());
  }
}

TEST_F(Throwables, AContactWithAnythingButItsOwnerEndsIt) {
  auto* owner = rt::GameObject::Create("Owner");
  // The hand is a child of the owner, not the owner itself, so the contact is recognised through
  // the hierarchy.
  auto* hand = rt::GameObject::Create("Hand", owner->transform());
  auto* handCol = hand->AddComponent<rt::BoxCollider>();
  rt::BoxCollider* wall = Wall(0, 10);
  rt::Prefab* spark = Spark();
  auto* go = rt::GameObject::Create("Star");
  // Far above the other objects, so the contacts reported by hand below are the only ones it gets.
  go->transform()->SetPosition({0, 40, 0});
  auto* hit = go->AddComponent<ThworCollider>();
  hit->Init(1, owner, spark);
  auto* ownCol = go->AddComponent<rt::BoxCollider>();
  rt::Ref<rt::GameObject> ref = go;
  rt::ContactPoint cp;
  cp.point = {0, 1, 2};
  cp.normal = Vector3::up;
  hit->OnCollisionEnter(rt::Collision(handCol, Vector3::zero, {&cp, 1}));
  hit->HitObject(ownCol);
  hit->HitObject(nullptr);
  Frames(1);
  ASSERT_TRUE(ref) << "its owner and itself are passed through";
  EXPECT_TRUE(Sparks().empty());
  cp.point = {0, 0.5f, 9.9f};
  hit->OnCollisionEnter(rt::Collision(wall, Vector3::zero, {&cp, 1}));
  // Destruction waits for the end of the frame, so the projectile can still be touched again and
  // must not leave a second effect.
  hit->OnCollisionEnter(rt::Collision(wall, Vector3::zero, {&cp, 1}));
  Frames(1);
  EXPECT_FALSE(ref);
  const auto sparks = Sparks();
  ASSERT_EQ(sparks.size(), 1u) << "one effect, however many touches before it went";
  // The effect goes to the contact point, not to the projectile's own place at y 40.
  EXPECT_EQ(sparks[0]->transform()->position(), Vector3(0, 0.5f, 9.9f)) << "where it touched";
}

}  // namespace
