/*
 * Drives contact damage and timed colliders with hand-made touches and fixed frame counts, then
 * reads health, counters and surviving objects. Two fighters stand apart, and each touch goes to a
 * body part, a held weapon or a piece of terrain. One kind of holder keeps a count per character
 * and stays; the other is used up by one contact and leaves an effect behind. The timing test
 * steps 60 frames per second to just before and just after each deadline. Expected losses go
 * through the same defence division everywhere, so the tests hold for fighters with different
 * roles.
 */
#include <gmock/gmock.h>

#include "app/scene/destroy_when_scene_changed.h"
#include "characters/combat/role_ability.h"
#include "maps/objects/collider_for_player_spawn.h"
#include "maps/objects/collider_player_damage_holder.h"
#include "maps/objects/config_damage_holder.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"
#include "tests/combat/weapons_fixture.h"

namespace {

using chartest::Part;

// Fighter a stands at -3 and b at 3, so a contact happens only where a test calls Touch. Settle
// runs before any health is read.
class DamageHolders : public weapontest::WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    a = Fighter(1, -3);
    b = Fighter(2, 3);
    Settle();
  }
  // What a hit of `how` takes from `p`: divided by its defence factor.
  static float Dealt(PlayerRootScript* p, int how) {
    // A character without a role counts as factor 1. The result is cut to a whole number: 10 at
    // factor 2 gives 5, and 25 at factor 2 gives 12, not 12.5.
    const float defence = p->info->role ? p->info->role->DefenseFactor : 1.0f;
    return float(int(float(how) / defence));
  }
  // The collider of the weapon `p` holds: the one carrying the weapon's body part.
  rt::Collider* HeldWeapon(PlayerRootScript* p) {
    // Uses the gun already attached and arms a pistol only when there is none. The result can
    // still be null, so callers assert on it before touching anything.
    ArmedForcesGun* gun = p->aggress->attachedArmed();
    if (!gun) gun = Arm(p, weapontest::kPistol);
    if (!gun) return nullptr;
    // A gun may have several colliders. The one wanted has a body unit on the same object with
    // thisIsWeapon set.
    for (rt::Collider* c : gun->GetComponentsInChildren<rt::Collider>(true))
      if (auto* unit = c->GetComponent<RigidbodiesBodyUnit>(); unit && unit->thisIsWeapon) return c;
    return nullptr;
  }
  // Static terrain on layer 10.
  static rt::Collider* Terrain() {
    auto* go = rt::GameObject::Create("terrain");
    go->SetLayer(10);
    go->transform()->SetPosition({0, -5, 0});
    return go->AddComponent<rt::BoxCollider>();
  }
  PlayerRootScript* a = nullptr;
  PlayerRootScript* b = nullptr;
};

