// Guns firing on the physics scene: recoil and spread, where a shot's bullet starts, the burst's
// looping sound, muzzle flashes and shells per device tier, the laser's one beam, and the melee
// lunge.
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/scene/destroy_when_scene_changed.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "combat/audio/gun_sound_source.h"
#include "combat/effects/aim_displays.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/effects/follow_position.h"
#include "combat/effects/shell_rotate.h"
#include "combat/weapons/ballistic_simulater.h"
#include "combat/weapons/snake_bullet_spawner.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/settings.h"
#include "foundation/pools/game_object_pool.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/engine/json_box.h"
#include "runtime/engine/template.h"
#include "runtime/math/random.h"
#include "tests/combat/weapons_fixture.h"

namespace weapontest {
namespace {

using rt::Vector3;

// Fires guns through WillAttackThisArmerInterface and checks what a shot leaves in the scene. A
// loose gun without a holder serves the recoil and bullet template tests, while a fighter armed
// through the fixture serves replayed shots, sounds, flashes, the laser and the lunge. Bullets can
// be read straight after the call, but recoil and shake velocities need frames to run first. Tests
// that loop over cases destroy what a pass created before the next one, because bullets, flashes
// and shells are counted over the whole scene.
class Guns : public WeaponsTest {
 protected:
  // A shared effect template (opened with any weapon bundle).
  rt::Prefab* EffectTemplate(const std::string& name) {
    // FindLoaded sees only bundles that are already open, so a weapon has to be loaded first.
    weapons->LoadPlayer(kPistol - 1);
    auto* bundle = rt::AssetBundle::FindLoaded("weapons/effects.ab");
    return bundle ? bundle->LoadAsset<rt::Prefab>("Assets/RawResources/Weapons/Effects/" + name + ".prefab") : nullptr;
  }
  // A gun no character holds (a level shooter), weightless, aiming along `forward`.
  ArmedForcesGun* LooseGun(Vector3 forward) {
    auto* go = rt::GameObject::Create("Gun");
    go->transform()->SetPositionAndRotation({0, 2, 0}, rt::Quaternion::LookRotation(forward, Vector3::up));
    auto* body = go->AddComponent<rt::Rigidbody>();
    body->SetUseGravity(false);
    // With neither drag nor gravity, the velocity a shot gives the gun is still unchanged when it
    // is read two frames later.
    body->SetDrag(0);
    auto* muzzle = rt::GameObject::Create("Muzzle", go->transform());
    muzzle->transform()->SetLocalPosition({0, 0, 0.3f});
    // The tag marks this child as the muzzle. It is built before the gun is added, and
    // attackTransformFollower is never set by hand here.
    muzzle->AddComponent<TagShoot>();
    auto* gun = go->AddComponent<ArmedForcesGun>();
    gun->isGun = true;
    gun->enableMultiShoot = false;
    // With a push factor of 1, the expected recoil velocity is simply the shot's direction vector
    // reversed.
    gun->forcePushBackToPlayer = 1;
    gun->bullet = EffectTemplate("Bullet");
    Frames(1);
    return gun;
  }
  // The search includes inactive objects and also returns derived types, so the cast is needed to
  // drop BallisticSimulaterExtra, the kind the laser uses for its ray.
  static std::vector<BallisticSimulater*> Bullets() {
    std::vector<BallisticSimulater*> out;
    for (auto* b : rt::FindObjectsOfType<BallisticSimulater>(true))
      if (!dynamic_cast<BallisticSimulaterExtra*>(b)) out.push_back(b);
    return out;
  }
  static Vector3 Forward(const rt::Component* c) { return c->transform()->forward(); }
  static void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
  }
  // The holder's gun sound source (the test character carries none).
  static AimSound::GunSoundSource* GiveGunSound(PlayerRootScript* p) {
    auto* go = rt::GameObject::Create("GunSound", p->transform());
    auto* source = go->AddComponent<AimSound::GunSoundSource>();
    // Tests call this before Arm, after which the gun's loopGunSource is this very source.
    p->gunSoundSource = source;
    return source;
  }
};

TEST_F(Guns, RecoilTakesTheSpreadButTheBulletFliesAlongTheGun) {
  // A unit vector, since 0.36 + 0.64 = 1, so it can be compared with the bullet's forward as it
  // stands.
  const Vector3 fwd = Vector3(0, 0.6f, 0.8f);
  for (bool firm : {false, true}) {
    SCOPED_TRACE(firm ? "firmShootDirection" : "free spread");
    ArmedForcesGun* gun = LooseGun(fwd);
    gun->factorOfBlasted = 2;
    gun->firmShootDirection = firm;
    // The spread's two draws, y first, as the shot will make them.
    rt::Random::InitState(7);
    const float dy = rt::Random::Range(-2.0f, 2.0f);
    const float dz = rt::Random::Range(-2.0f, 2.0f);
    // Seeding again makes the gun draw the same two numbers. The order matters: a gun that drew z
    // first, or drew anything before them, would no longer match dy and dz.
    rt::Random::InitState(7);
    gun->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
    // The spread is added to y and z without normalising, so r can be longer or shorter than 1.
    // Draws of 1 and -1, for example, turn (0, 0.6, 0.8) into (0, 1.6, -0.2). With
    // firmShootDirection the draws have no effect.
    const Vector3 r = firm ? fwd : Vector3(0, fwd.y + dy, fwd.z + dz);
    // The bullet leaves the muzzle straight along the gun, whatever the spread.
    auto bullets = Bullets();
    ASSERT_EQ(bullets.size(), 1u);
    const Vector3 muzzle = gun->attackTransformFollower->position();
    // The bullet is put into the plane x = 0, while its height and depth are the muzzle's.
    ExpectNear(bullets[0]->transform()->position(), Vector3(0, muzzle.y, muzzle.z));
    ExpectNear(Forward(bullets[0]), fwd);
    Frames(2);
    // The gun's own body recoils by -r, the shaker by -normalised(r) x 4.3 x 5.
    ExpectNear(gun->atached->velocity(), -r * gun->forcePushBackToPlayer);
    // Because r is normalised here, the shake has the same strength whatever the spread, whereas
    // the body's recoil above grows with the length of r.
    ExpectNear(ShakeVelocity(), -r.normalized() * gun->factorOfTouch * 5);
    if (firm) ExpectNear(gun->atached->velocity().normalized(), -fwd, 1e-5f);
    rt::Object::DestroyImmediate(gun->gameObject());
    for (auto* b : Bullets()) rt::Object::DestroyImmediate(b->gameObject());
    // The shaker outlives the gun, so its speed must be cleared or it would add to the second
    // pass.
    shaker->attached->SetVelocity(Vector3::zero);
  }
}

TEST_F(Guns, ABulletWithoutSimulatorLooksAlongTheGunAndASnakeSpawnerOnItIsOwnedByTheHolder) {
  ArmedForcesGun* gun = LooseGun({0, 0.6f, 0.8f});
  auto* holder = rt::GameObject::Create("holder")->AddComponent<PlayerRootScript>();
  // The holder is a bare component, not a full fighter, so it is assigned to the gun directly.
  gun->controller = holder;
  // The template holds a transform and the spawner but no ballistic simulator, so the gun itself
  // has to turn the new object along its aim.
  const rt::Json doc = rt::Json::parse(R"({"objects": [{"name": "SnakeBullet", "id": 1, "active": true, "layer": 0,
      "components": [{"type": "Transform", "id": 2, "data": {}}, {"type": "SnakeBulletSpawner", "id": 3, "data": {}}],
      "children": []}]})");
  auto tree = rt::Template::FromJson(doc, "snake bullet");
  ASSERT_TRUE(tree);
  gun->bullet = rt::Object::New<rt::Prefab>(tree);
  gun->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
  auto* spawner = rt::FindObjectOfType<SnakeBulletSpawner>();
  ASSERT_NE(spawner, nullptr);
  EXPECT_EQ(spawner->ownner.get(), holder);
  ExpectNear(Forward(spawner), Vector3(0, 0.6f, 0.8f));
  EXPECT_TRUE(spawner->GetComponent<DestroyWhenSceneChanged>());
  // Taken before the frame runs, because the spawner removes itself and the plain pointer must not
  // be used afterwards.
  const rt::Ref<SnakeBulletSpawner> alive = spawner;
  Frames(1);  // it asks for its snake at start and removes itself
  EXPECT_FALSE(alive);
}

