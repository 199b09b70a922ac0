/*
 * Tests the emitters that cast a deadly ray downwards, together with the beam and spark that show
 * it. Emitter builds any of the four kinds with the same children, so one test can run over
 * several kinds and compare them. Tests of killing and beam length advance by single physics
 * steps, while tests of blinking, falling and turning count frames of 1/60 s. Hits are decided on
 * the host only, so several tests repeat their checks after Network(false). Emitters and fighters
 * are destroyed between cases, because a leftover would stand in the next ray.
 */
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "maps/level/map_ray_line.h"
#include "maps/objects/configable_laser_object.h"
#include "maps/objects/ray_map_object.h"
#include "maps/objects/rotate_cmd_with_angle.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/particle_system.h"
#include "tests/combat/weapons_fixture.h"

namespace {

using chartest::Part;

// The emitter variants, used to loop over them and to choose which component Emitter adds.
enum class Kind { Ray, Config, Standalone, Laser };

const char* Name(Kind k) {
  switch (k) {
    case Kind::Ray:
      return "RayMapObject";
    case Kind::Config:
      return "ConfigMapRayObject";
    case Kind::Standalone:
      return "RayMapObjectStandalone";
    case Kind::Laser:
      return "ConfigableLaserObject";
  }
  // Reached only for a value outside the enumerators; the switch returns for each named one.
  return "";
}

class RayObjects : public weapontest::WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    // This fighter stands at z = -3, away from the victims at z = 3, so the rays aimed at them do
    // not touch it.
    a = Fighter(1, -3);
    Settle();
  }
  // An emitter of `kind` at `at` casting straight down, with a beam and a spark child (and the
  // laser's warning effect); inactive until the test adds it to play.
  rt::GameObject* Emitter(Kind kind, rt::Vector3 at, std::function<void(rt::ScriptBehaviour*)> setup = nullptr) {
    auto* go = rt::GameObject::Create(Name(kind));
    // Kept inactive until the children are attached and setup has run, because the emitter looks
    // for its parts and reads its settings once it comes into play.
    go->SetActive(false);
    go->transform()->SetPosition(at);
    // The name matters: beneath a ConfigMapRayObject a beam called "Cube" is changed into a
    // trigger, while one called "Line" is left as it is.
    auto* beam = rt::GameObject::Create("Line");
    beam->transform()->SetParent(go->transform(), false);
    beam->AddComponent<MapRayLine>();
    auto* spark = rt::GameObject::Create("Spark");
    spark->transform()->SetParent(go->transform(), false);
    spark->AddComponent<rt::ParticleSystem>()->main.playOnAwake = false;
    spark->AddComponent<MapRayLineParticle>();
    rt::ScriptBehaviour* e = nullptr;
    switch (kind) {
      case Kind::Ray: {
        go->AddComponent<rt::Rigidbody>();
        e = go->AddComponent<RayMapObject>();
        break;
      }
      case Kind::Config:
        e = go->AddComponent<ConfigMapRayObject>();
        break;
      case Kind::Standalone:
        e = go->AddComponent<RayMapObjectStandalone>();
        break;
      case Kind::Laser: {
        auto* warn = rt::GameObject::Create("Warning");
        warn->transform()->SetParent(go->transform(), false);
        // With automatic play off, a playing effect means that the laser started it, which is what
        // the warning test measures.
        warn->AddComponent<rt::ParticleSystem>()->main.playOnAwake = false;
        auto* l = go->AddComponent<ConfigableLaserObject>();
        l->particleObject = warn;
        e = l;
        break;
      }
    }
    if (setup) setup(e);
    go->SetActive(true);
    return go;
  }
  // Sets the mask on three of the kinds. RayMapObject is left at 0 and ends up with all layers by
  // itself, as a test below checks.
  static void AllLayers(rt::ScriptBehaviour* e) {
    if (auto* c = dynamic_cast<ConfigMapRayObject*>(e)) c->RayLineMaskForDistance = rt::Physics::AllLayers;
    if (auto* s = dynamic_cast<RayMapObjectStandalone*>(e)) s->RayLineMaskForDistance = rt::Physics::AllLayers;
    if (auto* l = dynamic_cast<ConfigableLaserObject*>(e)) l->RayLineMaskForDistance = rt::Physics::AllLayers;
  }
  // Static terrain slab on layer 10, top at y = `top`.
  static rt::GameObject* Terrain(float top, float z = 0) {
    auto* go = rt::GameObject::Create("terrain");
    go->SetLayer(10);
    // The slab is 1 high and placed by its centre, so a top of 16 needs a centre at 15.5.
    go->transform()->SetPosition({0, top - 0.5f, z});
    go->AddComponent<rt::BoxCollider>()->SetSize({4, 1, 4});
    return go;
  }
  static rt::Transform* Beam(rt::GameObject* emitter) {
    // Inactive children are included because a hidden beam is switched off and would otherwise not
    // be found.
    return emitter->GetComponentInChildren<MapRayLine>(true)->transform();
  }
  // A point above the torso of `p`, clear of its other parts.
  static rt::Vector3 AboveTorso(PlayerRootScript* p, float height = 3) {
    const rt::Vector3 t = PartCollider(p, Part::T)->bounds().center;
    return {0, t.y + height, t.z};
  }
  // Short frames up to and including the one that holds the next physics step (a kill may have
  // slowed time down).
  static void Step() {
    // Each frame is only 0.005 s, so the loop stops at the first physics step and does not run
    // several at once. At least one frame passes even if the previous one already held a step.
    do rt::Engine::Run(1, 0.005);
    while (rt::Engine::fixedStepsLastFrame() == 0);
  }
  // A fresh fighter on a seat not used before in this test.
  PlayerRootScript* Victim(float z = 3) {
    // The seat is raised before use, so the first victim gets seat 2; seat 1 belongs to the
    // fighter made in SetUp.
    PlayerRootScript* p = Fighter(++seat, z);
    Settle();
    return p;
  }
  PlayerRootScript* a = nullptr;
  int seat = 1;
};