TEST_F(DamageHolders, AConfigDamageHolderHurtsEachCharacterItsTimesOnTheHostAndAHeldWeaponSpendsItsHoldersTime) {
  rt::Collider* weapon = HeldWeapon(b);
  ASSERT_NE(weapon, nullptr);
  auto* holder = rt::GameObject::Create("spikes")->AddComponent<ConfigDamageHolder>();
  const float aHp = Hp(a), bHp = Hp(b);

  Touch(holder, PartCollider(a, Part::T));
  EXPECT_EQ(Hp(a), aHp - Dealt(a, 10));
  Touch(holder, PartCollider(a, Part::HL));  // one time per character by default
  Touch(holder, weapon);                     // the holder's time, taken by the weapon: no damage
  Touch(holder, PartCollider(b, Part::T));
  // Touching the hand after the torso took nothing more, so the count belongs to the character and
  // not to the body part.
  EXPECT_EQ(Hp(a), aHp - Dealt(a, 10));
  EXPECT_EQ(Hp(b), bHp);
  // Entries follow the order of first contact: a first, then b. The entry for b came from the
  // weapon, which is why the torso touch after it did no damage.
  ASSERT_EQ(holder->infos.size(), 2u);
  EXPECT_EQ(holder->infos[0].target.get(), a);
  EXPECT_EQ(holder->infos[1].target.get(), b);
  EXPECT_EQ(holder->TimesOf(a), 1);
  EXPECT_EQ(holder->TimesOf(b), 1);

  // Twice per character: the third touch does nothing.
  auto* twice = rt::GameObject::Create("saw")->AddComponent<ConfigDamageHolder>();
  twice->damage_per = 2;
  twice->damage = 4;
  // Each hit is rounded on its own, so the expected loss is twice Dealt(a, 4), not Dealt(a, 8). At
  // factor 1.5 that would be 2 + 2 = 4 against 5.
  for (int i = 0; i < 3; ++i) Touch(twice, PartCollider(a, Part::T));
  EXPECT_EQ(Hp(a), aHp - Dealt(a, 10) - 2 * Dealt(a, 4));
  EXPECT_EQ(twice->TimesOf(a), 2);

  // One that can be destroyed does not hurt, and terrain is nobody.
  auto* breakable = rt::GameObject::Create("crate")->AddComponent<ConfigDamageHolder>();
  breakable->canDestroy = true;
  Touch(breakable, PartCollider(b, Part::T));
  // This holder already has entries for a and b, so a terrain contact that was wrongly recorded
  // would show up as a third.
  Touch(holder, Terrain());
  EXPECT_TRUE(breakable->infos.empty());
  EXPECT_EQ(holder->infos.size(), 2u);
  EXPECT_EQ(Hp(b), bHp);

  // The ten points are before the victim's defence: a defence of 2 takes 5.
  ASSERT_TRUE(b->info->role);
  b->info->role->DefenseFactor = 2;
  auto* sharp = rt::GameObject::Create("blade")->AddComponent<ConfigDamageHolder>();
  // b has lost nothing up to here, so the expected health is bHp less 10 / 2 = 5.
  Touch(sharp, PartCollider(b, Part::T));
  EXPECT_EQ(Hp(b), bHp - 5);

  // Another client counts its own touches but only the host deals damage.
  auto session = Network(false);
  // A new holder starts with no count for b, so the unchanged health comes from not being the host
  // and not from a time already spent.
  auto* guestHolder = rt::GameObject::Create("spikes")->AddComponent<ConfigDamageHolder>();
  Touch(guestHolder, PartCollider(b, Part::T));
  EXPECT_EQ(guestHolder->TimesOf(b), 1);
  EXPECT_EQ(Hp(b), bHp - 5);
  EXPECT_TRUE(session->sent.empty());
}

// Runs four pieces, one per row, against different targets. Each must be marked as hit, show one
// effect, and be gone a frame later; only the torso touched on the host loses health.
TEST_F(DamageHolders, ADamagePieceIsSpentByItsFirstContactWhateverItTouches) {
  rt::Collider* weapon = HeldWeapon(b);
  ASSERT_NE(weapon, nullptr);
  // The model is inactive and carries no DestroyWhenSceneChanged, yet the copies are later found
  // by that component and are active. Both must therefore be set when the effect is shown.
  auto* look = rt::GameObject::Create("spark");
  look->SetActive(false);
  rt::Prefab* effect = rt::Object::New<rt::Prefab>(rt::Template::Capture(look));
  rt::Object::DestroyImmediate(look);
  auto effects = [] { return rt::FindObjectsOfType<DestroyWhenSceneChanged>().size(); };

  enum class Touched { Terrain, Torso, HeldWeapon, TorsoOnAnotherClient };
  struct Case {
    Touched touched;
    PlayerRootScript* victim;
    int damage;
  };
  const Case cases[] = {
      {Touched::Terrain, nullptr, 0},
      {Touched::Torso, a, 25},
      {Touched::HeldWeapon, b, 0},
      {Touched::TorsoOnAnotherClient, a, 0},
  };
  size_t shown = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.touched));
    // This row is last in the table, so leaving the host role cannot affect the others.
    if (c.touched == Touched::TorsoOnAnotherClient) Network(false);
    auto* go = rt::GameObject::Create("shard");
    go->transform()->SetPosition({0, 2, 1});
    auto* piece = go->AddComponent<ColliderPlayerDamageHolder>();
    // The Ref turns false when the piece is destroyed, which the raw pointer cannot show.
    const rt::Ref<ColliderPlayerDamageHolder> held = piece;
    piece->damage = 25;
    piece->hit_effect = effect;
    Frames(1);
    // Read again for each piece, because a already lost health in the torso row.
    const float before = c.victim ? Hp(c.victim) : 0;
    rt::Collider* target = c.touched == Touched::Terrain      ? Terrain()
                           : c.touched == Touched::HeldWeapon ? weapon
                                                              : PartCollider(a, Part::T);
    Touch(piece, target);
    EXPECT_TRUE(piece->hasHit);
    Touch(piece, PartCollider(a, Part::T));  // spent: a second contact does nothing
    if (c.victim) {
      EXPECT_EQ(Hp(c.victim), before - (c.damage ? Dealt(c.victim, c.damage) : 0));
    }
    // The count rises by one per piece, up to 4. It rises on the other client too, and the second
    // contact adds none.
    EXPECT_EQ(effects(), ++shown);
    Frames(1);
    EXPECT_FALSE(held);
  }
  const auto copies = rt::FindObjectsOfType<DestroyWhenSceneChanged>();
  ASSERT_FALSE(copies.empty());
  EXPECT_EQ(copies[0]->transform()->position(), rt::Vector3(0, 2, 1));
  EXPECT_TRUE(copies[0]->gameObject()->activeSelf());
  // 182 frames are 3 s and two spare frames, enough for the last and youngest effect to go as
  // well.
  Frames(3 * 60 + 2);  // the effects go after 3 s
  EXPECT_EQ(effects(), 0u);
}

