// Weapons in a fighter's hands, offline: the test weapons from the content, spawned by the game
// manager and numbered by the room client.
#include <nlohmann/json.hpp>

#include "characters/body/player_root_script.h"
#include "app/resources/weapons_loader.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "characters/controls/fire_joy_stick.h"
#include "tests/characters/characters_fixture.h"
#include "runtime/audio/audio.h"
#include "combat/audio/gun_sound_setting.h"
#include "combat/audio/gun_sound_source.h"
#include "combat/weapons/armed_forces_gun.h"
#include "combat/weapons/weapon_armer.h"
#include "combat/weapons/weapon_builder.h"
#include "game/core/game_mgr.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/engine/template.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"

namespace chartest {
namespace {

constexpr int kBat = 1, kPistol = 2, kRifle = 3, kLaser = 4;

class Weapons : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    weapons = scene->AddComponent<WeaponsLoader>();
    room = scene->AddComponent<MultiPlayerMgr>();
    scene->AddComponent<GameMgr>();
    fire = scene->AddComponent<FireJoyStick>();
    AddRunner();
    p = Create(true);
    Frames(30);
    aggress = p->aggress.get();
  }
  WeaponArmer* Spawn(int index, rt::Vector3 at) {
    rt::GameObject* go = GameMgr::ins()->SpawnWeapon(index, room->AutoGenSpawnIdBaseOnThisMap(), at);
    return go ? go->GetComponent<WeaponArmer>() : nullptr;
  }
  static WeaponArmer* FindArmer(int spawnId) {
    for (auto* a : rt::FindObjectsOfType<WeaponArmer>())
      if (a->SpawnId == spawnId) return a;
    return nullptr;
  }
  void Arm(int index) {
    WeaponArmer* w = Spawn(index, {0, 3, 5});
    ASSERT_TRUE(w);
    aggress->SyncWeaponPickUp(index, w->SpawnId);
    Frames(15);
    ASSERT_TRUE(aggress->attachedArmed());
  }

  WeaponsLoader* weapons = nullptr;
  MultiPlayerMgr* room = nullptr;
  FireJoyStick* fire = nullptr;
  PlayerRootScript* p = nullptr;
  PlayerAggress* aggress = nullptr;
};

TEST_F(Weapons, PickingUpAWeaponKeepsTheRightArmTogether) {
  // The grab ends with the hand in the grip's pose: the arm's joints must not open for it, in the
  // frame of the grab's end nor after it, whichever weapon and wherever it lay.
  struct PickUp {
    int index;
    rt::Vector3 at;
  };
  rt::Rigidbody* hand = aggress->bodyRHand.get();
  ASSERT_TRUE(hand);
  // Before any pick-up the hand's one joint is its wrist.
  const auto handJoints = hand->gameObject()->GetComponents<rt::ConfigurableJoint>();
  ASSERT_EQ(handJoints.size(), 1u);
  rt::ConfigurableJoint* wrist = handJoints[0];
  ASSERT_TRUE(wrist->connectedBody());
  for (const PickUp& w : {PickUp{kBat, {0, 3, 5}}, PickUp{kPistol, {0, 0.5f, -3}}, PickUp{kRifle, {0, 6, 2}},
                          PickUp{kLaser, {0, 1, 8}}}) {
    SCOPED_TRACE(w.index);
    WeaponArmer* armer = Spawn(w.index, w.at);
    ASSERT_TRUE(armer);
    aggress->SyncWeaponPickUp(w.index, armer->SpawnId);
    float worst = 0;
    for (int frame = 0; frame < 40; ++frame) {
      Frames(1);
      const rt::Vector3 own = hand->transform()->TransformPoint(wrist->anchor());
      const rt::Vector3 other = wrist->connectedBody()->transform()->TransformPoint(wrist->connectedAnchor());
      worst = std::max(worst, (own - other).magnitude());
    }
    EXPECT_TRUE(aggress->attachedArmed());
    EXPECT_TRUE(aggress->configurableBinded) << "the hand joint was built";
    EXPECT_LT(worst, 0.1f);
  }
}