// Changes land within two frames of where the timers put them (time is summed in floats).
MATCHER_P(Near, frames, "") {
  // Comparing the sizes first keeps the index within both lists and makes a missing or extra
  // change fail. After that a frame may be off by two, so 299 accepts 297 to 301, but the state
  // must match exactly.
  if (arg.size() != frames.size()) return false;
  for (size_t i = 0; i < arg.size(); ++i)
    if (std::abs(arg[i].first - frames[i].first) > 2 || arg[i].second != frames[i].second) return false;
  return true;
}

TEST_F(RayObjects, EveryVariantKillsACharacterInItsRayOnTheHostWithinOnePhysicsStepAndNeverElsewhere) {
  for (bool host : {true, false}) {
    for (Kind kind : {Kind::Ray, Kind::Config, Kind::Standalone, Kind::Laser}) {
      SCOPED_TRACE(std::string(Name(kind)) + (host ? " host" : " guest"));
      if (!host) Network(false);
      PlayerRootScript* victim = Victim();
      ASSERT_GT(Hp(victim), 0);
      rt::GameObject* emitter = Emitter(kind, AboveTorso(victim, 1.5f), AllLayers);
      Step();
      // One physics step must be enough for the kill on the host, while on a guest the same ray
      // leaves the victim alive.
      EXPECT_EQ(Hp(victim) <= 0, host);
      // Both are removed before the next kind, whose victim stands in the same place.
      rt::Object::DestroyImmediate(emitter);
      rt::Object::DestroyImmediate(victim->gameObject());
    }
  }
}

TEST_F(RayObjects, AHeldWeaponFirstInTheRayShieldsItsHolder) {
  ArmedForcesGun* gun = Arm(a, weapontest::kPistol);
  ASSERT_NE(gun, nullptr);
  rt::Collider* weapon = nullptr;
  for (rt::Collider* c : gun->GetComponentsInChildren<rt::Collider>(true))
    if (auto* unit = c->GetComponent<RigidbodiesBodyUnit>(); unit && unit->thisIsWeapon) weapon = c;
  ASSERT_NE(weapon, nullptr);
  for (Kind kind : {Kind::Ray, Kind::Config, Kind::Standalone, Kind::Laser}) {
    SCOPED_TRACE(Name(kind));
    const rt::Bounds b = weapon->bounds();
    // Straight above the weapon, wherever in depth the hand holds it.
    const rt::Vector3 from{b.center.x, b.max().y + 0.05f, b.center.z};
    // Checks the setup before the emitter is tried: if a hand or an arm lay above the weapon, the
    // test would say nothing about shielding. Triggers are included in this cast.
    rt::RaycastHit first;
    ASSERT_TRUE(rt::Physics::Raycast(from, {0, -1, 0}, first, 30, rt::Physics::AllLayers,
                                     rt::QueryTriggerInteraction::Collide));
    ASSERT_EQ(first.collider, weapon) << "the weapon must be the first thing under the emitter, not "
                                      << first.collider->gameObject()->name();
    const float before = Hp(a);
    rt::GameObject* emitter = Emitter(kind, from, AllLayers);
    Step();
    // Compared for equality, so even slight damage to the holder would fail.
    EXPECT_EQ(Hp(a), before);
    rt::Object::DestroyImmediate(emitter);
  }
}