TEST_F(Guns, WithoutABulletTemplateAShotStillRecoilsAndShakes) {
  ArmedForcesGun* gun = LooseGun({0, 0, 1});
  gun->bullet.reset();
  gun->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
  EXPECT_TRUE(Bullets().empty());
  Frames(2);
  EXPECT_LT(gun->atached->velocity().z, -0.9f);
  EXPECT_LT(ShakeVelocity().z, -1);
  // The shot set the timer back to zero even without a bullet, and two frames of 1/60 s have
  // passed since.
  EXPECT_FLOAT_EQ(gun->timeForAttack, 2.0f / 60);
}

TEST_F(Guns, AGunWithoutAMuzzleNeverFires) {
  ArmedForcesGun* gun = LooseGun({0, 0, 1});
  rt::Object::DestroyImmediate(gun->attackTransformFollower->gameObject());
  // A shot would put this timer back to zero. No frame runs before the check, so 3 shows that the
  // call gave up without counting as a shot.
  gun->timeForAttack = 3;
  gun->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
  EXPECT_TRUE(Bullets().empty());
  EXPECT_FLOAT_EQ(gun->timeForAttack, 3);
}

// The first three flags set up the shooter and the call, and fromMuzzle is the expected result:
// true for the gun's own muzzle, false for the origin passed in.
struct OriginCase {
  const char* what;
  bool local, bot, networkForce;
  bool fromMuzzle;
};

