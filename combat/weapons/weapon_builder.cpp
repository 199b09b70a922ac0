#include "combat/weapons/weapon_builder.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/pools/game_object_recycleable.h"
#include "characters/body/tags.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "combat/audio/gun_sound_setting.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/effects/follow_position.h"
#include "combat/effects/shell_rotate.h"
#include "combat/weapons/armed_forces_gun.h"
#include "combat/weapons/ballistic_collision_checker.h"
#include "combat/weapons/ballistic_simulater.h"
#include "combat/weapons/blast_object.h"
#include "combat/weapons/dark_cricle_object.h"
#include "combat/weapons/weapon_armer.h"
#include "maps/objects/bomb_ticker.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/renderer.h"

namespace WeaponBuilder {
namespace {

constexpr int kBat = 1, kPistol = 2, kRifle = 3, kLaser = 4, kBoss = ArmedForcesGun::Boss3v1WeaponId;
constexpr const char* kEffectsBundle = "weapons/effects.ab";
constexpr const char* kSoundsBundle = "weapons/sounds.ab";

struct Shape {
  rt::Vector3 size;  // the body's box, long along its forward (z)
  float mass;
  rt::Vector3 grip;  // where the hand holds it
  rt::Vector3 muzzle;
  rt::Color color;  // what it looks like: one thick line along its length
};

// A gun weighs about what the hand that holds it does (the fighters' parts weigh ten times a
// person's), so that its hold turns hand and gun to the aim; the bat stays light, or its swing
// would tear at the wrist.
Shape ShapeOf(int id) {
  switch (id) {
    case kBat:
      return {{0.08f, 0.08f, 0.75f}, 1.2f, {0, 0, -0.3f}, {}, rt::Color(0.6f, 0.4f, 0.2f, 1)};
    case kPistol:
      return {{0.06f, 0.12f, 0.3f}, 8, {0, -0.04f, -0.1f}, {0, 0.03f, 0.16f}, rt::Color(0.2f, 0.2f, 0.22f, 1)};
    case kRifle:
      return {{0.06f, 0.12f, 0.6f}, 14, {0, -0.04f, -0.2f}, {0, 0.03f, 0.31f}, rt::Color(0.25f, 0.3f, 0.2f, 1)};
    case kBoss:
      return {{0.1f, 0.16f, 0.8f}, 16, {0, -0.05f, -0.25f}, {0, 0.04f, 0.41f}, rt::Color(0.7f, 0.15f, 0.1f, 1)};
    default:
      return {{0.08f, 0.1f, 0.5f}, 11, {0, -0.04f, -0.15f}, {0, 0.02f, 0.26f}, rt::Color(0.5f, 0.2f, 0.6f, 1)};
  }
}

const char* NameOf(int id) {
  for (const auto& w : Weapons())
    if (w.id == id) return w.name;
  throw std::out_of_range("no weapon " + std::to_string(id));
}

rt::GameObject* Body(int id, const char* suffix) {
  const Shape s = ShapeOf(id);
  rt::GameObject* go = rt::GameObject::Create(std::string(NameOf(id)) + suffix);
  go->SetActive(false);
  go->SetLayer(WeaponArmer::kWeaponLayer);
  auto* rb = go->AddComponent<rt::Rigidbody>();
  rb->SetMass(s.mass);
  rb->SetDrag(0);
  rb->SetAngularDrag(1);
  go->AddComponent<rt::BoxCollider>()->SetSize(s.size);
  rt::GameObject::Create("Grip", go->transform())->transform()->SetLocalPosition(s.grip);
  // Held or lying free, it shows as a line a little thicker than the box.
  auto* look = rt::GameObject::Create("Look", go->transform())->AddComponent<rt::LineRenderer>();
  look->SetUseWorldSpace(false);
  look->SetPositions({{0, 0, -s.size.z / 2}, {0, 0, s.size.z / 2}});
  look->SetStartWidth(s.size.y * 1.2f);
  look->SetEndWidth(s.size.y * 1.2f);
  look->SetStartColor(s.color);
  look->SetEndColor(s.color);
  return go;
}

// Strength over the swing's progress: a fast start, easing off.
rt::AnimationCurve Swing() {
  rt::AnimationCurve c;
  c.AddKey(rt::Keyframe(0, 1, 0, 0));
  c.AddKey(rt::Keyframe(0.6f, 1, 0, 0));
  c.AddKey(rt::Keyframe(1, 0, 0, 0));
  return c;
}

// ---- asset references, written into the template text ----

rt::Json Ref(const char* bundle, const std::string& path) {
  return {{"bundle", bundle}, {"path", "Assets/RawResources/" + path}};
}
rt::Json Effect(const std::string& name) { return Ref(kEffectsBundle, "Weapons/Effects/" + name + ".prefab"); }
rt::Json Sound(const std::string& name) { return Ref(kSoundsBundle, "Weapons/Sounds/" + name + ".wav"); }

// The data of the first component of `type` in the tree.
rt::Json& DataOf(rt::Json& objects, const std::string& type) {
  for (auto& o : objects) {
    for (auto& c : o["components"])
      if (c["type"] == type) return c["data"];
    if (o.contains("children")) {
      try {
        return DataOf(o["children"], type);
      } catch (const std::out_of_range&) {
      }
    }
  }
  throw std::out_of_range("no component " + type);
}

using Patch = void (*)(rt::Json& objects);

std::string Write(rt::GameObject* root, bool activeRoot, Patch patch) {
  std::string text = rt::Template::Write(root);
  rt::Object::DestroyImmediate(root);
  rt::Json doc = rt::Json::parse(text);
  doc["objects"][0]["active"] = activeRoot;
  if (patch) patch(doc["objects"]);
  return doc.dump(1) + "\n";
}

// ---- the guns ----

ArmedForcesGun* AddGun(int id, rt::GameObject* go) {
  ArmedForcesGun* gun = id == kLaser ? go->AddComponent<WeaponOfLaser>() : go->AddComponent<ArmedForcesGun>();
  gun->holdThisArmerNeededForceForV3Pos = 3000;
  gun->holdThisArmerNeededForceForV3Rot = 20;
  return gun;
}

void Muzzle(int id, rt::GameObject* go) {
  rt::GameObject* muzzle = rt::GameObject::Create("Muzzle", go->transform());
  muzzle->transform()->SetLocalPosition(ShapeOf(id).muzzle);
  muzzle->AddComponent<TagShoot>();
}

// The rifle's looping shot: its recording of ten shots at 0.1 s, and the tail after the last.
void RifleSound(rt::GameObject* go) {
  rt::GameObject* sound = rt::GameObject::Create("GunSound", go->transform());
  auto* setting = sound->AddComponent<AimSound::GunSoundSetting>();
  setting->shotLoopInterval = 0.1f;
  setting->sounds.emplace_back().name = "shots";
  setting->environments = {1, 1};
  go->GetComponent<ArmedForcesGun>()->loopGunClip = setting;
}

void PatchBat(rt::Json& o) { DataOf(o, "ArmedForcesGun")["soundsList"] = {Sound("bat_swing_01")}; }

void PatchGunEffects(rt::Json& gun) {
  gun["bullet"] = Effect("Bullet");
  gun["effectLight"] = Effect("MuzzleFlash");
  gun["effectShell"] = Effect("Shell");
}
void PatchPistol(rt::Json& o) {
  rt::Json& gun = DataOf(o, "ArmedForcesGun");
  PatchGunEffects(gun);
  gun["soundsList"] = {Sound("pistol_shot_01")};
}
void PatchRifle(rt::Json& o) {
  PatchGunEffects(DataOf(o, "ArmedForcesGun"));
  rt::Json& layer = DataOf(o, "GunSoundSetting")["sounds"][0];
  layer["loopEditorClips"] = {Sound("gun_loop_01")};
  layer["endEditorClips"] = {Sound("gun_tail_01")};
}
void PatchLaser(rt::Json& o) {
  rt::Json& gun = DataOf(o, "WeaponOfLaser");
  gun["bullet"] = Effect("LaserBeam");
  gun["effectLight"] = Effect("LaserFlash");
  gun["soundsList"] = {Sound("laser_shot_01")};
}
void PatchPickup(rt::Json& o) { DataOf(o, "WeaponArmer")["touchSounds"] = {Sound("weapon_hit_01")}; }

Patch HeldPatch(int id) {
  switch (id) {
    case kBat:
      return &PatchBat;
    case kPistol:
      return &PatchPistol;
    case kRifle:
    case kBoss:
      return &PatchRifle;
    default:
      return &PatchLaser;
  }
}

// ---- the shared effects ----

// Level bombs sit among the level objects that beams and extended blasts search.
constexpr int kBombLayer = 11;

void PatchBomb(rt::Json& o) { DataOf(o, "BombTicker")["effectGameObject"] = Effect("BombBurst"); }

rt::GameObject* Pooled(const std::string& name) {
  rt::GameObject* go = rt::GameObject::Create(name);
  go->SetActive(false);
  go->AddComponent<GameObjectRecycleableRoot>();
  return go;
}

rt::ParticleSystem* Burst(rt::GameObject* go, rt::Color color, float size) {
  auto* ps = go->AddComponent<rt::ParticleSystem>();
  ps->main.startColor = color;
  ps->main.startSize = size;
  ps->main.startLifetime = 0.08f;
  ps->main.startSpeed = 0;
  ps->main.duration = 0.1f;
  ps->main.loop = false;
  ps->main.maxParticles = 8;
  go->AddComponent<rt::ParticleSystemRenderer>();
  return ps;
}

rt::GameObject* BuildEffect(const std::string& name) {
  if (name == "Bullet") {
    // Flies 90 units/s straight along the gun for at most 3 s; never hits its own shooter.
    rt::GameObject* go = rt::GameObject::Create(name);
    go->SetActive(false);
    auto* sim = go->AddComponent<BallisticSimulater>();
    sim->ignoreSelf = true;
    sim->_params.speed = 90;
    sim->secondToDestroyAfter = 3;
    go->AddComponent<BallisticCollisionChecker>()->damage = 10;
    auto* trail = go->AddComponent<rt::TrailRenderer>();
    trail->SetTime(0.05f);
    trail->SetStartWidth(0.04f);
    trail->SetEndWidth(0);
    trail->SetStartColor(rt::Color(1, 0.9f, 0.5f, 1));
    trail->SetEndColor(rt::Color(1, 0.9f, 0.5f, 0));
    return go;
  }
  if (name == "MuzzleFlash") {
    rt::GameObject* go = Pooled(name);
    Burst(go, rt::Color(1, 0.85f, 0.4f, 1), 0.25f);
    go->AddComponent<DestroyAfterTimeRecycleable2>()->time = 1;
    go->AddComponent<FollowPosition>();
    return go;
  }
  if (name == "Shell") {
    rt::GameObject* go = Pooled(name);
    auto* body = go->AddComponent<rt::Rigidbody>();
    body->SetMass(1);
    body->SetConstraints(rt::RigidbodyConstraints::FreezePositionX);
    go->AddComponent<ShellRotate>();
    go->AddComponent<DestroyAfterTimeRecycleable>()->leftTime = 1;
    rt::GameObject* look = rt::GameObject::Create("Look", go->transform());
    look->transform()->SetLocalScale({0.02f, 0.02f, 0.05f});
    look->AddComponent<rt::SpriteRenderer>()->SetColor(rt::Color(0.85f, 0.65f, 0.2f, 1));
    return go;
  }
  if (name == "LaserBeam") {
    // The beam's first child is what shows (stretched along z to the hit); the ray flies on a
    // second child, straight and reusable.
    rt::GameObject* go = rt::GameObject::Create(name);
    go->SetActive(false);
    rt::GameObject* beam = rt::GameObject::Create("Beam", go->transform());
    beam->transform()->SetLocalScale({0.05f, 0.05f, 1});
    auto* line = beam->AddComponent<rt::LineRenderer>();
    line->SetPositionCount(2);
    line->SetPosition(0, {0, 0, 0});
    line->SetPosition(1, {0, 0, 0.5f});
    line->SetUseWorldSpace(false);
    line->SetStartColor(rt::Color(1, 0.2f, 0.3f, 1));
    line->SetEndColor(rt::Color(1, 0.2f, 0.3f, 1));
    rt::GameObject* ray = rt::GameObject::Create("Ray", go->transform());
    auto* sim = ray->AddComponent<BallisticSimulaterExtra>();
    sim->ignoreSelf = true;
    sim->_params.speed = 400;
    ray->AddComponent<BallisticCollisionChecker>()->damage = 12;
    return go;
  }
  if (name == "Explosion") {
    // An exploding bullet's end effect: goes off at its start with the blast's defaults.
    rt::GameObject* go = rt::GameObject::Create(name);
    go->SetActive(false);
    go->AddComponent<BlastObject>()->blastSelfAct = true;
    Burst(go, rt::Color(1, 0.55f, 0.1f, 1), 0.8f);
    return go;
  }
  if (name == "BlackHole") {
    // A black-hole bullet's end effect: the pull sits on a child whose x scale is its strength.
    rt::GameObject* go = rt::GameObject::Create(name);
    go->SetActive(false);
    rt::GameObject* core = rt::GameObject::Create("Core", go->transform());
    core->transform()->SetLocalScale({1.5f, 1.5f, 1.5f});
    core->AddComponent<DarkCricleObject>();
    core->AddComponent<rt::SpriteRenderer>()->SetColor(rt::Color(0.15f, 0, 0.25f, 0.9f));
    return go;
  }
  if (name == "Bomb") {
    // A level bomb left at 0 hit points: its fuse lights 3 s after its start and burns 5 s of
    // physics time, then the blast on it goes off and the burst shows where it stood.
    rt::GameObject* go = rt::GameObject::Create(name);
    go->SetActive(false);
    go->SetLayer(kBombLayer);
    auto* body = go->AddComponent<rt::Rigidbody>();
    body->SetMass(4);
    body->SetConstraints(rt::RigidbodyConstraints::FreezePositionX);
    go->AddComponent<rt::SphereCollider>()->SetRadius(0.35f);
    auto* bomb = go->AddComponent<BombTicker>();
    bomb->CuttentHP = 0;
    bomb->startTime = 3;
    bomb->waitForExpolsionTime = 5;
    go->AddComponent<BlastObject>();
    rt::GameObject* look = rt::GameObject::Create("Look", go->transform());
    look->transform()->SetLocalScale({0.7f, 0.7f, 0.7f});
    look->AddComponent<rt::SpriteRenderer>()->SetColor(rt::Color(0.12f, 0.12f, 0.14f, 1));
    return go;
  }
  if (name == "BombBurst") {
    // What a bomb leaves when it goes off: a flash of fire, no blast of its own.
    rt::GameObject* go = rt::GameObject::Create(name);
    go->SetActive(false);
    Burst(go, rt::Color(1, 0.45f, 0.05f, 1), 1.2f);
    return go;
  }
  if (name == "LaserFlash") {
    rt::GameObject* go = rt::GameObject::Create(name);
    go->SetActive(false);
    Burst(go, rt::Color(1, 0.3f, 0.4f, 1), 0.2f)->main.loop = true;
    return go;
  }
  throw std::out_of_range("no effect " + name);
}

}  // namespace

const std::vector<Weapon>& Weapons() {
  static const std::vector<Weapon> w = {{kBat, "Bat"}, {kPistol, "Pistol"}, {kRifle, "Rifle"}, {kLaser, "Laser"},
                                             {kBoss, "BossGun"}};
  return w;
}

const std::vector<std::string>& Effects() {
  static const std::vector<std::string> e = {"Bullet",    "MuzzleFlash", "Shell", "LaserBeam", "LaserFlash",
                                             "Explosion", "BlackHole",   "Bomb",  "BombBurst"};
  return e;
}

rt::GameObject* BuildHeld(int id) {
  rt::GameObject* go = Body(id, "Held");
  ArmedForcesGun* gun = AddGun(id, go);
  go->AddComponent<RigidbodiesBodyUnit>();
  if (id == kBat) {
    gun->isGun = false;
    gun->enableMultiShoot = false;
    gun->timeForCountDown = 0.45f;
    gun->armrNumberOfbulletStartup = 9999;
    gun->forUseageRangeForceFactor = 3;
    gun->timeForUseageRange = 0.25f;
    gun->splineData = Swing();
    go->AddComponent<PlayerStampingHit>();
    return go;
  }
  gun->isGun = true;
  // A gun is held pointing along the aim: a turn toward it strong enough to beat its own weight
  // about the grip, damped so that it settles instead of swinging round the hand.
  gun->holdThisArmerNeededForceForV3Rot = 1000;
  go->GetComponent<rt::Rigidbody>()->SetAngularDrag(10);
  Muzzle(id, go);
  switch (id) {
    case kPistol:
      gun->enableMultiShoot = false;
      gun->timeForCountDown = 0.3f;
      gun->armrNumberOfbulletStartup = 12;
      gun->forcePushBackToPlayer = 2;
      gun->forceAddedToPlayerMainRigidbodyTorso = 3;
      gun->factorOfBlasted = 0.05f;
      break;
    case kRifle:
      gun->enableMultiShoot = true;
      gun->timeForCountDown = 0.1f;
      gun->armrNumberOfbulletStartup = 30;
      gun->forcePushBackToPlayer = 1;
      gun->forceAddedToPlayerMainRigidbodyTorso = 1.5f;
      gun->factorOfBlasted = 0.15f;
      gun->factorOfTouch = 2;
      RifleSound(go);
      break;
    case kBoss:
      // The flying boss fights everyone else with it and may not throw it: it never runs dry.
      gun->enableMultiShoot = true;
      gun->timeForCountDown = 0.12f;
      gun->armrNumberOfbulletStartup = 9999;
      gun->forcePushBackToPlayer = 1;
      gun->forceAddedToPlayerMainRigidbodyTorso = 1;
      gun->factorOfBlasted = 0.1f;
      gun->factorOfTouch = 2;
      RifleSound(go);
      break;
    default:
      gun->enableMultiShoot = false;
      gun->timeForCountDown = 0.5f;
      gun->armrNumberOfbulletStartup = 8;
      gun->forcePushBackToPlayer = 1;
      gun->forceAddedToPlayerMainRigidbodyTorso = 2;
      gun->firmShootDirection = true;
      break;
  }
  return go;
}

rt::GameObject* BuildPickup(int id) {
  rt::GameObject* go = Body(id, "Pickup");
  for (auto* c : go->GetComponentsInChildren<rt::Collider>(true)) c->SetEnabled(false);
  go->AddComponent<WeaponArmer>();
  go->AddComponent<WeaponTransformUpwardStayer>();
  return go;
}

std::string WriteHeld(int id) { return Write(BuildHeld(id), true, HeldPatch(id)); }
std::string WritePickup(int id) { return Write(BuildPickup(id), true, &PatchPickup); }
std::string WriteEffect(const std::string& name) {
  return Write(BuildEffect(name), name != "LaserBeam", name == "Bomb" ? &PatchBomb : nullptr);
}

std::string HeldPath(int id) {
  const std::string n = std::to_string(id - 1);
  return "weapons/" + n + ".ab/Weapons/" + n + "/w" + n + ".prefab";
}
std::string PickupPath(int id) {
  const std::string n = std::to_string(id - 1);
  return "weapons/" + n + ".ab/Weapons/" + n + "/s" + n + ".prefab";
}
std::string EffectPath(const std::string& name) { return "weapons/effects.ab/Weapons/Effects/" + name + ".prefab"; }

std::string WriteBundleSettings() {
  rt::Json doc = {{"dependencies", {kEffectsBundle, kSoundsBundle}}};
  return doc.dump(1) + "\n";
}
std::string BundleSettingsPath(int id) { return "weapons/" + std::to_string(id - 1) + ".ab/bundle.json"; }

}  // namespace WeaponBuilder