TEST_F(RayObjects, BeamsAreSizedToWhatTheRayMeetsPerVariant) {
  // Terrain 4 below, a crate (not terrain) 2 below, or nothing.
  enum class Below { Terrain, CrateOverTerrain, Nothing };
  // What is expected for one kind above one kind of ground. The spark is given as a world
  // position, while the beam's place is relative to its emitter.
  struct Case {
    Kind kind;
    Below below;
    float scaleY;  // beam length afterwards
    float localY;  // beam local position y afterwards (NAN: not placed)
    rt::Vector3 spark;
  };
  // The place is far from the fighters in depth, so that only the ground made here can be under
  // the ray.
  const rt::Vector3 at{0, 20, 40};
  // From y = 20, terrain with its top at 16 gives a length of 4 and a crate with its top at 18
  // gives 2. Ray, Config and Standalone centre the beam, so it sits at minus half its length,
  // while the laser's beam stays at 0. With nothing in the way the length is 1000, and the spark
  // is moved far off.
  const Case cases[] = {
      {Kind::Ray, Below::Terrain, 4, -2, {20, 16, 40}},
      {Kind::Ray, Below::CrateOverTerrain, 4, -2, {20, 16, 40}},  // keeps the last terrain length
      {Kind::Config, Below::Terrain, 4, -2, {-4, 16, 40}},
      {Kind::Config, Below::CrateOverTerrain, 2, -1, {-5, 18, 40}},
      {Kind::Config, Below::Nothing, 1000, -500, {-5, -3000, -3000}},
      {Kind::Standalone, Below::CrateOverTerrain, 2, -1, {-5, 18, 40}},
      {Kind::Standalone, Below::Nothing, 1000, -500, {-5, -3000, -3000}},
      {Kind::Laser, Below::Terrain, 4, 0, {-4, 16, 40}},
      {Kind::Laser, Below::CrateOverTerrain, 2, 0, {-5, 18, 40}},
      {Kind::Laser, Below::Nothing, 1000, 0, {-5, -3000, -3000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.kind)) + " case " + std::to_string(int(c.below)));
    rt::GameObject* ground = c.below == Below::Nothing ? nullptr : Terrain(at.y - 4, at.z);
    rt::GameObject* emitter = Emitter(c.kind, at, [&c](rt::ScriptBehaviour* e) {
      AllLayers(e);
      // Turned over, the ray goes up into open air.
      if (c.below == Below::Nothing) e->transform()->SetRotation(rt::Quaternion::Euler(0, 0, 180));
    });
    // This step sizes the beam to the terrain before the crate exists. The RayMapObject case
    // depends on it, since that kind ignores the crate and keeps the 4 measured here.
    Step();
    rt::GameObject* crate = nullptr;
    if (c.below == Below::CrateOverTerrain) {
      crate = rt::GameObject::Create("crate");
      // The crate's centre lies 2.5 below the emitter, which puts its top 2 below at its height of
      // 1.
      crate->transform()->SetPosition({0, at.y - 2.5f, at.z});
      crate->AddComponent<rt::BoxCollider>();
      Step();
    }
    rt::Transform* beam = Beam(emitter);
    EXPECT_NEAR(beam->localScale().y, c.scaleY, 1e-3);
    EXPECT_NEAR(beam->localScale().x, 1, 1e-6);
    EXPECT_NEAR(beam->localPosition().y, c.localY, 1e-3);
    const rt::Vector3 spark = emitter->GetComponentInChildren<MapRayLineParticle>(true)->transform()->position();
    EXPECT_NEAR(spark.x, c.spark.x, 1e-3);
    EXPECT_NEAR(spark.y, c.spark.y, 1e-3);
    EXPECT_NEAR(spark.z, c.spark.z, 1e-3);
    for (rt::GameObject* g : {emitter, ground, crate})
      if (g) rt::Object::DestroyImmediate(g);
  }
}

