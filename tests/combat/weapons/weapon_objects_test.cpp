// Weapons lying in the level or flying after a throw, on the physics scene: the thrown hit, the
// return of the colliders to the weapons layer, their delayed switch-on and the pick-up rule.
#include "characters/combat/player_defence.h"
#include "characters/combat/team_markers.h"
#include "combat/weapons/dark_cricle_object.h"
#include "foundation/config/config_tables.h"
#include "game/core/game_mgr.h"
#include "runtime/audio/audio.h"
#include "tests/combat/weapons_fixture.h"

namespace weapontest {
namespace {

// Tests here share one pattern: Throw puts a weapon in flight along +z, Strike or Touch reports
// the contact directly, and the test then reads health, layer and velocities. Because contacts are
// reported by call, no weapon has to fly to its target.
class ThrownWeapon : public WeaponsTest {
 protected:
  // Read from the loaded table at run time, so the cases follow the configured speed. The table
  // must be loaded first, since the pointer is used unchecked here; the test below asserts it
  // before calling this.
  float Threshold() const { return ConfigLoader::ConfigGeneral()->WeaponThrowHitVelocity; }
  // Only z matters, because Throw sends the weapon along +z and a push follows the flight.
  float TorsoVz(PlayerRootScript* p) { return p->GetRigidbody(Part::T)->velocity().z; }
};

struct ThrowCase {
  const char* what;
  int throwerColour, victimColour;
  // Zero must give no hit, so the comparison under test is strict: the speed has to exceed the
  // threshold.
  float overThreshold;  // the weapon's speed minus the threshold
  // Also decides what else the row expects: below 100 counts as hurt. Fractions of damage are
  // dropped: 55 x 1.5 = 82.5 takes 82 and leaves 18; 55 / 1.5 = 36.67 takes 36 and leaves 64.
  float hpAfter;
};

TEST_F(ThrownWeapon, TheHostDealsFiftyFiveTimesTheThrowFactorAboveTheThreshold) {
  ASSERT_TRUE(ConfigLoader::ConfigGeneral());
  const ThrowCase cases[] = {
      {"exactly at the threshold: nothing", 1, 1, 0, 100},
      {"just above it: 55", 1, 1, 0.5f, 45},
      {"a thrower of colour 5 (x 1.5): trunc(82.5)", 5, 1, 0.5f, 18},
      {"a victim of colour 7 (defence 1.5): trunc(55 / 1.5)", 1, 7, 0.5f, 64},
  };
  for (const ThrowCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerRootScript* thrower = Fighter(1, -3, c.throwerColour, true);
    PlayerRootScript* victim = Fighter(2, 3, c.victimColour);
    // Must precede the strike: the hit sound is looked for on this source, and the check below
    // dereferences it even in the row without a hit.
    GiveVoice(thrower);
    Settle();
    WeaponArmer* w = Throw(thrower, Threshold() + c.overThreshold);
    ASSERT_TRUE(w);
    const float before = TorsoVz(victim);
    // No frame runs between the throw and this call, so the contact speed is still the one set,
    // which the row exactly at the threshold depends on.
    Strike(w, victim);
    EXPECT_EQ(Hp(victim), c.hpAfter);
    const bool hurt = c.hpAfter < 100;
    EXPECT_EQ(victim->lastTakeDamager(), hurt ? thrower : nullptr);
    // A hit is the weapon's only one: it can hurt no more and its colliders are back on 13.
    EXPECT_EQ(w->canTakeDamage, !hurt);
    EXPECT_EQ(LayerOf(w), hurt ? WeaponArmer::kWeaponLayer : thrower->info->layer);
    EXPECT_EQ(thrower->audioSource->isPlaying(), hurt) << "the hit sound, on the thrower";
    Frames(2);
    // The struck body and the torso are knocked along the flight.
    if (hurt) {
      EXPECT_GT(TorsoVz(victim), before + 20);
      EXPECT_GT(ShakeVelocity().magnitude(), 0);
    }
    // The next row creates fighters 1 and 2 again, so this row's objects go at once.
    for (PlayerRootScript* p : {thrower, victim}) rt::Object::DestroyImmediate(p->gameObject());
    rt::Object::DestroyImmediate(w->gameObject());
    // The shaker has neither gravity nor drag, so a shake left over from this row would satisfy
    // the next row's check by itself.
    shaker->attached->SetVelocity(rt::Vector3::zero);
  }
}

TEST_F(ThrownWeapon, ARaisedShieldTakesItWithoutAPush) {
  PlayerRootScript* thrower = Fighter(1, -3, 1, true);
  PlayerRootScript* victim = Fighter(2, 3);
  Settle();
  PlayerDefence* shield = victim->playerDefence.get();
  shield->SyncStartBlock();
  ASSERT_TRUE(shield->isDefence);
  WeaponArmer* w = Throw(thrower, 30);
  const float before = TorsoVz(victim);
  Strike(w, victim);
  EXPECT_EQ(Hp(victim), 100);
  EXPECT_EQ(shield->hp, 100 - WeaponArmer::kThrowDamage);
  EXPECT_FALSE(w->canTakeDamage) << "blocked, it can hurt no more";
  EXPECT_EQ(LayerOf(w), WeaponArmer::kWeaponLayer);
  Frames(2);
  // A small drift of the body is tolerated; a real push is expected to add more than 20 in the
  // other tests.
  EXPECT_LT(std::fabs(TorsoVz(victim) - before), 2.0f) << "no push";
  EXPECT_EQ(ShakeVelocity().magnitude(), 0) << "no shake";
}

TEST_F(ThrownWeapon, ATeammateIsPushedButNotHurtInTwoAgainstTwo) {
  GameMgr::mode = BattleMode::Team2V2;
  PlayerRootScript* thrower = Fighter(1, -3, 1, true);
  PlayerRootScript* mate = Fighter(2, 3);
  // Equal team ids together with the 2v2 mode make the two fighters teammates; the hit then costs
  // no health but still pushes, shakes and uses up the weapon.
  for (PlayerRootScript* p : {thrower, mate}) {
    p->teamHolder = p->gameObject()->AddComponent<TeamKeeper>();
    p->teamHolder->id = 1;
  }
  Settle();
  WeaponArmer* w = Throw(thrower, 30);
  const float before = TorsoVz(mate);
  Strike(w, mate);
  EXPECT_EQ(Hp(mate), 100);
  EXPECT_FALSE(w->canTakeDamage);
  Frames(2);
  EXPECT_GT(TorsoVz(mate), before + 20);
  EXPECT_GT(ShakeVelocity().magnitude(), 0);
}

TEST_F(ThrownWeapon, TheThrowerIsIgnoredAndTheNextCharacterIsHurt) {
  PlayerRootScript* thrower = Fighter(1, -3, 1, true);
  PlayerRootScript* victim = Fighter(2, 3);
  Settle();
  WeaponArmer* w = Throw(thrower, 30);
  // Same speed as the strike on the victim below, so only the thrower's identity can make the
  // difference. The second strike works because this one leaves canTakeDamage set.
  Strike(w, thrower);
  EXPECT_EQ(Hp(thrower), 100);
  EXPECT_TRUE(w->canTakeDamage) << "touching its own thrower changes nothing";
  EXPECT_EQ(LayerOf(w), thrower->info->layer);
  Strike(w, victim);
  EXPECT_EQ(Hp(victim), 45);
}

TEST_F(ThrownWeapon, AHeldWeaponStruckPassesTheHitToItsHoldersTorsoWithoutCredit) {
  PlayerRootScript* thrower = Fighter(1, -3, 1, true);
  PlayerRootScript* victim = Fighter(2, 3);
  Settle();
  // Arming comes before the throw because it runs 26 frames, one in Spawn and 25 after the
  // pick-up, during which a weapon already thrown would fly on.
  ArmedForcesGun* held = Arm(victim, kBat);
  ASSERT_TRUE(held);
  WeaponArmer* w = Throw(thrower, 30);
  // The contact is with the held weapon's collider, not a body part, so the relative speed is
  // passed by hand instead of through Strike.
  Touch(w, held->GetComponent<rt::Collider>(), 30);
  EXPECT_EQ(Hp(victim), 45);
  EXPECT_EQ(victim->lastTakeDamager(), nullptr);
}

TEST_F(ThrownWeapon, AClientThatIsNotHostOnlyEndsTheWeaponsDanger) {
  auto session = Network(false);
  PlayerRootScript* thrower = Fighter(1, -3, 1, true);
  PlayerRootScript* victim = Fighter(2, 3);
  GiveVoice(thrower);
  Settle();
  WeaponArmer* w = Throw(thrower, 30);
  Strike(w, victim);
  EXPECT_EQ(Hp(victim), 100);
  EXPECT_FALSE(w->canTakeDamage);
  EXPECT_EQ(LayerOf(w), WeaponArmer::kWeaponLayer);
  EXPECT_FALSE(thrower->audioSource->isPlaying()) << "only the host plays the hit";
  EXPECT_TRUE(OfType(*session, MsgType::PLAYER_ADD_FORCE).empty());
}

TEST_F(ThrownWeapon, TheNetworkedHostBroadcastsBothPushes) {
  auto session = Network(true);
  PlayerRootScript* thrower = Fighter(1, -3, 1, true);
  PlayerRootScript* victim = Fighter(2, 3);
  Settle();
  WeaponArmer* w = Throw(thrower, 30);
  // The head is struck, not the default torso, so that the two pushes concern different bodies.
  Strike(w, victim, Part::H);
  // The struck head's index with d x 50, then the torso's with d x 80, both velocity changes.
  const auto pushes = OfType(*session, MsgType::PLAYER_ADD_FORCE);
  ASSERT_EQ(pushes.size(), 2u);
  // The force mode is the last byte of the message.
  for (const auto& b : pushes) EXPECT_EQ(b.back(), uint8_t(rt::ForceMode::VelocityChange));
}

TEST_F(ThrownWeapon, ItReturnsToTheWeaponsLayerOnceSlowerThanTen) {
  PlayerRootScript* thrower = Fighter(1, -3, 1, true);
  Settle();
  // Fast: the colliders wait for the half second of grace.
  WeaponArmer* fast = Throw(thrower, 15);
  Frames(1);
  EXPECT_EQ(LayerOf(fast), thrower->info->layer);
  // With the frame above this makes 31 frames, about 0.517 s at 60 a second, just past the grace.
  Frames(30);
  EXPECT_EQ(LayerOf(fast), WeaponArmer::kWeaponLayer);
  EXPECT_TRUE(fast->canTakeDamage) << "still dangerous after the grace";
  // Slower than 10 at once: back on 13 in its first frame, and harmless.
  WeaponArmer* slow = Throw(thrower, 9);
  Frames(1);
  EXPECT_EQ(LayerOf(slow), WeaponArmer::kWeaponLayer);
  EXPECT_FALSE(slow->canTakeDamage);
}

TEST_F(ThrownWeapon, ASpawnedWeaponSwitchesItsCollidersOnAfterTheFirst0316Seconds) {
  // Spawned through the game manager because the Spawn helper runs a frame of its own: 18 more
  // would then make 19, already past the switch-on time.
  rt::GameObject* go = game->SpawnWeapon(kPistol, room->AutoGenSpawnIdBaseOnThisMap(), {0, 3, 0});
  auto* collider = go->GetComponent<rt::Collider>();
  auto* w = go->GetComponent<WeaponArmer>();
  ASSERT_FALSE(collider->enabled());
  Frames(18);  // 18 / 60 = 0.3 s of the weapon's time
  EXPECT_FALSE(collider->enabled());
  EXPECT_FALSE(w->enableColliders);
  Frames(1);  // 0.3167 s
  EXPECT_TRUE(collider->enabled());
  EXPECT_TRUE(w->enableColliders);
}

TEST_F(ThrownWeapon, AWeaponAppearingWhileABlackHoleLivesRegistersWithIt) {
  // The hole needs its frame before the weapon appears, so that ins() already returns it when the
  // weapon starts.
  auto* hole = rt::GameObject::Create("BlackHole")->AddComponent<DarkCricleObject>();
  Frames(1);
  ASSERT_EQ(DarkCricleObject::ins(), hole);
  WeaponArmer* w = Spawn(kBat);
  ASSERT_EQ(hole->_list.size(), 1u);
  EXPECT_EQ(hole->_list[0].get(), w->attached.get());
  // Adding the same body again, or null, must leave the list as it was.
  hole->AddWeaponRigidbody(w->attached.get());
  hole->AddWeaponRigidbody(nullptr);
  EXPECT_EQ(hole->_list.size(), 1u) << "listed once";
}

// ---------------------------------------------------------------- pick-up rule

struct PickUpCase {
  const char* what;
  bool discarded, owned;
  // Times left, in seconds; zero or less means run out. canbeArmer blocks a pick-up only for a
  // weapon that was owned: the fresh spawn has 1 left and is still taken. dropTime holds back only
  // the one who dropped it.
  float canbeArmer, dropTime;
  bool droppedByToucher, touchArmed;
  bool picked;
};

TEST_F(ThrownWeapon, ThePickUpRule) {
  const PickUpCase cases[] = {
      {"a fresh spawn is free at once", true, false, 1, 0, false, false, true},
      {"not lying free", false, false, 1, 0, false, false, false},
      {"dropped, pick-up delay still running", true, true, 0.2f, -1, false, false, false},
      {"dropped, delay over, someone else within the grace", true, true, -0.1f, 0.3f, false, false, true},
      {"dropped by the toucher within the grace", true, true, -0.1f, 0.3f, true, false, false},
      {"dropped by the toucher after the grace", true, true, -0.1f, -0.1f, true, false, true},
      {"the toucher already holds a weapon", true, false, 1, 0, false, true, false},
  };
  for (const PickUpCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerRootScript* p = Fighter(1, 0, 1, true);
    Settle();
    if (c.touchArmed) {
      ASSERT_TRUE(Arm(p, kBat));
    }
    WeaponArmer* w = Spawn(kPistol, {0, 3, 6});
    ASSERT_TRUE(w);
    w->attached->SetIsKinematic(true);
    Frames(1);
    // Set after the frame and followed by the touch without another one, so the rule sees exactly
    // the row's times.
    w->hasBeenDiscard = c.discarded;
    w->hasBeenDependedcs = c.owned;
    w->canbeArmer = c.canbeArmer;
    w->dropTime = c.dropTime;
    w->droper = c.droppedByToucher ? p : nullptr;
    // Kept as a number because a pick-up removes the weapon, after which w must not be used.
    const int id = w->SpawnId;
    auto* hand = p->GetRigidbody(Part::HR)->GetComponent<RigidbodiesBodyUnit>();
    Touch(hand, w->GetComponent<rt::Collider>());
    // The row that is already armed holds a bat, so the pistol's id can only come from this touch.
    const bool picked = p->aggress->WeaponId() == kPistol;
    EXPECT_EQ(picked, c.picked);
    Frames(1);
    bool stillThere = false;
    for (auto* a : rt::FindObjectsOfType<WeaponArmer>()) stillThere |= a->SpawnId == id;
    EXPECT_EQ(stillThere, !c.picked) << "a pick-up takes the floor weapon away";
    rt::Object::DestroyImmediate(p->gameObject());
    // Removes the weapons still on the floor, so the next row's search finds only its own.
    for (auto* a : rt::FindObjectsOfType<WeaponArmer>()) rt::Object::DestroyImmediate(a->gameObject());
  }
}

}  // namespace
}  // namespace weapontest