TEST_F(Guns, AReplayedShotStartsAtTheReceivedOriginNeverAtTheOwnCopyOfTheGun) {
  const OriginCase cases[] = {
      {"the local character aims by itself", true, false, false, true},
      {"another client's character replays the received shot", false, false, true, false},
      {"a bot on the host aims by itself even when replayed", false, true, true, true},
  };
  // The origin lies well away from the fighter at z 0, so a bullet started from the wrong place
  // cannot pass the check by chance.
  const Vector3 origin(0, 4, -6), direction = Vector3(0, -0.6f, 0.8f);
  for (const OriginCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerRootScript* p = Fighter(1, 0, 1, c.local);
    p->IsAI = c.bot;
    Settle();
    ArmedForcesGun* gun = Arm(p, kPistol);
    ASSERT_TRUE(gun);
    gun->WillAttackThisArmerInterface(c.networkForce, origin, direction);
    auto bullets = Bullets();
    ASSERT_EQ(bullets.size(), 1u);
    BallisticSimulater* b = bullets[0];
    EXPECT_EQ(b->damager.get(), p) << "every simulator of the copy knows its shooter";
    EXPECT_EQ(b->ownner.get(), p->gameObject());
    EXPECT_EQ(b->mask, BallisticSimulater::kAllLayers);
    if (c.fromMuzzle) {
      const Vector3 m = gun->attackTransformFollower->position();
      ExpectNear(b->transform()->position(), Vector3(0, m.y, m.z));
      ExpectNear(Forward(b), Forward(gun));
    } else {
      ExpectNear(b->transform()->position(), origin);
      ExpectNear(Forward(b), direction.normalized());
    }
    rt::Object::DestroyImmediate(p->gameObject());
    // Bullets are not children of the fighter, so destroying it leaves them behind, and the next
    // pass would count two.
    for (auto* x : Bullets()) rt::Object::DestroyImmediate(x->gameObject());
  }
}