TEST_F(RayObjects, ARayMapObjectStaticWithoutARuleMaskCastsAgainstAllLayersAndStandaloneOptionsHold) {
  Terrain(16, 40);
  rt::GameObject* ray = Emitter(Kind::Ray, {0, 20, 40});  // mask 0
  rt::GameObject* fixedLen = Emitter(Kind::Standalone, {0, 20, 40}, [](rt::ScriptBehaviour* e) {
    auto* s = static_cast<RayMapObjectStandalone*>(e);
    s->RayLineMaskForDistance = rt::Physics::AllLayers;
    s->ignoreDistance = true;
    s->fixedRotation = true;
  });
  rt::GameObject* still = Emitter(Kind::Standalone, {0, 20, 40}, [](rt::ScriptBehaviour* e) {
    auto* s = static_cast<RayMapObjectStandalone*>(e);
    s->RayLineMaskForDistance = rt::Physics::AllLayers;
    s->StaticRayLine = true;
  });
  // Turned after activation, so the identity rotation found two frames later shows that
  // fixedRotation undoes a turn made during play.
  fixedLen->transform()->SetRotation(rt::Quaternion::Euler(0, 0, 30));
  Frames(2);
  EXPECT_EQ(ray->GetComponent<RayMapObject>()->RayLineMaskForDistance, rt::Physics::AllLayers);
  EXPECT_NEAR(Beam(ray)->localScale().y, 4, 1e-3);
  // The terrain is 4 below, yet the beam is 30 long because ignoreDistance leaves the measured
  // distance out. The static beam further down keeps its original scale of 1.
  EXPECT_NEAR(Beam(fixedLen)->localScale().y, 30, 1e-3);
  EXPECT_NEAR(rt::Quaternion::Angle(fixedLen->transform()->rotation(), rt::Quaternion::identity), 0, 1e-3);
  EXPECT_NEAR(Beam(still)->localScale().y, 1, 1e-6);
}

TEST_F(RayObjects, ARayMapObjectTouchedTwiceFallsOnceTwoRealSecondsLater) {
  auto session = Network(true);
  rt::GameObject* go = Emitter(Kind::Ray, {0, 30, 0});
  auto* ray = go->GetComponent<RayMapObject>();
  auto* body = go->GetComponent<rt::Rigidbody>();
  Frames(1);
  EXPECT_TRUE(body->isKinematic());
  EXPECT_FALSE(body->useGravity());
  // Counted beforehand because only the message added by the touches matters, whatever was sent
  // earlier.
  const size_t sent = OfType(*session, MsgType::GAME_MAP_CUSTOM_CMD).size();
  Touch(ray, PartCollider(a, Part::T));
  Touch(ray, PartCollider(a, Part::HL));
  // The second touch, by another part of the same fighter, sends nothing more.
  EXPECT_EQ(OfType(*session, MsgType::GAME_MAP_CUSTOM_CMD).size(), sent + 1);
  EXPECT_TRUE(ray->hasHit);
  EXPECT_FALSE(ray->AutoResetRotation);
  // 115 frames are about 1.92 s and the next 10 reach 2.08 s, so the body has to be let go between
  // the two checks.
  Frames(115);
  EXPECT_TRUE(body->isKinematic());
  Frames(10);
  EXPECT_FALSE(body->isKinematic());
  EXPECT_TRUE(body->useGravity());
}