TEST_F(Weapons, ShippedTemplatesMatchTheirDescription) {
  for (const auto& w : WeaponBuilder::Weapons()) {
    SCOPED_TRACE(w.name);
    rt::Prefab* held = weapons->LoadPlayer(w.id - 1);
    rt::Prefab* pickup = weapons->LoadSpawn(w.id - 1);
    ASSERT_TRUE(held && pickup) << "regenerate with tools/weapon_templates content/bundles";
    EXPECT_EQ(held->tree()->json(), rt::Json::parse(WeaponBuilder::WriteHeld(w.id)));
    EXPECT_EQ(pickup->tree()->json(), rt::Json::parse(WeaponBuilder::WritePickup(w.id)));
  }
  // The shared effects are opened with the weapon bundles that refer to them.
  for (const auto& name : WeaponBuilder::Effects()) {
    SCOPED_TRACE(name);
    auto* bundle = rt::AssetBundle::FindLoaded("weapons/effects.ab");
    ASSERT_TRUE(bundle);
    auto* effect = bundle->LoadAsset<rt::Prefab>("Assets/RawResources/Weapons/Effects/" + name + ".prefab");
    ASSERT_TRUE(effect) << "regenerate with tools/weapon_templates content/bundles";
    EXPECT_EQ(effect->tree()->json(), rt::Json::parse(WeaponBuilder::WriteEffect(name)));
  }
}

// Preloading a weapon also loads what its templates name: the held pistol's bullet and muzzle
// flash exist before anything made after the preload, and a copy holds those very assets.
TEST_F(Weapons, PreloadingAWeaponLoadsTheAssetsItsTemplatesName) {
  EXPECT_FALSE(weapons->IsCached(kPistol - 1));
  weapons->PreLoadIndex(kPistol - 1);
  EXPECT_TRUE(weapons->IsCached(kPistol - 1));
  const int madeAfter = rt::GameObject::Create("AfterThePreload")->GetInstanceID();
  auto* effects = rt::AssetBundle::FindLoaded("weapons/effects.ab");
  ASSERT_TRUE(effects);
  for (const char* name : {"Bullet", "MuzzleFlash", "Shell"}) {
    SCOPED_TRACE(name);
    auto* effect =
        effects->LoadAsset<rt::Prefab>(std::string("Assets/RawResources/Weapons/Effects/") + name + ".prefab");
    ASSERT_TRUE(effect);
    EXPECT_LT(effect->GetInstanceID(), madeAfter) << "loaded by the preload";
  }
  rt::GameObject* held = weapons->LoadPlayer(kPistol - 1, nullptr, false);
  ASSERT_TRUE(held);
  auto* gun = held->GetComponent<ArmedForcesGun>();
  ASSERT_TRUE(gun && gun->bullet);
  EXPECT_LT(gun->bullet->GetInstanceID(), madeAfter);
}

TEST_F(Weapons, TouchingAFreshWeaponPicksItUpAndJointsTheHand) {
  // Dropped onto the fighter: its colliders switch on after 0.316 s and the body parts ask for it.
  WeaponArmer* w = Spawn(kBat, {0, 2.2f, 0.05f});
  ASSERT_TRUE(w);
  const int id = w->SpawnId;
  for (int f = 0; f < 180 && !aggress->attachedArmed(); ++f) Frames(1);
  ASSERT_TRUE(aggress->attachedArmed());
  EXPECT_EQ(aggress->WeaponId(), kBat);
  EXPECT_FALSE(FindArmer(id)) << "the floor weapon is gone";
  EXPECT_FLOAT_EQ(aggress->motivateFactor, 1);
  EXPECT_EQ(aggress->bulletNumLeft(), 9999);
  Frames(30);
  rt::ConfigurableJoint* j = aggress->configurableBinded.get();
  ASSERT_TRUE(j) << "the grab ends with the hand jointed to the weapon";
  EXPECT_EQ(j->connectedBody(), aggress->weaponRigidbody.get());
  EXPECT_EQ(j->gameObject(), aggress->bodyRHand->gameObject());
  EXPECT_EQ(j->xMotion(), rt::ConfigurableJointMotion::Locked);
  EXPECT_EQ(j->yMotion(), rt::ConfigurableJointMotion::Locked);
  EXPECT_EQ(j->zMotion(), rt::ConfigurableJointMotion::Locked);
  EXPECT_EQ(j->angularXMotion(), rt::ConfigurableJointMotion::Limited);
  EXPECT_EQ(j->angularYMotion(), rt::ConfigurableJointMotion::Limited);
  EXPECT_EQ(j->angularZMotion(), rt::ConfigurableJointMotion::Limited);
  for (float limit :
       {j->lowAngularXLimit().limit, j->highAngularXLimit().limit, j->angularYLimit().limit, j->angularZLimit().limit})
    EXPECT_FLOAT_EQ(limit, -31.1f);
  // The weapon takes the character's layer, so it passes through its own holder.
  EXPECT_EQ(aggress->attachedArmed()->gameObject()->layer(), p->info->layer);
  EXPECT_LT(rt::Vector3::Distance(aggress->weaponRigidbody->position(), aggress->bodyRHand->position()), 1.0f);
}