TEST_F(Guns, ALaunchedBulletStartsItsLifeFromItsShootersHand) {
  PlayerRootScript* p = Fighter(1, 0, 1, true);
  Settle();
  ArmedForcesGun* gun = Arm(p, kPistol);
  gun->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
  // at() throws when no bullet was fired, which fails the test instead of reading past the end.
  rt::Ref<BallisticSimulater> b = Bullets().at(0);
  Frames(1);
  EXPECT_FLOAT_EQ(b->speed, 90);
  EXPECT_EQ(b->transform()->parent(), nullptr);
  // The bullet appears at the muzzle, but its path is counted from the right hand, so the stretch
  // between hand and muzzle belongs to it too.
  ExpectNear(b->pos_start, p->rightHand->transform()->position());
  // Clears one bit and keeps all others: for a holder on layer 8, for example, only the bit worth
  // 256 is missing.
  EXPECT_EQ(b->mask_except_myself, ~(1 << p->info->layer)) << "the hand's check skips its own body";
  EXPECT_TRUE(b->GetComponent<DestroyWhenSceneChanged>());
  // With the frame above this makes 181 frames, just over 3 s at 60 a second.
  Frames(3 * 60);
  EXPECT_FALSE(b) << "gone after its 3 s";
}

TEST_F(Guns, TheRiflesBurstLoopsFromTheSecondQuickShotAndEnds15IntervalsAfterTheLast) {
  PlayerRootScript* p = Fighter(1, 0, 1, true);
  AimSound::GunSoundSource* source = GiveGunSound(p);
  Settle();
  ArmedForcesGun* gun = Arm(p, kRifle);
  ASSERT_TRUE(gun && gun->loopGunClip) << "the shipped rifle carries its sound setting";
  ASSERT_EQ(gun->loopGunSource.get(), source);
  const float interval = gun->timeForCountDown;
  // The frame counts below rest on this value: 0.1 s is 6 frames, and one and a half intervals are
  // 9.
  ASSERT_FLOAT_EQ(interval, 0.1f);
  // One shot: one shot sound and no loop.
  gun->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
  EXPECT_EQ(source->setting.get(), gun->loopGunClip.get());
  ASSERT_EQ(source->elements.size(), 1u) << "the setting's one layer";
  rt::AudioSource* loop = source->elements[0]->loopAudioSource.get();
  ASSERT_TRUE(loop && loop->clip()) << "the shipped loop clip";
  EXPECT_EQ(loop->clip()->name(), "gun_loop_01");
  EXPECT_NEAR(source->switchTime - source->startTime, interval, 1e-6) << "one shot's worth, then the tail";
  Frames(1);
  EXPECT_FALSE(source->needStop());
  // 12 frames later (past 1.5 intervals) the next shot starts a new burst: still no loop.
  Frames(11);
  // 1 + 11 frames are 0.2 s, past the 0.15 s limit, so the count is already back at zero before
  // the next shot.
  EXPECT_EQ(gun->gunMultiShootTimes, 0);
  gun->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
  Frames(1);
  EXPECT_FALSE(source->needStop());
  // A second shot within 1.5 intervals starts the endless loop.
  Frames(4);
  // Only 5 frames after the last shot, less than the 6 of the firing interval. The direct call
  // fires all the same, so the pace of fire is not enforced at this level.
  gun->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
  Frames(1);
  EXPECT_EQ(gun->gunMultiShootTimes, 2);
  EXPECT_TRUE(source->needStop());
  // It lasts until 1.5 intervals (9 frames) pass without a shot.
  Frames(7);
  // 1 + 7 = 8 frames since the last shot, one short of the limit. The 3 that follow make it 11 and
  // end the burst.
  EXPECT_TRUE(source->needStop());
  Frames(3);
  EXPECT_EQ(gun->gunMultiShootTimes, 0);
  EXPECT_FALSE(source->needStop());
}

TEST_F(Guns, AGunThatStaysUsableKeepsItsLoop) {
  PlayerRootScript* p = Fighter(1, 0, 1, true);
  AimSound::GunSoundSource* source = GiveGunSound(p);
  Settle();
  ArmedForcesGun* gun = Arm(p, kRifle);
  // While this stays true the burst is not closed by time: 60 frames without a shot are 1 s, far
  // beyond the 0.15 s that would otherwise end it.
  gun->canUseable = true;
  gun->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
  Frames(3);
  gun->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
  Frames(60);
  EXPECT_TRUE(source->needStop());
  EXPECT_EQ(gun->gunMultiShootTimes, 2);
  // Letting go of the weapon ends it.
  p->aggress->GiveupArm();
  // No frame runs after the weapon is let go, so the loop has to be stopped within GiveupArm
  // itself.
  EXPECT_FALSE(source->needStop());
}