TEST_F(RayObjects, ARayMapObjectTurnsBackUprightOnlyThreeSecondsAfterItsLastContactEnded) {
  rt::GameObject* go = Emitter(Kind::Ray, {0, 30, 0});
  auto* ray = go->GetComponent<RayMapObject>();
  ray->IsActive = true;
  go->transform()->SetRotation(rt::Quaternion::Euler(0, 0, 40));
  Frames(1);
  rt::Collision none(PartCollider(a, Part::T), {0, 0, 0}, {});
  // The end of the contact starts the wait. 170 frames later, at about 2.83 s, the tilt of 40
  // degrees must be unchanged.
  ray->OnCollisionExit(none);
  Frames(170);  // under 3 s since the contact ended
  EXPECT_NEAR(go->transform()->eulerAngles().z, 40, 1e-3);
  Frames(400);
  const float z = go->transform()->eulerAngles().z;
  // Angles run from 0 to 360, so a slight overshoot to 359.5 has to count as 0.5 away from
  // upright.
  EXPECT_LT(std::min(z, 360 - z), 1.0f);
}

// Times (in whole frames) at which a blinking beam changes, over `frames` frames.
template <class E>
std::vector<std::pair<int, bool>> Blinks(E* e, rt::GameObject* beam, const std::function<void()>& frame, int frames) {
  std::vector<std::pair<int, bool>> out;
  // The state at the call is the baseline, so the first entry is the first real change. Frame
  // numbers count from the call, not from the emitter's activation.
  bool shown = e->ShowLine;
  for (int f = 1; f <= frames; ++f) {
    frame();
    if (e->ShowLine != shown) {
      shown = e->ShowLine;
      // The beam object has to follow the flag within the same frame, or what players see would
      // differ from what does damage.
      EXPECT_EQ(beam->activeSelf(), shown);
      out.emplace_back(f, shown);
    }
  }
  return out;
}

TEST_F(RayObjects, AConfigRayBlinksFiveOnTwoOffStartingOnUnlessToldToStartOff) {
  for (bool first : {true, false}) {
    SCOPED_TRACE(first);
    rt::GameObject* go = Emitter(Kind::Config, {0, 30, 0}, [first](rt::ScriptBehaviour* e) {
      static_cast<ConfigMapRayObject*>(e)->ShowModeShowFirst = first;
    });
    auto* ray = go->GetComponent<ConfigMapRayObject>();
    // This frame already belongs to the first phase, so every change appears one frame earlier in
    // the list: 300 - 1 = 299.
    Frames(1);
    EXPECT_EQ(ray->ShowLine, first);
    EXPECT_EQ(ray->mSyncMapObjectType, 6);
    const auto changes = Blinks(
        ray, Beam(go)->gameObject(), [this] { Frames(1); }, 900);
    // Shown 5 s (300 frames), hidden 2 s (120 frames), from its first active frame.
    using Changes = std::vector<std::pair<int, bool>>;
    // Adding the phases gives the later entries: 299 + 120 = 419, + 300 = 719, + 120 = 839.
    // Starting off, the list begins at 119 and continues with 419, 539 and 839.
    if (first)
      EXPECT_THAT(changes, Near(Changes{{299, false}, {419, true}, {719, false}, {839, true}}));
    else
      EXPECT_THAT(changes, Near(Changes{{119, true}, {419, false}, {539, true}, {839, false}}));
    rt::Object::DestroyImmediate(go);
  }
}

TEST_F(RayObjects, AHiddenBeamDamagesNobody) {
  PlayerRootScript* victim = Victim();
  rt::GameObject* go = Emitter(Kind::Config, AboveTorso(victim, 1.5f), [](rt::ScriptBehaviour* e) {
    auto* c = static_cast<ConfigMapRayObject*>(e);
    // The mask covers everything, so the victim survives at first only because the beam is hidden.
    c->RayLineMaskForDistance = rt::Physics::AllLayers;
    c->ShowModeShowFirst = false;
  });
  // The emitter follows the fighter so the ray stays on its torso.
  auto follow = [&](int n) {
    for (int i = 0; i < n; ++i) {
      go->transform()->SetPosition(AboveTorso(victim, 1.5f));
      Frames(1);
    }
  };
  // 110 frames are about 1.83 s, just short of the 2 s hidden phase, and the 20 that follow carry
  // the emitter past it.
  follow(110);
  EXPECT_GT(Hp(victim), 0);
  EXPECT_FALSE(go->GetComponent<ConfigMapRayObject>()->ShowLine);
  follow(20);  // shown after 2 s
  EXPECT_LE(Hp(victim), 0);
}