TEST_F(Weapons, PickUpWhileArmedReplacesTheWeapon) {
  Arm(kBat);
  rt::Ref<ArmedForcesGun> bat = aggress->attachedArmed();
  int changes = 0;
  aggress->WeaponChangeEvent.Add([&] { ++changes; });
  WeaponArmer* w = Spawn(kPistol, {0, 3, 5});
  aggress->SyncWeaponPickUp(kPistol, w->SpawnId);
  Frames(1);
  EXPECT_FALSE(bat) << "the bat is destroyed";
  ASSERT_TRUE(aggress->attachedArmed());
  EXPECT_TRUE(aggress->attachedArmed()->isGun);
  EXPECT_EQ(aggress->WeaponId(), kPistol);
  EXPECT_EQ(aggress->bulletNumLeft(), 12);
  EXPECT_GE(changes, 2);
  // A pick-up of an index without a template arms nothing and leaves the floor weapon.
  WeaponArmer* other = Spawn(kBat, {0, 3, 8});
  aggress->SyncWeaponPickUp(77, other->SpawnId);
  Frames(1);
  EXPECT_EQ(aggress->WeaponId(), kPistol);
  EXPECT_TRUE(FindArmer(other->SpawnId));
}

TEST_F(Weapons, AHeldGunPointsAlongTheAim) {
  // A standing fighter aims ahead, up and down; after half a second to turn, the gun stays close
  // to the aim (its shots fly along the gun). A weak or undamped hold lets the gun hang from the
  // hand or swing round it, tens of degrees off.
  for (int index : {kPistol, kRifle, kLaser}) {
    SCOPED_TRACE("weapon " + std::to_string(index));
    Arm(index);
    ArmedForcesGun* gun = aggress->attachedArmed();
    ASSERT_TRUE(gun && gun->isGun);
    for (rt::Vector3 aim : {rt::Vector3(0, 0, 1), rt::Vector3(0, 0.5f, 0.87f), rt::Vector3(0, -0.5f, 0.87f)}) {
      SCOPED_TRACE("aim y " + std::to_string(aim.y));
      p->aimTargetTransform->SetRotation(rt::Quaternion::LookRotation(aim, rt::Vector3::up));
      Frames(30);
      float sum = 0;
      for (int f = 0; f < 60; ++f) {
        Frames(1);
        sum += rt::Vector3::Angle(gun->transform()->forward(), aggress->miaTargetTransform->forward());
      }
      EXPECT_LT(sum / 60, 12.0f);
    }
    aggress->GiveupArm();
    Frames(30);
  }
}

TEST_F(Weapons, OfflineDropUsesTheNextLocalSpawnId) {
  Arm(kBat);
  const int next = room->_AutoGenSpawnIdBaseOnThisMap + 1;
  aggress->DropWeapon(PlayerAggress::DropWeaponType::SpawnNew);
  Frames(1);
  EXPECT_FALSE(aggress->attachedArmed());
  EXPECT_EQ(aggress->WeaponId(), 0);
  EXPECT_FLOAT_EQ(aggress->motivateFactor, 1.01f);
  WeaponArmer* dropped = FindArmer(next);
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->WeaponIndex, kBat);
  EXPECT_TRUE(dropped->hasBeenDiscard && dropped->hasBeenDependedcs);
  EXPECT_EQ(dropped->droper.get(), p);
  EXPECT_FALSE(dropped->canTakeDamage);
  // An unknown type drops nothing.
  Arm(kPistol);
  aggress->DropWeapon(PlayerAggress::DropWeaponType(9));
  EXPECT_TRUE(aggress->attachedArmed());
}