TEST_F(Guns, ThePistolPlaysOneClipPerShot) {
  PlayerRootScript* p = Fighter(1, 0, 1, true);
  rt::AudioSource* voice = GiveVoice(p);
  Settle();
  ArmedForcesGun* gun = Arm(p, kPistol);
  // With one clip in the list, the choice of sound is settled and just the pitch can vary, by up
  // to 5 percent either way.
  ASSERT_EQ(gun->soundsList.size(), 1u);
  ASSERT_EQ(gun->audioSource.get(), voice);
  gun->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
  EXPECT_TRUE(voice->isPlaying());
  EXPECT_GE(voice->pitch(), 0.95f);
  EXPECT_LE(voice->pitch(), 1.05f);
}

// Each row pairs a device setting with the number of flashes and shells that one shot should
// leave.
struct TierCase {
  const char* what;
  MemoryUseageType memory;
  CpuUseageType cpu;
  QualityLevel quality;
  int flashes, shells;
};

TEST_F(Guns, MuzzleFlashesAndShellsFollowTheDeviceTierAndQuality) {
  const TierCase cases[] = {
      {"normal device", MemoryUseageType::Normal, CpuUseageType::Normal, QualityLevel::Ultimate, 1, 1},
      {"quality Low: no shell", MemoryUseageType::Normal, CpuUseageType::Normal, QualityLevel::Low, 1, 0},
      {"lowest memory tier: neither", MemoryUseageType::Tie, CpuUseageType::Normal, QualityLevel::Ultimate, 0, 0},
      {"lowest CPU tier: neither", MemoryUseageType::Normal, CpuUseageType::Tie, QualityLevel::Ultimate, 0, 0},
  };
  for (const TierCase& c : cases) {
    SCOPED_TRACE(c.what);
    DevConfig::MemoryUseageType = c.memory;
    DevConfig::CpuUseageType = c.cpu;
    Settings::_QualityLevel = c.quality;
    PlayerRootScript* p = Fighter(1, 0, 1, true);
    Settle();
    ArmedForcesGun* gun = Arm(p, kPistol);
    gun->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
    int flashes = 0;
    for (auto* f : rt::FindObjectsOfType<FollowPosition>()) {
      ++flashes;
      EXPECT_EQ(f->transformFollowed.get(), gun->attackTransformFollower.get());
      EXPECT_EQ(f->transform()->parent(), gun->transform()) << "parented to the gun";
      // The lifetime has to be a full second here, because the pool can hand out a flash that has
      // been used before.
      EXPECT_FLOAT_EQ(f->GetComponent<DestroyAfterTimeRecycleable2>()->time, 1);
    }
    EXPECT_EQ(flashes, c.flashes);
    EXPECT_EQ(int(rt::FindObjectsOfType<ShellRotate>().size()), c.shells);
    rt::Object::DestroyImmediate(p->gameObject());
    // The flash hangs under the gun and goes with the fighter, but shells are loose in the scene
    // and need removing by themselves. Emptying the pool then keeps cached objects out of the next
    // case.
    for (auto* s : rt::FindObjectsOfType<ShellRotate>()) rt::Object::DestroyImmediate(s->gameObject());
    Base::GameObjectPool::DestroyAllCached();
  }
}

TEST_F(Guns, FlashesGoBackToThePoolAfterASecondAndComeOutAgain) {
  PlayerRootScript* p = Fighter(1, 0, 1, true);
  Settle();
  ArmedForcesGun* gun = Arm(p, kPistol);
  gun->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
  auto flashes = rt::FindObjectsOfType<FollowPosition>();
  ASSERT_EQ(flashes.size(), 1u);
  rt::Ref<rt::GameObject> flash = flashes[0]->gameObject();
  // It rides on the muzzle after every frame.
  Frames(1);
  ExpectNear(flash->transform()->position(), gun->attackTransformFollower->position());
  Frames(60);
  // The reference still holds after 61 frames: the flash was switched off, not destroyed, which is
  // what lets the pool reuse it.
  ASSERT_TRUE(flash);
  EXPECT_FALSE(flash->activeSelf()) << "recycled after 1 s";
  Frames(1);
  gun->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
  EXPECT_TRUE(flash->activeSelf()) << "the pool hands the same flash out again";
  EXPECT_FLOAT_EQ(flash->GetComponent<DestroyAfterTimeRecycleable2>()->time, 1);
}