TEST_F(RayObjects, ALaserWarnsOneSecondAfterItsBeamHidesAndShowsTwoSecondsLaterAndLetsItsJawMoveOnlyWhileShown) {
  auto* jawGo = rt::GameObject::Create("jaw");
  auto* jaw = jawGo->AddComponent<ClincherCmd>();
  rt::GameObject* go = Emitter(Kind::Laser, {0, 30, 0}, [jawGo](rt::ScriptBehaviour* e) {
    auto* l = static_cast<ConfigableLaserObject*>(e);
    l->ShowModeBlinkTimeShow = 5;
    l->ShowModeBlinkTimeHide = 3;
    // The laser has to be under the jaw before it is activated, since it finds the jaw's command
    // through its parents. Passing true keeps its world position.
    e->transform()->SetParent(jawGo->transform(), true);
  });
  auto* laser = go->GetComponent<ConfigableLaserObject>();
  Frames(1);
  ASSERT_EQ(laser->clincherCmd.get(), jaw);
  // The beam is already shown here, but the jaw is released only by a later change to shown.
  EXPECT_FALSE(jaw->canHandle);
  rt::ParticleSystem* warn = laser->particleSystem.get();
  ASSERT_NE(warn, nullptr);
  EXPECT_FALSE(warn->isPlaying());
  // 0 means not seen yet, so each variable keeps the first frame of its event. The loop starts at
  // 2 because one frame has already run, which makes the numbers count from activation.
  int hidden = 0, warned = 0, shown = 0;
  for (int f = 2; f <= 600 && !shown; ++f) {
    Frames(1);
    if (!hidden && !laser->ShowLine) {
      hidden = f;
      EXPECT_FALSE(jaw->canHandle);
    }
    if (!warned && warn->isPlaying()) warned = f;
    if (hidden && !shown && laser->ShowLine) {
      shown = f;
      EXPECT_TRUE(jaw->canHandle);
      // The warning's flag is cleared when the beam comes back, ready for the next hidden phase.
      EXPECT_FALSE(laser->ParticlePlay);
    }
  }
  // Hidden after 5 s, warning 1 s later (2 s before the end of 3 s hidden), shown at 8 s.
  EXPECT_NEAR(hidden, 300, 2);
  EXPECT_NEAR(warned, 360, 2);
  EXPECT_NEAR(shown, 480, 2);
}

TEST_F(RayObjects, ALaserThatAlwaysShowsNeverBlinksAndItsJawStaysStillAndALaserWithoutItsPartsIgnoresCommands) {
  auto* jawGo = rt::GameObject::Create("jaw");
  auto* jaw = jawGo->AddComponent<ClincherCmd>();
  rt::GameObject* go = Emitter(Kind::Laser, {0, 30, 0}, [jawGo](rt::ScriptBehaviour* e) {
    static_cast<ConfigableLaserObject*>(e)->showMode = ConfigableLaserObject::ShowMode::None;
    e->transform()->SetParent(jawGo->transform(), true);
  });
  auto* laser = go->GetComponent<ConfigableLaserObject>();
  // 900 frames are 15 s, long enough for several blinks if the mode allowed them.
  Frames(900);
  EXPECT_TRUE(laser->ShowLine);
  EXPECT_FALSE(jaw->canHandle);
  EXPECT_FALSE(laser->particleSystem->isPlaying());
  // Without blinking nothing releases the jaw by itself, but command 2 from outside still does.
  laser->OnSyncMapCustomCmd(2);
  EXPECT_TRUE(jaw->canHandle);

  // Without a warning effect nothing answers.
  auto* bare = rt::GameObject::Create("bare")->AddComponent<ConfigableLaserObject>();
  auto* line = rt::GameObject::Create("Line");
  line->transform()->SetParent(bare->transform(), false);
  line->AddComponent<MapRayLine>();
  Frames(1);
  // Command 1 changes nothing on a laser without a warning effect: the flag and the line both stay
  // on.
  bare->OnSyncMapCustomCmd(1);
  EXPECT_TRUE(bare->ShowLine);
  EXPECT_TRUE(line->activeSelf());
}

