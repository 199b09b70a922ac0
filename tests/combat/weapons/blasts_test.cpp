// Explosions, the black hole and bombs: who takes how much, once or per part, and when.
#include <gtest/gtest.h>

#include "characters/body/tags.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_info.h"
#include "characters/combat/role_ability.h"
#include "combat/weapons/blast_object.h"
#include "combat/weapons/dark_cricle_object.h"
#include "maps/objects/bomb_ticker.h"
#include "maps/objects/map_object_of_destructible.h"
#include "combat/weapons/ballistic_simulater.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/engine/template.h"
#include "runtime/engine/time.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "tests/combat/weapons_fixture.h"

namespace {

using rt::Vector3;

// Sets off explosions, a black hole and bombs near test fighters and checks the hit points, shield
// points or velocities they leave. The helpers give a fighter 100000 hit points, count its
// colliders inside a sphere and build a blast on an inactive object. Such a blast goes off after
// the test has set its last fields and switched the object on, so settings come before activation.
// The black hole's core is tested by calling its physics step by hand, while the bomb tests run
// frame by frame and time how long the bomb object lasts.
class Blasts : public weapontest::WeaponsTest {
 protected:
  // A fighter with hit points enough to count every hit.
  PlayerRootScript* Sturdy(int seat, float z) {
    PlayerRootScript* p = Fighter(seat, z);
    p->info->role->DefenseFactor = 1;
    return p;
  }
  // Whole numbers of this size are exact in a float, so losses such as 100000 - 200 * parts can be
  // compared with EXPECT_EQ.
  static constexpr float kLots = 100000;
  // The ceiling goes up before the value, so the value set never lies above fullHp. Fighters that
  // are not refilled keep the 100 points the tests expect of a bystander.
  static void Refill(PlayerRootScript* p) {
    p->health->fullHp = kLots;
    p->health->SetHp(kLots);
  }
  // Character parts whose collider reaches within `r` of `at` (what an overlap sphere finds).
  static int PartsWithin(PlayerRootScript* p, Vector3 at, float r) {
    // Counts colliders, not characters, and matches them by root, so the fighter must not be
    // parented under another object.
    int n = 0;
    for (rt::Collider* c : rt::Physics::OverlapSphere(at, r))
      if (c->transform()->root() == p->transform()) ++n;
    return n;
  }
  // A shipped effect template (its bundle opens with the pistol's).
  rt::Prefab* ShippedEffect(const std::string& name) {
    weapons->LoadPlayer(weapontest::kPistol - 1);
    auto* bundle = rt::AssetBundle::FindLoaded("weapons/effects.ab");
    // A missing bundle comes back as null, which the callers turn into a failed assertion.
    if (!bundle) return nullptr;
    return bundle->LoadAsset<rt::Prefab>("Assets/RawResources/Weapons/Effects/" + name + ".prefab");
  }
  template <class T>
  T* BlastAt(Vector3 at, PlayerRootScript* by = nullptr) {
    auto* go = rt::GameObject::Create("Blast");
    // Switched off before the components go on, so the position, the damager and the fields a test
    // sets later are all in place when the blast wakes.
    go->SetActive(false);
    go->transform()->SetPosition(at);
    if (by) go->AddComponent<TagDamagerKeeper>()->damager = by;
    auto* b = go->AddComponent<T>();
    b->blastSelfAct = true;
    return b;
  }
};

TEST_F(Blasts, APlainBlastHurtsEveryUnshieldedPartInReachAndADamageHolderTakesTheScaledHit) {
  Offline();
  PlayerRootScript* attacker = Sturdy(1, -6);
  PlayerRootScript* victim = Sturdy(2, 0);
  Settle();
  Refill(victim);
  // A factor other than 1 makes wrong scaling visible: applied to the parts, it would cost 300
  // each instead of 200.
  attacker->info->role->HotWeaponDamageFactor = 1.5f;
  const Vector3 at = victim->rigTorso->position();
  const int parts = PartsWithin(victim, at, 3);
  // With a single part in reach, damage per part could not be told from damage per character.
  ASSERT_GT(parts, 1);
  BlastAt<BlastObject>(at, attacker)->gameObject()->SetActive(true);
  Frames(1);
  // The factor scales only the damage holders' hit: each part takes the plain 200.
  EXPECT_EQ(Hp(victim), kLots - 200 * parts);
  EXPECT_EQ(Hp(attacker), 100) << "out of reach";
}

TEST_F(Blasts, ARaisedShieldIsHitOncePerBlast) {
  Offline();
  PlayerRootScript* victim = Sturdy(2, 0);
  Settle();
  Refill(victim);
  PlayerDefence* shield = victim->playerDefence.get();
  ASSERT_TRUE(shield);
  shield->isDefence = true;
  shield->hp = 1000;
  BlastAt<BlastObject>(victim->rigTorso->position())->gameObject()->SetActive(true);
  Frames(1);
  // One hit of 200 leaves 800. Charged once for each part in reach, the shield would have lost
  // more.
  EXPECT_EQ(shield->hp, 800);
  EXPECT_EQ(Hp(victim), kLots) << "the body behind the shield takes nothing";
}

TEST_F(Blasts, AnExtendedBlastHitsEachCharacterOnceAndNeverItsOwnDamagerWhenToldSo) {
  Offline();
  PlayerRootScript* a = Sturdy(1, 0);
  PlayerRootScript* b = Sturdy(2, 1);
  Settle();
  for (bool ignoreSelf : {false, true}) {
    SCOPED_TRACE(ignoreSelf ? "ignoring its damager" : "hitting everyone");
    Refill(a);
    Refill(b);
    // The blast sits halfway between the two fighters, who stand 1 apart, so both are well inside
    // its reach and only the damager setting can spare one.
    auto* blast = BlastAt<BlastObjectExtra>(a->rigTorso->position() + Vector3(0, 0, 0.5f), a);
    blast->delayExplosionTime = 0;
    blast->isIgnoreSelf = ignoreSelf;
    blast->gameObject()->SetActive(true);
    Frames(5);
    EXPECT_EQ(blast->timingPhase, 2);
    EXPECT_EQ(Hp(a), ignoreSelf ? kLots : kLots - 200);
    EXPECT_EQ(Hp(b), kLots - 200);
    // Removed at once, so the old blast cannot touch the fighters after the next pass refills
    // them.
    rt::Object::DestroyImmediate(blast->gameObject());
  }
}

class BlackHole : public Blasts {
 protected:
  // The hole stays at its parent's position, and its scale is what the tests treat as its
  // strength: 2 puts the edge of the core at distance 2.
  DarkCricleObject* Make(Vector3 centre, float scale) {
    auto* parent = rt::GameObject::Create("BlackHoleRoot");
    parent->transform()->SetPosition(centre);
    auto* go = rt::GameObject::Create("BlackHole", parent->transform());
    go->transform()->SetLocalScale({scale, scale, scale});
    return go->AddComponent<DarkCricleObject>();
  }
};

TEST_F(BlackHole, ItsCoreDeals500PerStepBelowItsStrengthAndNoneAtIt) {
  Offline();
  PlayerRootScript* p = Sturdy(1, 0);
  Settle();
  const Vector3 centre(0, 5, 0);
  DarkCricleObject* hole = Make(centre, 2);
  Frames(1);
  struct Case {
    float distance;
    float damage;
  };
  // 1.9 and 2.0 sit on either side of the limit: the comparison is strict, so a torso exactly 2
  // away loses nothing.
  const Case cases[] = {{1.9f, 500}, {2.0f, 0}, {0.5f, 500}, {3.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    Refill(p);
    p->rigTorso->SetPosition(centre + Vector3(0, 0, c.distance));
    // Called directly with no frame in between, so exactly one step of damage lands and the torso
    // cannot drift from the distance just set.
    hole->FixedUpdate();
    EXPECT_EQ(Hp(p), kLots - c.damage);
  }
}

TEST_F(BlackHole, DestructiblesWithinItsReachAreDestroyedAndFixedOrMarkedBodiesAreNotPulled) {
  Offline();
  const Vector3 centre(0, 5, 0);
  auto body = [&](const char* name, float z, bool kinematic, float y = 0) {
    auto* go = rt::GameObject::Create(name);
    go->transform()->SetPosition(centre + Vector3(0, y, z));
    go->AddComponent<rt::BoxCollider>();
    auto* rb = go->AddComponent<rt::Rigidbody>();
    // Without gravity a body left alone keeps zero velocity, so movement can be put down to the
    // hole.
    rb->SetUseGravity(false);
    rb->SetIsKinematic(kinematic);
    return go;
  };
  // Strength 2: the reach is 4 x 2 + 1 = 9.
  auto* near = body("Near", 8.9f, false)->AddComponent<MapObjectOfDestructible>();
  auto* far = body("Far", 9.1f, false)->AddComponent<MapObjectOfDestructible>();
  // Apart from each other: touching bodies would push each other.
  rt::Rigidbody* fixed = body("Fixed", 5, true, 3)->GetComponent<rt::Rigidbody>();
  rt::GameObject* marked = body("Marked", 5, false, -3);
  marked->AddComponent<TagIgnoreBlackHole>();
  rt::Rigidbody* loose = body("Loose", 5, false)->GetComponent<rt::Rigidbody>();
  // Runs before the hole exists, so the bodies are already settled in the scene when it first
  // acts.
  Frames(1);
  DarkCricleObject* hole = Make(centre, 2);
  Frames(3);
  EXPECT_TRUE(near->hasBeenDestroyed);
  EXPECT_FALSE(near->mCollider->enabled());
  EXPECT_FALSE(far->hasBeenDestroyed);
  EXPECT_EQ(fixed->velocity(), Vector3::zero);
  EXPECT_EQ(marked->GetComponent<rt::Rigidbody>()->velocity(), Vector3::zero);
  EXPECT_LT(loose->velocity().z, 0) << "pulled toward the centre";
  EXPECT_EQ(DarkCricleObject::ins(), hole);
}

TEST_F(Blasts, AnExplodingBulletLeavesTheShippedBlastCreditedToItsShooter) {
  Offline();
  PlayerRootScript* shooter = Sturdy(1, -8);
  PlayerRootScript* victim = Sturdy(2, 0);
  Settle();
  Refill(victim);
  rt::Prefab* explosion = ShippedEffect("Explosion");
  ASSERT_TRUE(explosion);
  // The bullet starts 1 beyond the torso and heads away from it, close enough for the blast left
  // there to reach the body.
  const Vector3 at = victim->rigTorso->position() + Vector3(0, 0, 1);
  auto* go = rt::GameObject::Create("Bullet");
  auto* sim = go->AddComponent<BallisticSimulater>();
  sim->Init(shooter->gameObject(), at, {0, 0, 1});
  sim->endEffect = explosion;
  sim->type = BulletType::Explosion3;
  Frames(1);
  // The bullet is destroyed without a hit being staged, so its end alone has to bring out
  // endEffect.
  rt::Object::Destroy(go);
  Frames(2);
  // This test builds no blast of its own, so the single keeper in the scene must have come with
  // the bullet's effect.
  auto keepers = rt::FindObjectsOfType<TagDamagerKeeper>();
  ASSERT_EQ(keepers.size(), 1u);
  EXPECT_EQ(keepers[0]->damager.get(), shooter);
  EXPECT_LT(Hp(victim), kLots) << "the blast reached the victim";
  EXPECT_EQ(Hp(shooter), 100);
}

TEST_F(Blasts, ABombLeftAtZeroHitPointsExplodesAfterItsStartTimeAndItsFuse) {
  Offline();
  struct Case {
    float startTime, fuse;
  };
  for (const Case& c : {Case{3, 5}, Case{1, 2}}) {
    SCOPED_TRACE(c.startTime + c.fuse);
    auto* go = rt::GameObject::Create("Bomb");
    go->SetActive(false);
    auto* bomb = go->AddComponent<BombTicker>();
    bomb->startTime = c.startTime;
    bomb->waitForExpolsionTime = c.fuse;
    go->AddComponent<BlastObject>();
    go->SetActive(true);
    // The reference turns false when the bomb is destroyed, where a plain pointer would dangle.
    rt::Ref<BombTicker> alive = bomb;
    Frames(1);
    const float started = rt::Time::time();
    float exploded = -1;
    // 720 frames are 12 s at 60 a second, longer than the longest case of 3 + 5 = 8 s. If the bomb
    // never goes off, exploded stays at -1 and the final check fails.
    for (int i = 0; i < 60 * 12 && exploded < 0; ++i) {
      Frames(1);
      if (!alive || alive->gameObject()->IsDestroyQueued()) exploded = rt::Time::time() - started;
    }
    EXPECT_NEAR(exploded, c.startTime + c.fuse, 0.05f);
  }
}

TEST_F(Blasts, TheShippedBombExplodesThreePlusFiveSecondsAfterItsStartAndHurtsWhatIsNear) {
  Offline();
  PlayerRootScript* victim = Sturdy(2, 0);
  Settle();
  Refill(victim);
  rt::Prefab* tpl = ShippedEffect("Bomb");
  ASSERT_TRUE(tpl) << "regenerate with tools/weapon_templates content/bundles";
  rt::GameObject* go =
      rt::Object::Instantiate(tpl, victim->rigTorso->position() + Vector3(0, 0, 1.2f), rt::Quaternion::identity);
  ASSERT_TRUE(go);
  auto* bomb = go->GetComponent<BombTicker>();
  ASSERT_TRUE(bomb && go->GetComponent<BlastObject>());
  // The bomb must ship with zero hit points, since that is the state in which its countdown runs.
  EXPECT_EQ(bomb->CuttentHP, 0);
  rt::Ref<BombTicker> alive = bomb;
  const float started = rt::Time::time();
  float exploded = -1;
  for (int i = 0; i < 60 * 12 && exploded < 0; ++i) {
    Frames(1);
    if (!alive || alive->gameObject()->IsDestroyQueued()) exploded = rt::Time::time() - started;
    if (exploded < 0) {
      // Checked on each frame before the explosion, so early damage fails here instead of being
      // mistaken for the blast's.
      ASSERT_EQ(Hp(victim), kLots) << "nothing before the explosion";
    }
  }
  EXPECT_NEAR(exploded, 3 + 5, 0.05f);
  EXPECT_LT(Hp(victim), kLots) << "the blast reached the fighter beside it";
}

}  // namespace
