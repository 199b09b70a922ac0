#include "combat/weapons/weapon_builder.h"

#include "characters/body/tags.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "combat/weapons/armed_forces_gun.h"
#include "combat/weapons/weapon_armer.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"

namespace WeaponBuilder {
namespace {

struct Shape {
  rt::Vector3 size;    // the body's box, long along its forward (z)
  float mass;
  rt::Vector3 grip;    // where the hand holds it
};

Shape ShapeOf(int id) {
  if (id == 1) return {{0.08f, 0.08f, 0.75f}, 1.2f, {0, 0, -0.3f}};
  return {{0.06f, 0.12f, 0.3f}, 0.8f, {0, -0.04f, -0.1f}};
}

rt::GameObject* Body(int id, const char* suffix) {
  const Shape s = ShapeOf(id);
  rt::GameObject* go = rt::GameObject::Create(std::string(Weapons()[size_t(id - 1)].name) + suffix);
  go->SetActive(false);
  go->SetLayer(WeaponArmer::kWeaponLayer);
  auto* rb = go->AddComponent<rt::Rigidbody>();
  rb->SetMass(s.mass);
  rb->SetDrag(0);
  rb->SetAngularDrag(1);
  go->AddComponent<rt::BoxCollider>()->SetSize(s.size);
  rt::GameObject::Create("Grip", go->transform())->transform()->SetLocalPosition(s.grip);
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

std::string Write(rt::GameObject* root) {
  std::string text = rt::Template::Write(root);
  rt::Object::DestroyImmediate(root);
  rt::Json doc = rt::Json::parse(text);
  doc["objects"][0]["active"] = true;
  return doc.dump(1) + "\n";
}

}  // namespace

const std::vector<Weapon>& Weapons() {
  static const std::vector<Weapon> w = {{1, "Bat"}, {2, "Pistol"}};
  return w;
}

rt::GameObject* BuildHeld(int id) {
  rt::GameObject* go = Body(id, "Held");
  auto* gun = go->AddComponent<ArmedForcesGun>();
  gun->holdThisArmerNeededForceForV3Pos = 3000;
  gun->holdThisArmerNeededForceForV3Rot = 20;
  go->AddComponent<RigidbodiesBodyUnit>();
  if (id == 1) {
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
  gun->enableMultiShoot = false;
  gun->timeForCountDown = 0.3f;
  gun->armrNumberOfbulletStartup = 12;
  gun->forcePushBackToPlayer = 2;
  gun->forceAddedToPlayerMainRigidbodyTorso = 3;
  gun->factorOfBlasted = 0.05f;
  rt::GameObject* muzzle = rt::GameObject::Create("Muzzle", go->transform());
  muzzle->transform()->SetLocalPosition({0, 0.03f, 0.16f});
  muzzle->AddComponent<TagShoot>();
  return go;
}

rt::GameObject* BuildPickup(int id) {
  rt::GameObject* go = Body(id, "Pickup");
  for (auto* c : go->GetComponentsInChildren<rt::Collider>(true)) c->SetEnabled(false);
  go->AddComponent<WeaponArmer>();
  go->AddComponent<WeaponTransformUpwardStayer>();
  return go;
}

std::string WriteHeld(int id) { return Write(BuildHeld(id)); }
std::string WritePickup(int id) { return Write(BuildPickup(id)); }

std::string HeldPath(int id) {
  const std::string n = std::to_string(id - 1);
  return "weapons/" + n + ".ab/Weapons/" + n + "/w" + n + ".prefab";
}
std::string PickupPath(int id) {
  const std::string n = std::to_string(id - 1);
  return "weapons/" + n + ".ab/Weapons/" + n + "/s" + n + ".prefab";
}

}  // namespace WeaponBuilder