TEST_F(DamageHolders, TemporaryCollidersGoAfterTheirTime) {
  auto alive = [](const rt::Ref<rt::GameObject>& go) { return bool(go); };
  // Nothing ever touches this piece, so it can go only by its own 15 s limit.
  const rt::Ref<rt::GameObject> untouched = rt::GameObject::Create("shard");
  untouched->AddComponent<ColliderPlayerDamageHolder>();
  const rt::Ref<rt::GameObject> blocker = rt::GameObject::Create("blocker");
  blocker->AddComponent<rt::BoxCollider>();
  blocker->AddComponent<ColliderForAntiThrought>();
  // Spawn walls: the level keeps them triggers until play starts.
  const rt::Ref<rt::GameObject> quick = rt::GameObject::Create("spawn wall");
  quick->AddComponent<rt::BoxCollider>()->SetIsTrigger(true);
  quick->AddComponent<ColliderForPlayerSpawn>();
  const rt::Ref<rt::GameObject> slow = rt::GameObject::Create("spawn wall 2");
  slow->AddComponent<rt::BoxCollider>()->SetIsTrigger(true);
  slow->AddComponent<ColliderForPlayerSpawn>()->timeToDestroy = 2;

  // 174 frames are 2.9 s and the next 12 make 3.1 s, which brackets the 3 s life of the blocker.
  // Both walls outlive it because they are still triggers.
  Frames(int(2.9 * 60));
  EXPECT_TRUE(alive(blocker));
  Frames(12);
  EXPECT_FALSE(alive(blocker));
  EXPECT_TRUE(alive(quick));
  EXPECT_TRUE(alive(slow));
  quick->GetComponent<rt::BoxCollider>()->SetIsTrigger(false);
  slow->GetComponent<rt::BoxCollider>()->SetIsTrigger(false);
  Frames(1);
  EXPECT_FALSE(alive(quick));  // gone on the first frame once solid
  // Counted from turning solid, this is 1 + 114 = 115 frames, just under 2 s. Twelve more make
  // 127, just over, so timeToDestroy runs from that moment and not from creation.
  Frames(int(1.9 * 60));
  EXPECT_TRUE(alive(slow));
  Frames(12);
  EXPECT_FALSE(alive(slow));
  EXPECT_TRUE(alive(untouched));
  // About 313 frames have passed by now. This brings the total to about 14.8 s, and the last 24
  // frames carry it past 15 s.
  Frames(int((15 - 3.1 - 2.1) * 60) - 12);
  EXPECT_TRUE(alive(untouched));
  Frames(24);
  EXPECT_FALSE(alive(untouched));
}

}  // namespace