TEST_F(Guns, TheLaserLaunchesOneBeamAgainAndAgainAndSizesItToTheHit) {
  PlayerRootScript* p = Fighter(1, 0, 1, true);
  Settle();
  auto* laser = dynamic_cast<WeaponOfLaser*>(Arm(p, kLaser));
  ASSERT_TRUE(laser);
  ASSERT_TRUE(laser->projectileInstanceTransform && laser->laserInstanceTransform && laser->muzzleEffect);
  EXPECT_FALSE(laser->projectileInstanceTransform->gameObject()->activeSelf()) << "kept until the first shot";
  // Held as a reference because the last check needs to see the beam destroyed. The ray is a
  // separate object that can be off while the beam still shows.
  rt::Ref<rt::Transform> beam = laser->projectileInstanceTransform;
  BallisticSimulaterExtra* ray = laser->projectileInstanceRayCastForwardExtra.get();
  for (int shot = 0; shot < 3; ++shot) {
    SCOPED_TRACE(shot);
    laser->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
    EXPECT_EQ(rt::FindObjectsOfType<BallisticSimulaterExtra>().size(), 1u) << "one beam for every shot";
    EXPECT_TRUE(beam->gameObject()->activeInHierarchy());
    // From the second shot on, this proves the ray was switched on again, since the hit at the end
    // of the previous pass turned it off.
    EXPECT_TRUE(ray->gameObject()->activeInHierarchy());
    const Vector3 m = laser->attackTransformFollower->position();
    ExpectNear(beam->position(), Vector3(0, m.y, m.z));
    EXPECT_EQ(ray->damager.get(), p);
    EXPECT_TRUE(laser->muzzleEffect->activeSelf());
    // A hit 5 from the muzzle: the visible beam reaches it (x 2) and the ray stops.
    rt::RaycastHit hit;
    hit.point = m + Forward(laser) * 5;
    // The hit is reported by hand with nothing but its point filled in, so no wall is needed. A
    // distance of 5 gives a z scale of 5 x 2 = 10.
    ray->ExecuteHitEvent(hit);
    EXPECT_NEAR(laser->laserInstanceTransform->localScale().z, 10, 1e-3f);
    EXPECT_FALSE(ray->gameObject()->activeSelf());
    // 45 frames are 0.75 s, so the muzzle effect's half second has run out before the next shot
    // has to switch it on again.
    Frames(45);
  }
  // The looping muzzle effect goes off half a second after the last shot.
  EXPECT_FALSE(laser->muzzleEffect->activeSelf());
  p->aggress->GiveupArm();
  Frames(1);
  EXPECT_FALSE(beam) << "the beam goes with the gun";
}

TEST_F(Guns, AMeleeLungeMovesEveryBodyAlongTheAim) {
  PlayerRootScript* p = Fighter(1, 0, 1, true);
  Settle();
  ArmedForcesGun* bat = Arm(p, kBat);
  auto* trailer = bat->gameObject()->AddComponent<PlayerRendererTrailer>();
  bat->trailer = trailer;
  // Lets the trailer start and find tagPlayerAim, which the following lines read.
  Frames(1);
  ASSERT_TRUE(trailer->tagPlayerAim);
  const Vector3 along = trailer->tagPlayerAim->transform()->forward();
  const Vector3 hip = p->GetRigidbody(Part::Hip)->position();
  trailer->Trail(p, false);
  Frames(2);
  const Vector3 moved = p->GetRigidbody(Part::Hip)->position() - hip;
  // Taking the dot product measures movement along the aim alone, so sideways drift or sag of the
  // hip does not count. The tolerance covers what the body does by itself in those frames.
  EXPECT_NEAR(Vector3::Dot(moved, along), 2, 0.3f) << "2 units along the aim in one physics step";
}

}  // namespace
}  // namespace weapontest