TEST_F(Weapons, ThrowGivesTheWeaponSpeed35AndThePickUpDelay) {
  Arm(kBat);
  p->aimTargetTransform->SetRotation(rt::Quaternion::LookRotation({0, 0.2f, 1}, rt::Vector3::up));
  const int next = room->_AutoGenSpawnIdBaseOnThisMap + 1;
  aggress->ThrowWeapon();
  EXPECT_FALSE(aggress->attachedArmed());
  WeaponArmer* thrown = FindArmer(next);
  ASSERT_TRUE(thrown);
  EXPECT_FLOAT_EQ(thrown->canbeArmer, WeaponArmer::DEFAULT_CANBEPICKUP_TIME);
  EXPECT_EQ(thrown->who.get(), p);
  EXPECT_TRUE(thrown->canTakeDamage);
  EXPECT_FLOAT_EQ(aggress->timeLeft, 0);
  // Its colliders take the thrower's layer until they return to the weapons layer.
  EXPECT_EQ(thrown->GetComponent<rt::BoxCollider>()->gameObject()->layer(), p->info->layer);
  Frames(2);
  auto* body = thrown->GetComponent<rt::Rigidbody>();
  EXPECT_NEAR(body->velocity().magnitude(), 35, 2);
  EXPECT_GT(body->velocity().z, 30) << "along the aim";
}

TEST_F(Weapons, AnEmptyAutomaticGunDropsAFifteenthOfASecondAfterBeingHeldPastHalfASecond) {
  auto* go = rt::GameObject::Create("Auto", aggress->allArmer->transform());
  go->AddComponent<rt::Rigidbody>()->SetMass(1);
  auto* gun = go->AddComponent<ArmedForcesGun>();
  gun->isGun = true;
  gun->enableMultiShoot = true;
  gun->armrNumberOfbulletStartup = 1;
  aggress->AssignNewArmed(gun, kPistol);
  aggress->SetWeaponId(kPistol);
  Frames(1);
  fire->mDown = true;
  fire->mDragTime = 0;
  float heldFor = 0;
  while (aggress->attachedArmed() && heldFor < 2) {
    Frames(1);
    heldFor += 1.0f / 60;
  }
  EXPECT_FALSE(aggress->attachedArmed());
  EXPECT_EQ(aggress->bulletNumLeft(), 0) << "the one bullet went first";
  // Past 0.5 s the last bullet fires; 0.15 s of empty trigger later the gun drops.
  EXPECT_GT(heldFor, 0.5f + 0.15f);
  EXPECT_LT(heldFor, 0.5f + 0.15f + 0.1f);
}

}  // namespace
}  // namespace chartest

namespace chartest {
namespace {

TEST_F(Weapons, AnAutomaticGunLoopsItsSoundFromTheSecondQuickShotUntilTheBurstEnds) {
  auto* soundGo = rt::GameObject::Create("GunSound", p->transform());
  auto* source = soundGo->AddComponent<AimSound::GunSoundSource>();
  p->gunSoundSource = source;
  auto* go = rt::GameObject::Create("Auto", aggress->allArmer->transform());
  go->AddComponent<rt::Rigidbody>()->SetMass(1);
  rt::GameObject::Create("Grip", go->transform());
  rt::GameObject::Create("Muzzle", go->transform())->AddComponent<TagShoot>();
  auto* gun = go->AddComponent<ArmedForcesGun>();
  gun->isGun = true;
  gun->enableMultiShoot = true;
  gun->timeForCountDown = 0.1f;
  gun->loopGunClip = go->AddComponent<AimSound::GunSoundSetting>();
  gun->loopGunClip->shotLoopInterval = 0.1f;
  aggress->AssignNewArmed(gun, kPistol);
  Frames(1);
  ASSERT_EQ(gun->loopGunSource.get(), source);
  gun->WillAttackThisArmerInterface(false, {}, {});
  Frames(1);
  EXPECT_EQ(gun->gunMultiShootTimes, 1);
  EXPECT_FALSE(source->needStop()) << "one shot: one shot sound, no loop";
  gun->WillAttackThisArmerInterface(false, {}, {});
  Frames(1);
  EXPECT_EQ(gun->gunMultiShootTimes, 2);
  EXPECT_TRUE(source->needStop()) << "the second quick shot starts the endless loop";
  Frames(12);
  EXPECT_EQ(gun->gunMultiShootTimes, 0) << "1.5 intervals without a shot end the burst";
  EXPECT_FALSE(source->needStop());
}

}  // namespace
}  // namespace chartest