TEST_F(RayObjects, TheHostTurnsARotatingEmitterAfterItsDelayAndGuestsLeaveItToTheSync) {
  for (bool host : {true, false}) {
    SCOPED_TRACE(host);
    if (!host) Network(false);
    for (Kind kind : {Kind::Config, Kind::Laser}) {
      rt::GameObject* go = Emitter(kind, {0, 30, 0}, [](rt::ScriptBehaviour* e) {
        if (auto* c = dynamic_cast<ConfigMapRayObject*>(e)) {
          c->SpeedForHostRotation = 30;
          // Blinking is switched off so that the turn is the only thing changing during the two
          // seconds.
          c->showMode = ConfigMapRayObject::ShowMode::None;
        }
        if (auto* l = dynamic_cast<ConfigableLaserObject*>(e)) {
          l->SpeedForHostRotation = 30;
          l->showMode = ConfigableLaserObject::ShowMode::None;
        }
      });
      go->GetComponent<SyncableMapObject>()->IsActive = true;  // play has started on the guest too
      Frames(60);
      EXPECT_NEAR(go->transform()->eulerAngles().z, 0, 1e-3);  // within the 1 s delay
      Frames(60);
      // 1 s turned at 30 degrees per second, right to left (positive about z).
      EXPECT_NEAR(go->transform()->eulerAngles().z, host ? 30 : 0, 0.6);
      rt::Object::DestroyImmediate(go);
    }
  }
}

TEST_F(RayObjects, BeamMarkersBecomeHarmlessTriggersUnderEmittersAndOtherwiseKillOnTheHostButNotThroughAWeapon) {
  // A beam marker below a given emitter, or below none. kills says whether the marker keeps its
  // own deadly collider, and layer is the one expected after activation.
  struct Case {
    const char* parent;  // emitter under which the beam sits
    const char* name;
    bool hasBox;
    bool kills;
    int layer;
  };
  const Case cases[] = {
      {"standalone", "Line", true, false, 0},
      {"config", "Cube", false, false, 30},
      {"config", "Line", true, true, 0},  // only a "Cube" is changed
      {"none", "Line", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parent) + "/" + c.name);
    auto* root = rt::GameObject::Create("emitter");
    root->SetActive(false);
    if (std::string(c.parent) == "standalone") root->AddComponent<RayMapObjectStandalone>();
    if (std::string(c.parent) == "config") root->AddComponent<ConfigMapRayObject>();
    auto* beam = rt::GameObject::Create(c.name);
    beam->transform()->SetParent(root->transform(), false);
    rt::BoxCollider* box = c.hasBox ? beam->AddComponent<rt::BoxCollider>() : nullptr;
    // Disabled beforehand, so that finding it enabled later shows that the marker switched it on.
    if (box) box->SetEnabled(false);
    auto* line = beam->AddComponent<MapRayLine>();
    root->SetActive(true);
    EXPECT_EQ(line->isUseCollider, c.kills);
    EXPECT_EQ(beam->layer(), c.layer);
    if (!c.kills) {
      // In the "Cube" row no collider was added by the test, so one found here was created on
      // activation.
      auto* b = beam->GetComponent<rt::BoxCollider>();
      ASSERT_NE(b, nullptr);
      EXPECT_TRUE(b->enabled());
      EXPECT_TRUE(b->isTrigger());
    }
    PlayerRootScript* victim = Victim();
    // The contact is reported by a direct call, so the result does not depend on where the beam
    // and the fighter stand.
    line->OnTriggerEnter(PartCollider(victim, Part::T));
    EXPECT_EQ(Hp(victim) <= 0, c.kills);
    rt::Object::DestroyImmediate(victim->gameObject());
    rt::Object::DestroyImmediate(root);
  }
  // A held weapon touching a killing beam shields; a guest's beam never kills.
  ArmedForcesGun* gun = Arm(a, weapontest::kPistol);
  ASSERT_NE(gun, nullptr);
  auto* line = rt::GameObject::Create("Line")->AddComponent<MapRayLine>();
  // Each collider of the gun touches the beam while this client still decides hits, and then the
  // torso touches it as a guest. The single check at the end covers both, since either kill would
  // leave no hit points.
  for (rt::Collider* col : gun->GetComponentsInChildren<rt::Collider>(true)) line->OnTriggerEnter(col);
  Network(false);
  line->OnTriggerEnter(PartCollider(a, Part::T));
  EXPECT_GT(Hp(a), 0);
}

}  // namespace
